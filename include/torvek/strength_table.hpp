// The columns of a strength spectrum's long table, one row per spectrum and period: every column's
// name, unit, meaning, the kind of value it holds and how its cell is formed from a row, written
// once. The command line's CSV and JSON (torvek spectrum) and the Python package's torvek.to_table
// both build their rows as SpectrumRow and their cells with spectrum_cell, in this order; a table
// keeps the entries it carries and leaves the others out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "torvek/hysteresis.hpp"
#include "torvek/routine_status.hpp"
#include "torvek/verified.hpp"

namespace torvek {

// The quantity a column's cell holds. A front end forms the cell from its row by this, never by the
// column's position or its name.
enum class ColumnValue {
  record_index,           // index of the record in the list the spectra were computed for
  record,                 // the record's name
  damping,                // damping ratio
  ductility,              // target ductility
  nsub,                   // sub-steps per sample interval
  model,                  // the spring law searched with
  alpha,                  // its post-yield stiffness ratio
  pdelta,                 // its P-Delta stability coefficient theta
  law_parameters,         // the law's own parameters, name=value
  period,                 // the oscillator period the search used
  nominal_period,         // the shortest decimal that names the period
  strength,               // Fy per unit mass
  strength_unit,          // the unit of `strength`
  input_unit,             // the unit the record was read in
  cy,                     // Fy / (m g), yield_columns
  dy,                     // Fy / omega^2, yield_columns
  du,                     // ductility * dy, yield_columns
  displacement_unit,      // the unit of dy and du
  reduction,              // R = Fe / Fy
  achieved,               // the ductility demand integrated at the strength
  status,                 // found, or why there is no strength
  found,                  // status == found
  solutions,              // verified search: strength ranges reaching the band
  integrations,           // routine search: trial integrations asked for
  centre_demand,          // routine search: the demand at its last centre
  residual_displacement,  // extras: plastic displacement at the end of the record
  hysteretic_energy,      // extras: at the end of the record
  input_energy,           // extras: at the end of the record
  yield_excursions,       // extras: times the spring started to yield
  inelastic_ratio,        // extras: C = mu dy / Sd
};

// The kind of value a column holds: how the CSV and JSON writers print its cells, and the numpy
// dtype of the Python column with what stands in for an empty cell there.
enum class ColumnType {
  text,    // a string (Python: object; "")
  number,  // a double (float64; NaN)
  count,   // a 32-bit count (int32; -1)
  index,   // a position in a list (int64; -1)
  flag,    // true or false (bool; false)
  period,  // a period (float64): CSV writes its shortest decimal, JSON the number it reads as
};

// Which tables carry a column.
enum class ColumnTables {
  both,                 // the command line's table and the Python package's
  command_line,         // the command line's table only
  command_line_extras,  // the command line's table with --extras only
  python,               // the Python package's table only
};

// Which runs' tables carry a column.
enum class ColumnRuns {
  every,       // every table
  other_laws,  // tables searched with a spring law other than the default (epp): the law and its
               // parameters, which the default's tables leave out as they always did
};

struct SpectrumColumn {
  std::string_view name;
  // The unit of the column's numbers: a unit ("s", "-" for a pure number) or the name of the column
  // that holds it ("unit", "disp_unit"); empty for text, counts and flags.
  std::string_view unit;
  std::string_view description;  // one line
  ColumnValue value;
  ColumnType type;
  ColumnTables tables;
  ColumnRuns runs;
};

// Every column, in table order.
std::span<const SpectrumColumn> spectrum_columns();

// Whether the command line's table (with or without --extras) and the Python package's carry a
// column, for a table of the default spring law or (other_law) of another.
bool in_command_line_table(const SpectrumColumn& column, bool extras, bool other_law = false);
bool in_python_table(const SpectrumColumn& column, bool other_law = false);

// The columns of the command line's table (torvek spectrum), with or without --extras, and of the
// Python package's (torvek.to_table), in order.
std::vector<std::string_view> command_line_columns(bool extras, bool other_law = false);
std::vector<std::string_view> python_columns(bool other_law = false);

// Whether a table of rows searched with this law carries the ColumnRuns::other_laws columns.
bool is_other_law(std::string_view model);

// The strength coefficient and the two displacements that follow from a strength fy per unit mass
// at a period (s) and a target ductility: cy = fy / gravity, dy = fy / omega^2 * to_length with
// omega = 2 pi / period in double precision and the exact pi, du = ductility * dy. `gravity` is the
// standard gravity in fy's unit (1 for g), `to_length` takes fy / omega^2 into the displacement
// unit (9.80665 for g to metres, 1 otherwise). The ω is the textbook one of the tabulated period,
// not the routine's single-precision stiffness: that differs in the seventh digit and is not worth
// reporting.
struct YieldColumns {
  double cy = 0;
  double dy = 0;
  double du = 0;
};
YieldColumns yield_columns(double fy, double period, double ductility, double gravity,
                           double to_length);

// What a row's strength is. `found` only where the demand integrated at the strength (achieved)
// lies inside the band; the routine's strengths outside it are `off_target`, never found.
enum class RowStatus {
  found,          // achieved inside the band mu (1 -/+ tolerance)
  off_target,     // routine search: a strength was accepted, but its achieved demand is outside the
                  // band
  abandoned,      // routine search: gave up after 21 moves of the centre
  not_reachable,  // verified search: the demand does not reach the band above the lowest strength
                  // scanned
  unresolved,  // verified search: the demand jumps across the band between strengths too close to
               // resolve
  above_fe,    // verified search: the band is met only above the elastic strength, and not there
               // either
  invalid_record,  // verified search: the elastic strength is 0 or not finite
};
std::string_view row_status_name(RowStatus status);
// Every status, in the order above.
inline constexpr RowStatus kRowStatuses[] = {
    RowStatus::found,         RowStatus::off_target, RowStatus::abandoned,
    RowStatus::not_reachable, RowStatus::unresolved, RowStatus::above_fe,
    RowStatus::invalid_record};
// The status of that name; nullopt for a name that is none.
std::optional<RowStatus> row_status_named(std::string_view name);
// The status a search's result has in the table.
RowStatus row_status(RoutineStatus status);
RowStatus row_status(VerifiedStatus status);

// The per-period extras of a row (spectrum --extras), from one more integration at the row's
// strength on the epp spring: in metres and (m/s)^2 per unit mass, like the row's dy and du.
struct SpectrumExtras {
  double residual_displacement = 0;  // plastic displacement at the end of the record
  double hysteretic_energy = 0;      // at the end of the record
  double input_energy = 0;           // at the end of the record
  std::int32_t yield_excursions = 0;
  double inelastic_ratio = 0;  // C = mu dy / Sd: peak inelastic over peak elastic displacement
};

// One row of the table: a spectrum's figures at one period. Empty where there is no such figure;
// the tables never show a made-up number there.
struct SpectrumRow {
  std::size_t record = 0;  // index into the table's records (TableRecord)
  double damping = 0;
  double ductility = 0;
  std::int32_t nsub = 0;
  double period = 0;   // s, as the search used it (the routine's: its single-precision period widened)
  bool found = false;  // status == found
  RowStatus status = RowStatus::abandoned;
  std::optional<std::int32_t> integrations;  // routine search: trial integrations it asked for
  std::optional<double> centre_demand;       // routine search: the demand at its last centre
  std::optional<double> strength;            // Fy per unit mass, in the record's strength_unit
  std::optional<double> cy;                  // Fy / (m g)
  std::optional<double> dy;         // yield displacement Fy / omega^2, omega = 2 pi / period
  std::optional<double> du;         // inelastic (peak) displacement ductility * dy
  std::optional<double> reduction;  // R = Fe / Fy, Fe the elastic strength at the same period
  std::optional<double> achieved;   // ductility demand integrated at `strength`
  std::optional<std::int32_t> solutions;  // verified search: strength ranges reaching the band
  std::optional<SpectrumExtras> extras;   // with --extras, where the row has a strength
};

// What the table says about the record of a row and the spring law it was searched with.
struct TableRecord {
  std::string name;               // the `record` column
  std::int64_t index = -1;        // its position in the list given, -1 when not known
  std::string input_unit;         // the unit it was read in, "" when not known
  std::string strength_unit;      // the unit of `strength`, "" when the record's is not known
  std::string displacement_unit;  // the unit of dy and du, "" when they cannot be formed
  std::string model = "epp";      // the spring law
  double alpha = 0;
  double pdelta = 0;
  std::string law_parameters;  // law_parameters_text of the law's parameters
};

// The spring law's columns of a record searched with `spring` (checked by check_spring).
void set_spring(TableRecord& record, const SpringParameters& spring);

// Every parameter of the spring's law, the given ones over the defaults, as "name=value" separated
// by spaces in the law's order, each value the shortest decimal that reads back to it ("inf" for
// none); "" for a law without parameters. Each item reads back with parse_law_parameter.
std::string law_parameters_text(const SpringParameters& spring);

// R = Fe / Fy where Fy is positive and Fe a positive number, in one unit; nullopt otherwise.
std::optional<double> strength_reduction(double fy, double fe);

// The strength, Cy, displacement and reduction figures of a row with a strength fy (in g, as
// searched) at the row's period and ductility, with Fe (in g) the elastic strength there:
// strength = table_strength (fy in the table's unit, formed by the units policy), the rest by
// yield_columns(fy, period, ductility, 1, to_length) and strength_reduction(fy, fe).
void set_strength_columns(SpectrumRow& row, double fy, double fe, double table_strength,
                          double to_length);

// The number the shortest decimal of a period reads as (format_period in torvek/periods.hpp): 0.2
// for the single-precision 0.19999999552965164; a period that is not finite as it is.
double nominal_period(double period);

// A cell: nothing, a text, a number, an integer (count or index) or a flag, as the column's
// ColumnType says. A text cell views the row's record or a constant, so it lives as long as they.
using SpectrumCell = std::variant<std::monostate, std::string_view, double, std::int64_t, bool>;

// What the column holding `value` shows for a row of `record`.
SpectrumCell spectrum_cell(const TableRecord& record, const SpectrumRow& row, ColumnValue value);

}  // namespace torvek
