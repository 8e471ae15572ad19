#include "torvek/units_policy.hpp"

namespace torvek::records {

Unit known_unit(Unit unit) { return unit == Unit::unknown ? kAssumedUnit : unit; }

std::vector<double> accelerations_in_g(std::span<const double> accel, Unit unit) {
  const double gravity = standard_gravity(known_unit(unit));
  std::vector<double> out(accel.begin(), accel.end());
  if (gravity != 1.0)
    for (double& a : out) a = a / gravity;
  return out;
}

double strength_in_table_unit(double fy_in_g) {
  return fy_in_g * standard_gravity(kTableStrengthUnit);
}

double metres_per_g_s2() { return standard_gravity(Unit::m_s2); }

std::string_view displacement_unit_name(Unit unit) {
  switch (unit) {
    case Unit::cm_s2:
      return "cm";
    case Unit::in_s2:
      return "in";
    default:
      return "m";
  }
}

double displacement_factor(Unit unit) {
  return unit == Unit::g ? standard_gravity(Unit::m_s2) : 1.0;
}

}  // namespace torvek::records
