// The spectrum table's column registry: every column once, units that name a column the same table
// carries, and the yield columns' arithmetic on periods whose omega is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <numbers>
#include <optional>
#include <variant>
#include <set>
#include <string>
#include <vector>

#include "torvek/hysteresis.hpp"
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


namespace cells {

using torvek::ColumnType;
using torvek::RowStatus;
using torvek::SpectrumCell;
using torvek::SpectrumRow;

// Whether a cell holds the value its column's type says (an empty cell holds none).
bool holds_its_type(const SpectrumCell& cell, ColumnType type) {
  switch (type) {
    case ColumnType::text:
      return std::holds_alternative<std::string_view>(cell);
    case ColumnType::number:
    case ColumnType::period:
      return std::holds_alternative<double>(cell);
    case ColumnType::count:
    case ColumnType::index:
      return std::holds_alternative<std::int64_t>(cell);
    case ColumnType::flag:
      return std::holds_alternative<bool>(cell);
  }
  return false;
}

SpectrumRow full_row() {
  SpectrumRow row;
  row.damping = 0.05;
  row.ductility = 4;
  row.nsub = 10;
  row.period = static_cast<double>(0.2f);
  row.status = RowStatus::found;
  row.found = true;
  row.integrations = 31;
  row.centre_demand = 4.01;
  torvek::set_strength_columns(row, 0.25, 0.75, 0.25 * 9.80665, 9.80665);
  row.achieved = 3.99;
  row.solutions = 1;
  row.extras = torvek::SpectrumExtras{0.01, 0.2, 0.3, 5, 1.1};
  return row;
}

// Every column forms its cell from the row by its quantity, of its own type: a row with every
// figure fills every cell, a row without a strength leaves exactly the figures it lacks empty.
TEST(SpectrumCells, EachColumnHoldsItsTypeOrNothing) {
  const torvek::TableRecord record{"elcentro", 3, "cm/s2", "m/s2", "m"};
  SpectrumRow bare;
  bare.ductility = 4;
  bare.period = 0.5;
  bare.status = RowStatus::abandoned;
  const std::set<std::string_view> bare_empty = {
      "strength", "cy", "dy", "du", "R", "achieved", "solutions", "integrations", "centre_demand",
      "residual_displacement", "hysteretic_energy", "input_energy", "yield_excursions", "C"};
  for (const SpectrumColumn& c : torvek::spectrum_columns()) {
    SCOPED_TRACE(std::string(c.name));
    const SpectrumCell full = torvek::spectrum_cell(record, full_row(), c.value);
    EXPECT_TRUE(holds_its_type(full, c.type));
    const SpectrumCell empty = torvek::spectrum_cell(record, bare, c.value);
    if (bare_empty.contains(c.name)) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(empty));
    } else {
      EXPECT_TRUE(holds_its_type(empty, c.type));
    }
  }
  // A record whose position is not known has no index.
  torvek::TableRecord unplaced = record;
  unplaced.index = -1;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      torvek::spectrum_cell(unplaced, bare, ColumnValue::record_index)));
}

// The cells carry the row's and the record's own values, not a neighbour's.
TEST(SpectrumCells, CellsCarryTheirRowsFigures) {
  torvek::TableRecord record{"elcentro", 3, "cm/s2", "m/s2", "m"};
  torvek::SpringParameters clough{"clough", 0.05};
  clough.pdelta = 0.02;
  torvek::set_spring(record, clough);
  const SpectrumRow row = full_row();
  struct Case {
    ColumnValue value;
    SpectrumCell cell;
  };
  const Case cases[] = {
      {ColumnValue::record, std::string_view("elcentro")},
      {ColumnValue::record_index, std::int64_t{3}},
      {ColumnValue::input_unit, std::string_view("cm/s2")},
      {ColumnValue::strength_unit, std::string_view("m/s2")},
      {ColumnValue::displacement_unit, std::string_view("m")},
      {ColumnValue::nsub, std::int64_t{10}},
      {ColumnValue::model, std::string_view("clough")},
      {ColumnValue::alpha, 0.05},
      {ColumnValue::pdelta, 0.02},
      {ColumnValue::law_parameters, std::string_view("")},
      {ColumnValue::period, row.period},
      {ColumnValue::nominal_period, 0.2},
      {ColumnValue::strength, *row.strength},
      {ColumnValue::cy, 0.25},
      {ColumnValue::reduction, 3.0},
      {ColumnValue::achieved, 3.99},
      {ColumnValue::status, std::string_view("found")},
      {ColumnValue::found, true},
      {ColumnValue::integrations, std::int64_t{31}},
      {ColumnValue::centre_demand, 4.01},
      {ColumnValue::solutions, std::int64_t{1}},
      {ColumnValue::yield_excursions, std::int64_t{5}},
      {ColumnValue::inelastic_ratio, 1.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    EXPECT_EQ(torvek::spectrum_cell(record, row, c.value), c.cell);
  }
}

TEST(SpectrumCells, ReductionNeedsAPositiveStrengthAndAFiniteElasticStrength) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double fy, fe;
    bool formed;
  };
  const Case cases[] = {{0.5, 1.5, true}, {0, 1.5, false},  {-0.5, 1.5, false}, {nan, 1.5, false},
                        {0.5, 0, false},  {0.5, inf, false}, {0.5, nan, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fy " << c.fy << " fe " << c.fe);
    const std::optional<double> r = torvek::strength_reduction(c.fy, c.fe);
    EXPECT_EQ(r.has_value(), c.formed);
    if (r) EXPECT_EQ(*r, c.fe / c.fy);
  }
}

