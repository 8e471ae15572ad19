/*
 * Converts between the units records come in, the g that analyses run in and the units the tables
 * print, and judges whether a record is believable in the unit it is read in. An unknown unit is
 * resolved by known_unit before accelerations are scaled or judged. Results leave through
 * in_table_unit, with quantity_of_field telling which conversion a named field needs.
 * plausibility_problem returns its finding as text, empty when there is none, and leaves the
 * reaction to the caller.
 */
#include "torvek/units_policy.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "torvek/parameters.hpp"
#include "torvek/portable_math.hpp"

namespace torvek::records {

Unit known_unit(Unit unit) { return unit == Unit::unknown ? kAssumedUnit : unit; }

std::vector<double> accelerations_in_g(std::span<const double> accel, Unit unit) {
  const double gravity = standard_gravity(known_unit(unit));
  std::vector<double> out(accel.begin(), accel.end());
  // Each value is divided, not multiplied by a reciprocal, which could differ in the last bit; the
  // tests compare exactly with quotients such as 0.5 / 980.665.
  if (gravity != 1.0)
    for (double& a : out) a = a / gravity;
  return out;
}

double strength_in_table_unit(double fy_in_g) {
  return fy_in_g * standard_gravity(kTableStrengthUnit);
}

double metres_per_g_s2() { return standard_gravity(Unit::m_s2); }

// Inverse of strength_in_table_unit: 1.96133 m/s2 gives about 0.2 g.
double strength_in_g(double strength_in_table_unit) {
  return strength_in_table_unit / standard_gravity(kTableStrengthUnit);
}

std::string_view table_unit_name(Quantity quantity) {
  switch (quantity) {
    case Quantity::spectral_acceleration:
      return "g";
    case Quantity::strength:
      return kTableStrengthUnitName;
    case Quantity::length:
      return kTableDisplacementUnitName;
    case Quantity::velocity:
      return "m/s";
    case Quantity::energy:
      return "m2/s2";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check enum switches can point out a newly added quantity.
  return "";
}

double in_table_unit(Quantity quantity, double value) {
  const double g = standard_gravity(Unit::m_s2);
  switch (quantity) {
    case Quantity::spectral_acceleration:
      return value;
    case Quantity::strength:
      return strength_in_table_unit(value);
    case Quantity::length:
    case Quantity::velocity:
      return value * g;
    case Quantity::energy:
      // Energy per unit mass is an acceleration times a length, and each carries one factor of g.
      // The order value * g * g matters: value * (g * g) may round differently, and the tests
      // compare exactly.
      return value * g * g;
  }
  return value;
}

// Names must match exactly, case included. Fields such as "ground_acceleration" count as strengths
// and so come out in m/s2, while "psa" and "sa" stay in g.
std::optional<Quantity> quantity_of_field(std::string_view field) {
  struct Field {
    std::string_view name;
    Quantity quantity;
  };
  static constexpr Field kFields[] = {
      {"psa", Quantity::spectral_acceleration},
      {"sa", Quantity::spectral_acceleration},
      {"sd", Quantity::length},
      {"psv", Quantity::velocity},
      {"sv", Quantity::velocity},
      {"strength", Quantity::strength},
      {"elastic_strength", Quantity::strength},
      {"yield_strength", Quantity::strength},
      {"peak_spring_force", Quantity::strength},
      {"ground_acceleration", Quantity::strength},
      {"absolute_acceleration", Quantity::strength},
      {"spring_force", Quantity::strength},
      {"displacement", Quantity::length},
      {"yield_displacement", Quantity::length},
      {"peak_displacement", Quantity::length},
      {"residual_displacement", Quantity::length},
      {"plastic_displacement", Quantity::length},
      {"velocity", Quantity::velocity},
      {"input_energy", Quantity::energy},
      {"kinetic_energy", Quantity::energy},
      {"damping_energy", Quantity::energy},
      {"hysteretic_energy", Quantity::energy},
      {"strain_energy", Quantity::energy},
  };
  for (const Field& f : kFields)
    if (f.name == field) return f.quantity;
  return std::nullopt;
}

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

// Only g needs a factor: integrating cm/s2 or in/s2 twice already gives cm or in, the units
// displacement_unit_name states.
double displacement_factor(Unit unit) {
  return unit == Unit::g ? standard_gravity(Unit::m_s2) : 1.0;
}

namespace {

// The unit the peak most likely is in: of those that put it inside what real motions reach, the one
// nearest (on a log scale) a strong motion of 0.3 g.
std::string likely_unit(double peak) {
  std::string best;
  double distance = HUGE_VAL;
  for (const Unit u : {Unit::g, Unit::m_s2, Unit::cm_s2, Unit::in_s2}) {
    const double pga = peak / standard_gravity(u);
    // A unit that would itself make the peak implausible is never suggested; if none is left, the
    // result is empty and the message gives no hint.
    if (pga < kLowestPga || pga > kHighestPga) continue;
    // A peak of 350 is about 0.36 g in cm/s2 and 0.91 g in in/s2; their distances from 0.3 g are
    // about 0.08 and 0.48, so cm/s2 wins.
    const double d = std::abs(torvek::math::log10(pga / 0.3));
    if (d < distance) {
      distance = d;
      best = std::string(unit_name(u));
    }
  }
  return best;
}

}  // namespace

std::string plausibility_problem(const Record& record, Unit unit) {
  double peak = 0;
  for (const double a : record.accel) peak = std::max(peak, std::abs(a));
  const Unit u = known_unit(unit);
  const double pga = peak / standard_gravity(u);
  // A record of zeros has no peak to judge and goes straight to the interval check. When both
  // checks would fail, only the peak is reported.
  if (peak > 0 && (pga > kHighestPga || pga < kLowestPga)) {
    const std::string likely = likely_unit(peak);
    return "the peak ground acceleration read in " + std::string(unit_name(u)) + " is " +
           parameters::number_text(pga) + " g, " +
           (pga > kHighestPga ? "above what real motions reach (" +
                                    parameters::number_text(kHighestPga) + " g)"
                              : "below what a recorded motion reaches (" +
                                    parameters::number_text(kLowestPga) + " g)") +
           (likely.empty() || likely == unit_name(u) ? std::string()
                                                     : "; its numbers look like " + likely) +
           " (give the unit with --units or units=)";
  }
  if (record.time.size() >= 2) {
    // Only the first interval is looked at, so uneven sampling further on goes unnoticed here.
    const double dt = record.time[1] - record.time[0];
    if (dt > kLongestDt || dt < kShortestDt) {
      return "the sample interval is " + parameters::number_text(dt) +
             " s, outside the " + parameters::number_text(kShortestDt) + " s .. " +
             parameters::number_text(kLongestDt) + " s of recorded motions: " +
             (dt > kLongestDt ? "are the time and --dt (dt=) in seconds?"
                              : "is the time in seconds, not minutes or hours?");
    }
  }
  return {};
}

}  // namespace torvek::records
