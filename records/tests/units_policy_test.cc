// The units policy: records searched in g, table strengths in m/s2, and the plausibility of a
// record in the unit it is read in (a PGA of hundreds of g is a file in cm/s2 read as g).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvek/units_policy.hpp"

namespace torvek::records {
namespace {

Record motion(double peak, double dt) {
  Record r;
  for (int i = 0; i < 50; ++i) {
    r.time.push_back(i * dt);
    r.accel.push_back(i % 2 ? peak : -0.5 * peak);
  }
  return r;
}

TEST(UnitsPolicy, RecordsAreSearchedInG) {
  const std::vector<double> a = {0.5, -1.25};
  EXPECT_EQ(accelerations_in_g(a, Unit::g), a);
  EXPECT_EQ(accelerations_in_g(a, Unit::unknown), a);  // taken to be in g
  EXPECT_EQ(accelerations_in_g(a, Unit::cm_s2), (std::vector<double>{0.5 / 980.665, -1.25 / 980.665}));
  EXPECT_EQ(strength_in_table_unit(0.25), 0.25 * 9.80665);
}

TEST(UnitsPolicy, ImplausibleRecordsNameTheLikelyUnit) {
  struct Case {
    double peak, dt;
    Unit unit;
    const char* says;  // "" when plausible
  };
  for (const Case& c : {
           Case{0.4, 0.01, Unit::g, ""},
           Case{4.0, 0.01, Unit::m_s2, ""},
           Case{350.0, 0.005, Unit::cm_s2, ""},
           Case{350.0, 0.005, Unit::g, "look like cm/s2"},   // cm/s2 read as g
           Case{8.2, 0.01, Unit::g, "look like m/s2"},       // m/s2 read as g: 8.2 g
           Case{8.2, 0.01, Unit::unknown, "read in g"},       // unknown is read as g
           Case{0.00005, 0.01, Unit::g, "below what"},
           Case{0.3, 0.2, Unit::g, "sample interval is 0.2 s"},
           Case{0.3, 0.00005, Unit::g, "minutes or hours"},
       }) {
    const std::string problem = plausibility_problem(motion(c.peak, c.dt), c.unit);
    SCOPED_TRACE(problem);
    if (std::string(c.says).empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.says), std::string::npos);
    }
  }
}

// The tables' units of an analysis run on the record in g, by the arithmetic the spectrum table has
// always used (a record in g keeps its table's bits): strengths, lengths and velocities times the
// standard gravity, energies times it twice, one factor at a time.
TEST(UnitsPolicy, AnalysesInGAreReportedInTheTablesUnits) {
  const double g = 9.80665;
  struct Case {
    Quantity quantity;
    const char* unit;
    double (*expected)(double);
  };
  for (const Case& c : {
           Case{Quantity::spectral_acceleration, "g", [](double v) { return v; }},
           Case{Quantity::strength, "m/s2", [](double v) { return v * 9.80665; }},
           Case{Quantity::length, "m", [](double v) { return v * 9.80665; }},
           Case{Quantity::velocity, "m/s", [](double v) { return v * 9.80665; }},
           Case{Quantity::energy, "m2/s2", [](double v) { return v * 9.80665 * 9.80665; }},
       }) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(table_unit_name(c.quantity), c.unit);
    for (const double v : {0.1, 0.37, 1.0 / 3.0, -2.5e-3})
      EXPECT_EQ(in_table_unit(c.quantity, v), c.expected(v)) << v;
  }
  EXPECT_EQ(in_table_unit(Quantity::strength, 0.2), strength_in_table_unit(0.2));
  EXPECT_EQ(strength_in_g(1.96133), 1.96133 / g);
  // The fields the front ends convert by name; those without a unit are left alone.
  EXPECT_EQ(quantity_of_field("sd"), Quantity::length);
  EXPECT_EQ(quantity_of_field("psa"), Quantity::spectral_acceleration);
  EXPECT_EQ(quantity_of_field("spring_force"), Quantity::strength);
  EXPECT_EQ(quantity_of_field("strain_energy"), Quantity::energy);
  for (const char* unitless : {"period", "ductility", "yield_excursions", "inelastic_ratio", "time"})
    EXPECT_EQ(quantity_of_field(unitless), std::nullopt) << unitless;
}

}  // namespace
}  // namespace torvek::records
