// The columns of a strength spectrum's long table, one row per spectrum and period: every column's
// name, unit, meaning and the quantity its cell holds, written once. The command line's CSV and
// JSON (torvek spectrum) and the Python package's torvek.to_table both take their columns from
// here, in this order; a table keeps the entries it carries and leaves the others out.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace torvek {

// The quantity a column's cell holds. A front end forms the cell from its row by this, never by the
// column's position or its name.
enum class ColumnValue {
  record_index,           // index of the record in the list the spectra were computed for
  record,                 // the record's name
  damping,                // damping ratio
  ductility,              // target ductility
  nsub,                   // sub-steps per sample interval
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

// Which tables carry a column.
enum class ColumnTables {
  both,                 // the command line's table and the Python package's
  command_line,         // the command line's table only
  command_line_extras,  // the command line's table with --extras only
  python,               // the Python package's table only
};

struct SpectrumColumn {
  std::string_view name;
  // The unit of the column's numbers: a unit ("s", "-" for a pure number) or the name of the column
  // that holds it ("unit", "disp_unit"); empty for text, counts and flags.
  std::string_view unit;
  std::string_view description;  // one line
  ColumnValue value;
  ColumnTables tables;
};

// Every column, in table order.
std::span<const SpectrumColumn> spectrum_columns();

// Whether the command line's table (with or without --extras) and the Python package's carry a
// column.
bool in_command_line_table(const SpectrumColumn& column, bool extras);
bool in_python_table(const SpectrumColumn& column);

// The columns of the command line's table (torvek spectrum), with or without --extras, and of the
// Python package's (torvek.to_table), in order.
std::vector<std::string_view> command_line_columns(bool extras);
std::vector<std::string_view> python_columns();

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

}  // namespace torvek
