// The spectrum table's column registry: every column once, units that name a column the same table
// carries, and the yield columns' arithmetic on periods whose omega is exact.
#include <gtest/gtest.h>

#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "torvek/strength_table.hpp"

namespace {

using torvek::ColumnValue;
using torvek::SpectrumColumn;

const SpectrumColumn* find_column(std::string_view name) {
  for (const SpectrumColumn& c : torvek::spectrum_columns()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

TEST(SpectrumColumns, EveryNameAndEveryValueOnce) {
  std::set<std::string_view> names;
  std::set<int> values;
  for (const SpectrumColumn& c : torvek::spectrum_columns()) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_TRUE(names.insert(c.name).second) << "named twice";
    EXPECT_TRUE(values.insert(static_cast<int>(c.value)).second) << "a quantity in two columns";
    EXPECT_FALSE(c.description.empty());
    EXPECT_EQ(c.description.find('\n'), std::string_view::npos);
  }
  // Every quantity a front end can form has its column.
  for (int v = 0; v <= static_cast<int>(ColumnValue::inelastic_ratio); ++v)
    EXPECT_TRUE(values.contains(v)) << v;
}

// A unit that names a column (strength in `unit`, dy in `disp_unit`) is useless in a table that
// does not carry that column.
TEST(SpectrumColumns, AUnitColumnIsInEveryTableOfItsColumns) {
  for (const SpectrumColumn& c : torvek::spectrum_columns()) {
    const SpectrumColumn* unit = find_column(c.unit);
    if (unit == nullptr) continue;
    SCOPED_TRACE(std::string(c.name) + " in " + std::string(c.unit));
    for (bool extras : {false, true}) {
      if (torvek::in_command_line_table(c, extras))
        EXPECT_TRUE(torvek::in_command_line_table(*unit, extras));
    }
    if (torvek::in_python_table(c)) EXPECT_TRUE(torvek::in_python_table(*unit));
  }
}

TEST(SpectrumColumns, EachTableListsItsColumnsInRegistryOrder) {
  std::vector<std::string_view> plain, extras, python;
  for (const SpectrumColumn& c : torvek::spectrum_columns()) {
    if (torvek::in_command_line_table(c, false)) plain.push_back(c.name);
    if (torvek::in_command_line_table(c, true)) extras.push_back(c.name);
    if (torvek::in_python_table(c)) python.push_back(c.name);
  }
  EXPECT_EQ(torvek::command_line_columns(false), plain);
  EXPECT_EQ(torvek::command_line_columns(true), extras);
  EXPECT_EQ(torvek::python_columns(), python);
  // The extras come on top of the plain table, and both tables share the row's identity.
  EXPECT_GT(extras.size(), plain.size());
  for (std::string_view name :
       {"record", "damping", "ductility", "period", "strength", "cy", "dy", "du"}) {
    EXPECT_TRUE(torvek::in_command_line_table(*find_column(name), false) &&
                torvek::in_python_table(*find_column(name)))
        << name;
  }
}

// omega = 2 pi / T is exactly 1 at T = 2 pi and exactly 2 at T = pi, so dy is fy * to_length and
// fy / 4 * to_length there, whatever the unit.
TEST(SpectrumColumns, YieldColumnsOnExactFrequencies) {
  struct Case {
    double fy, period, omega_squared, ductility, gravity, to_length;
  };
  constexpr double pi = std::numbers::pi;
  const Case cases[] = {
      {0.3, 2 * pi, 1, 4, 1, 9.80665},  // g, displacements in m
      {0.3, pi, 4, 4, 1, 9.80665},
      {2.5, 2 * pi, 1, 1, 9.80665, 1},            // m/s2
      {250, pi, 4, 8, 980.665, 1},                // cm/s2
      {7.25, pi, 4, 2.5, 386.08858267716535, 1},  // in/s2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fy " << c.fy << " T " << c.period << " g " << c.gravity);
    const torvek::YieldColumns y =
        torvek::yield_columns(c.fy, c.period, c.ductility, c.gravity, c.to_length);
    EXPECT_EQ(y.cy, c.fy / c.gravity);
    EXPECT_EQ(y.dy, c.fy / c.omega_squared * c.to_length);
    EXPECT_EQ(y.du, c.ductility * y.dy);
  }
}

}  // namespace
