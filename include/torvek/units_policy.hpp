// The one units policy of every front end (command line, Python, Dask, web page). A record is read
// with its unit (stated by the file, by the suite list or by --units / units=; a file that states
// none is taken to be in g). Both strength searches take the record in g, so that the same motion
// gives the same spectrum whatever unit it was written in (the routine's scan steps are absolute,
// in the unit of the accelerations it is handed). The tables then report every strength twice, as
// the strength coefficient Cy (in g) and in SI (m/s2, one unit for the whole table), and every
// displacement in metres, with the unit the record was read in kept beside them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/records.hpp"

namespace torvek::records {

// The unit a record is taken to be in when nothing states one.
inline constexpr Unit kAssumedUnit = Unit::g;

// The unit a record is searched in: its own, or kAssumedUnit where it is unknown.
Unit known_unit(Unit unit);

// The record's accelerations in g: each divided by the standard gravity in its unit. A record in g
// (or of unknown unit) is left exactly as it is, so the routine search on it gives TORVEK's bits.
std::vector<double> accelerations_in_g(std::span<const double> accel, Unit unit);

// The units of the spectrum tables' strength and displacement columns.
inline constexpr Unit kTableStrengthUnit = Unit::m_s2;
inline constexpr std::string_view kTableStrengthUnitName = "m/s2";
inline constexpr std::string_view kTableDisplacementUnitName = "m";

// A strength per unit mass searched in g, in the table's unit (m/s2): fy times the standard
// gravity, the one multiplication every front end makes.
double strength_in_table_unit(double fy_in_g);

// Multiplies Fy/omega^2 of a strength in g into metres: the standard gravity in m/s2.
double metres_per_g_s2();

// A strength per unit mass given in the tables' unit (m/s2: --strength, strength=), as the analyses
// take it on the record in g.
double strength_in_g(double strength_in_table_unit);

// What a number of an analysis run on the record in g is, and so which unit the tables give it.
// Every table of every front end (elastic, constant-strength, response history) reports its
// numbers in these units, whatever unit the record was read in, so that a suite of records in
// several units gives one-unit tables (and statistics over them mean something).
enum class Quantity {
  spectral_acceleration,  // psa, sa of an elastic spectrum: in g, as a strength coefficient is
  strength,      // a force per unit mass (Fy, Fe, a history's accelerations and spring force): m/s2
  length,        // a displacement: m
  velocity,      // m/s
  energy,        // per unit mass: (m/s)^2, J/kg
};
std::string_view table_unit_name(Quantity quantity);  // "g", "m/s2", "m", "m/s", "m2/s2"
// A number of the analysis on the record in g in its table unit: strengths, lengths and velocities
// times the standard gravity in m/s2, energies times it twice (as the spectrum's extras have them).
double in_table_unit(Quantity quantity, double value);
// The quantity of a named field of the analyses' results as the Python package receives them
// (elastic: sd, psv, psa, sa, sv; constant strength and histories: strength, elastic_strength,
// yield_strength, spring_force, ..._displacement, ..._energy, ...); none for a field without a
// unit (period, ductility, counts, ratios).
std::optional<Quantity> quantity_of_field(std::string_view field);

// For a result kept in its record's own unit (no table keeps one: they all report in the units of
// Quantity below): the length unit, m for records in g (through the standard gravity: "g s^2" is no
// length anyone works in) and in m/s2, cm for cm/s2, in for in/s2; and the factor that takes a
// displacement in the record's unit times s^2 into it.
std::string_view displacement_unit_name(Unit unit);
double displacement_factor(Unit unit);

// What real ground motions reach: a peak ground acceleration from kLowestPga to kHighestPga (in g)
// and a sample interval from kShortestDt to kLongestDt (s). A record outside is most likely read
// in the wrong unit (a file in cm/s2 read as g has a PGA of hundreds of g) or with its time in
// another unit than seconds.
inline constexpr double kHighestPga = 5.0;
inline constexpr double kLowestPga = 1e-4;
inline constexpr double kShortestDt = 1e-4;
inline constexpr double kLongestDt = 0.1;

// Why the record looks implausible in the unit it is read in, naming the likely unit ("" when it
// looks like a ground motion). `unit` is the unit its accelerations are taken in. Front ends warn
// with it after the file's name, or refuse the record when asked to be strict (--strict).
std::string plausibility_problem(const Record& record, Unit unit);

}  // namespace torvek::records