TEST(SpectrumCells, StatusNamesReadBack) {
  std::set<std::string_view> names;
  for (const RowStatus s : torvek::kRowStatuses) {
    EXPECT_EQ(torvek::row_status_named(torvek::row_status_name(s)), s);
    EXPECT_TRUE(names.insert(torvek::row_status_name(s)).second);
  }
  for (std::string_view other : {"", "Found", "unknown", "found "})
    EXPECT_EQ(torvek::row_status_named(other), std::nullopt) << other;
}

TEST(SpectrumCells, NominalPeriodIsTheDecimalAUserTypes) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double period, nominal;
  };
  const Case cases[] = {
      {static_cast<double>(0.2f), 0.2},    // a widened single: the decimal that names it
      {static_cast<double>(0.01f), 0.01},  // the routine grid's first period
      {static_cast<double>(4.0f), 4.0},
      {0.123456789, 0.123456789},  // a double is its own nominal value
      {inf, inf},
  };
  for (const Case& c : cases) EXPECT_EQ(torvek::nominal_period(c.period), c.nominal) << c.period;
  EXPECT_TRUE(std::isnan(torvek::nominal_period(nan)));
}

// The spring law's columns are carried by the tables of another law only, in both tables, and
// adding them leaves the default law's table as it is around them.
TEST(SpectrumColumns, SpringLawColumnsOnlyForOtherLaws) {
  std::size_t spring_columns = 0;
  for (const SpectrumColumn& c : torvek::spectrum_columns()) {
    if (c.runs != torvek::ColumnRuns::other_laws) continue;
    ++spring_columns;
    SCOPED_TRACE(std::string(c.name));
    for (bool extras : {false, true}) {
      EXPECT_FALSE(torvek::in_command_line_table(c, extras, false));
      EXPECT_TRUE(torvek::in_command_line_table(c, extras, true));
    }
    EXPECT_FALSE(torvek::in_python_table(c, false));
    EXPECT_TRUE(torvek::in_python_table(c, true));
  }
  EXPECT_EQ(spring_columns, 4u);
  for (bool extras : {false, true}) {
    std::vector<std::string_view> without;
    for (std::string_view name : torvek::command_line_columns(extras, true)) {
      if (torvek::in_command_line_table(*find_column(name), extras, false))
        without.push_back(name);
    }
    EXPECT_EQ(without, torvek::command_line_columns(extras, false));
  }
  EXPECT_FALSE(torvek::is_other_law(torvek::spring_laws().front().name));
  for (const torvek::SpringLaw& law : torvek::spring_laws().subspan(1))
    EXPECT_TRUE(torvek::is_other_law(law.name)) << law.name;
}

// The law_parameters text names every parameter of the law in its order, each reading back with
// parse_law_parameter to the value the law integrates with (a given one over its default).
TEST(SpectrumCells, LawParametersReadBack) {
  for (const torvek::SpringLaw& law : torvek::spring_laws()) {
    SCOPED_TRACE(std::string(law.name));
    torvek::SpringParameters spring{std::string(law.name), 0};
    if (!law.parameters.empty()) {
      const torvek::LawParameter& first = law.parameters.front();
      // A value inside the first parameter's range, away from its default.
      const double inside = std::isfinite(first.highest) ? first.lowest + (first.highest - first.lowest) / 3
                                                          : first.lowest + 2.5;
      spring.law_parameters.push_back({std::string(first.name), inside});
    }
    torvek::check_spring(spring);
    const std::string text = torvek::law_parameters_text(spring);
    const std::vector<double> values = torvek::law_parameter_values(spring);
    std::vector<torvek::LawParameterValue> read;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find(' ', at), text.size());
      read.push_back(torvek::parse_law_parameter(std::string_view(text).substr(at, end - at)));
      at = end + 1;
    }
    ASSERT_EQ(read.size(), law.parameters.size()) << text;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].name, law.parameters[i].name);
      EXPECT_EQ(read[i].value, values[i]) << read[i].name;
    }
    torvek::TableRecord record;
    spring.pdelta = 0;
    torvek::set_spring(record, spring);
    const SpectrumRow row;
    EXPECT_EQ(torvek::spectrum_cell(record, row, ColumnValue::model), SpectrumCell(law.name));
    EXPECT_EQ(torvek::spectrum_cell(record, row, ColumnValue::law_parameters),
              SpectrumCell(std::string_view(text)));
  }
}

}  // namespace cells

}  // namespace
