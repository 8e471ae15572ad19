/*
 * Defines the columns of the strength tables and turns one record and one row into the value under
 * each of them. A single ordered array drives both the command line's and the Python table: the
 * selection functions filter it, so a column shared by both has the same name, meaning and
 * relative place in each. A row is filled first, with its statuses mapped from either search and
 * its strength columns derived from one yield strength. The cell lookup then reads it by the
 * column's value tag, leaving a cell empty where the quantity is absent. The only shared state is
 * the constant array.
 */
#include "torvek/strength_table.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "torvek/periods.hpp"

namespace torvek {
namespace {
// The entries name their quantities, types and tables unqualified; the names stay in here.
namespace entries {

using enum ColumnValue;
using enum ColumnTables;
using enum ColumnRuns;
using T = ColumnType;

// Both tables' columns in one order: each table's own columns keep their place among the others.
constexpr std::array kColumns{
    SpectrumColumn{"record_index", "", "index of the record in the list given, -1 when not known",
                   record_index, T::index, python, every},
    SpectrumColumn{"record", "",
                   "the record's name: the file stem, or the path where two files share a stem",
                   record, T::text, both, every},
    SpectrumColumn{"damping", "-", "the damping ratio, a fraction of critical", damping, T::number, both, every},
    SpectrumColumn{"ductility", "-", "the target ductility mu", ductility, T::number, both, every},
    SpectrumColumn{"nsub", "", "sub-steps per sample interval", nsub, T::count, python, every},
    SpectrumColumn{"model", "", "the spring law searched with",
                   model, T::text, both, other_laws},
    SpectrumColumn{"alpha", "-", "the law's post-yield stiffness over its elastic stiffness", alpha,
                   T::number, both, other_laws},
    SpectrumColumn{"pdelta", "-", "the P-Delta stability coefficient theta, 0 without P-Delta",
                   pdelta, T::number, both, other_laws},
    SpectrumColumn{"law_parameters", "",
                   "every parameter of the law as name=value, space-separated; empty for a law "
                   "without any",
                   law_parameters, T::text, both, other_laws},
    SpectrumColumn{"period", "s", "the oscillator period the search used", period, T::period, both, every},
    SpectrumColumn{"nominal_period", "s",
                   "the shortest decimal that names the period (0.2, not 0.19999999552965164)",
                   nominal_period, T::number, python, every},
    SpectrumColumn{"strength", "unit", "the yield strength per unit mass Fy/m, in SI (m/s2)",
                   strength, T::number, both, every},
    SpectrumColumn{"unit", "", "the unit of strength, m/s2 in every row", strength_unit, T::text, both, every},
    SpectrumColumn{"input_unit", "",
                   "the unit the record was read in (the searches take it in g)", input_unit, T::text, both, every},
    SpectrumColumn{"cy", "-", "the strength coefficient Cy = Fy / (m g)", cy, T::number, both, every},
    SpectrumColumn{"dy", "disp_unit",
                   "the yield displacement (Fy/m) / omega^2, omega = 2 pi / period, in m", dy, T::number, both, every},
    SpectrumColumn{"du", "disp_unit", "the inelastic (peak) displacement ductility * dy", du, T::number, both, every},
    SpectrumColumn{"disp_unit", "", "the unit of dy and du, m in every row", displacement_unit, T::text, both, every},
    SpectrumColumn{"R", "-",
                   "the strength reduction factor Fe / Fy, Fe the elastic strength at the period",
                   reduction, T::number, both, every},
    SpectrumColumn{"achieved", "-", "the ductility demand integrated at the strength", achieved, T::number, both, every},
    SpectrumColumn{
        "status", "",
        "found only where achieved lies inside the band, otherwise why there is no strength",
        status, T::text, both, every},
    SpectrumColumn{"found", "", "status is found", found, T::flag, python, every},
    SpectrumColumn{"solutions", "", "verified search: separate strength ranges reaching the band",
                   solutions, T::count, both, every},
    SpectrumColumn{"integrations", "", "routine search: trial integrations it ran at the period",
                   integrations, T::count, both, every},
    SpectrumColumn{"centre_demand", "-", "routine search: the demand at its last centre",
                   centre_demand, T::number, python, every},
    SpectrumColumn{"residual_displacement", "disp_unit",
                   "the plastic displacement at the end of the record", residual_displacement, T::number, command_line_extras, every},
    SpectrumColumn{"hysteretic_energy", "disp_unit^2/s^2",
                   "hysteretic energy per unit mass at the end of the record", hysteretic_energy, T::number, command_line_extras, every},
    SpectrumColumn{"input_energy", "disp_unit^2/s^2",
                   "input energy per unit mass at the end of the record", input_energy, T::number, command_line_extras, every},
    SpectrumColumn{"yield_excursions", "", "times the spring started to yield", yield_excursions, T::count, command_line_extras, every},
    SpectrumColumn{"C", "-", "the inelastic displacement ratio mu dy / Sd", inelastic_ratio, T::number, command_line_extras, every},
};

}  // namespace entries
using entries::kColumns;
}  // namespace

// The span views the constant array, which lives as long as the program, so callers may keep it.
std::span<const SpectrumColumn> spectrum_columns() { return kColumns; }

// The baseline is whichever law stands first in the registry, so reordering the registry changes
// which runs get the law columns. A name the registry does not hold also counts as another law.
bool is_other_law(std::string_view model) { return model != spring_laws().front().name; }

namespace {

// A column marked for every run passes whatever the law; one marked other_laws, such as alpha,
// passes only when other_law is true.
bool in_runs(const SpectrumColumn& column, bool other_law) {
  return column.runs == ColumnRuns::every || other_law;
}

}  // namespace

// The run test comes first and can only remove columns, so asking for extras never brings in a law
// column on a baseline run. With extras false, C is left out and R stays; nsub is out either way,
// being marked python.
bool in_command_line_table(const SpectrumColumn& column, bool extras, bool other_law) {
  if (!in_runs(column, other_law)) return false;
  return column.tables == ColumnTables::both || column.tables == ColumnTables::command_line ||
         (extras && column.tables == ColumnTables::command_line_extras);
}

// There is no extras switch here: the columns marked command_line_extras match neither test and so
// never reach this table.
bool in_python_table(const SpectrumColumn& column, bool other_law) {
  if (!in_runs(column, other_law)) return false;
  return column.tables == ColumnTables::both || column.tables == ColumnTables::python;
}

// Names come out in array order, and the array order is therefore the order of the table's
// headings. Cells written beside them must be filtered with the same extras and other_law, or they
// land under the wrong heading.
std::vector<std::string_view> command_line_columns(bool extras, bool other_law) {
  std::vector<std::string_view> names;
  for (const SpectrumColumn& c : kColumns) {
    if (in_command_line_table(c, extras, other_law)) names.push_back(c.name);
  }
  return names;
}

std::vector<std::string_view> python_columns(bool other_law) {
  std::vector<std::string_view> names;
  for (const SpectrumColumn& c : kColumns) {
    if (in_python_table(c, other_law)) names.push_back(c.name);
  }
  return names;
}

// fy and gravity must share a unit, since cy is their plain ratio; to_length converts fy's unit
// times s2 into the length wanted. With fy 0.2, gravity 1, period 1 s, ductility 4 and to_length
// 9.80665, omega squared is 39.478, so cy is 0.2, dy about 0.0497 and du about 0.199. The period
// must not be zero, as omega divides by it.
YieldColumns yield_columns(double fy, double period, double ductility, double gravity,
                           double to_length) {
  const double omega = 2.0 * std::numbers::pi / period;
  YieldColumns out;
  out.cy = fy / gravity;
  out.dy = fy / (omega * omega) * to_length;
  out.du = ductility * out.dy;
  return out;
}

// These words are what the status column shows and what row_status_named matches against, so
// changing one changes both the written tables and what is read back.
std::string_view row_status_name(RowStatus status) {
  switch (status) {
    case RowStatus::found:
      return "found";
    case RowStatus::off_target:
      return "off_target";
    case RowStatus::abandoned:
      return "abandoned";
    case RowStatus::not_reachable:
      return "not_reachable";
    case RowStatus::unresolved:
      return "unresolved";
    case RowStatus::above_fe:
      return "above_fe";
    case RowStatus::invalid_record:
      return "invalid_record";
  }
  // Reached only by a value outside the enumerators. Keeping it out of a default label lets a
  // compiler that checks switches point out a newly added status.
  return "unknown";
}

// Searches by comparing with row_status_name's own output, so the two directions cannot drift
// apart. The match is exact, including case: "off_target" is recognised, "Off_target" gives
// nullopt. A status must be listed in kRowStatuses to be found.
std::optional<RowStatus> row_status_named(std::string_view name) {
  for (const RowStatus s : kRowStatuses) {
    if (row_status_name(s) == name) return s;
  }
  return std::nullopt;
}

RowStatus row_status(RoutineStatus status) {
  switch (status) {
    case RoutineStatus::found:
      return RowStatus::found;
    case RoutineStatus::off_target:
      return RowStatus::off_target;
    case RoutineStatus::abandoned:
      // Leaves the switch for the shared return below, which also catches a value outside the
      // enumerators.
      break;
  }
  return RowStatus::abandoned;
}

RowStatus row_status(VerifiedStatus status) {
  switch (status) {
    case VerifiedStatus::found:
      return RowStatus::found;
    case VerifiedStatus::not_reachable:
      return RowStatus::not_reachable;
    case VerifiedStatus::unresolved:
      return RowStatus::unresolved;
    case VerifiedStatus::above_fe:
      return RowStatus::above_fe;
    case VerifiedStatus::invalid_record:
      return RowStatus::invalid_record;
  }
  // A value outside the enumerators is reported as an invalid record, so it never passes for a
  // found strength.
  return RowStatus::invalid_record;
}

// Both strengths must be in the same unit, as with fe 0.8 and fy 0.2 giving 4. A zero, negative or
// NaN strength fails the comparisons and yields no value, which also keeps the division from a
// zero fy.
std::optional<double> strength_reduction(double fy, double fe) {
  if (fy > 0 && fe > 0 && std::isfinite(fe)) return fe / fy;
  return std::nullopt;
}

// row.period and row.ductility must be set before this call, because the displacements are
// computed from them.
void set_strength_columns(SpectrumRow& row, double fy, double fe, double table_strength,
                          double to_length) {
  // Strengths are searched in g, so Cy is the strength itself.
  const YieldColumns yield = yield_columns(fy, row.period, row.ductility, 1.0, to_length);
  // Stored as given, not converted from fy: the caller must pass the same strength in the unit the
  // table shows, or this column disagrees with cy and dy.
  row.strength = table_strength;
  row.cy = yield.cy;
  row.dy = yield.dy;
  row.du = yield.du;
  row.reduction = strength_reduction(fy, fe);
}

// Values are paired with names by position, so law_parameter_values must follow the order of
// law.parameters. A law without parameters skips the loop and gives an empty text.
std::string law_parameters_text(const SpringParameters& spring) {
  const SpringLaw& law = spring_law(spring.model);
  const std::vector<double> values = law_parameter_values(spring);
  std::string text;
  for (std::size_t i = 0; i < law.parameters.size(); ++i) {
    char number[32];
    // Without a precision, to_chars writes the shortest decimal that reads back as the same
    // double, 0.05 as "0.05", and ignores the locale. That form fits well within 32 characters. No
    // terminator is written, hence the append by range below.
    const auto end = std::to_chars(number, number + sizeof number, values[i]).ptr;
    if (!text.empty()) text += ' ';
    text += law.parameters[i].name;
    text += '=';
    text.append(number, end);
  }
  return text;
}

// Fills the law's four fields together from one spring, so the parameter text cannot describe a
// different law than model names.
void set_spring(TableRecord& record, const SpringParameters& spring) {
  record.model = spring.model;
  record.alpha = spring.alpha;
  record.pdelta = spring.pdelta;
  record.law_parameters = law_parameters_text(spring);
}

double nominal_period(double period) {
  // NaN and infinity have no decimal to shorten and go back unchanged.
  if (!std::isfinite(period)) return period;
  const std::string text = format_period(period);
  // Starts as the input because from_chars leaves its target alone when it cannot parse, so a
  // failure returns the period itself.
  double value = period;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

namespace {

// A missing value becomes an empty cell, which keeps it distinct from a computed zero.
SpectrumCell number_cell(const std::optional<double>& value) {
  return value ? SpectrumCell{*value} : SpectrumCell{};
}
SpectrumCell count_cell(const std::optional<std::int32_t>& value) {
  return value ? SpectrumCell{std::int64_t{*value}} : SpectrumCell{};
}
// An extra is shown where the row has extras and the value is a number.
SpectrumCell extra_cell(const SpectrumRow& row, double SpectrumExtras::*field) {
  // The presence test must come first: it stops the evaluation before the absent extras are
  // dereferenced.
  if (!row.extras || !std::isfinite((*row.extras).*field)) return {};
  return (*row.extras).*field;
}

}  // namespace

// Each column's tag needs its case here; a tag without one falls through to the empty cell at the
// end, leaving its column blank without an error.
SpectrumCell spectrum_cell(const TableRecord& record, const SpectrumRow& row, ColumnValue value) {
  switch (value) {
    case ColumnValue::record_index:
      return record.index < 0 ? SpectrumCell{} : SpectrumCell{record.index};
    case ColumnValue::record:
      return std::string_view(record.name);
    case ColumnValue::damping:
      return row.damping;
    case ColumnValue::ductility:
      return row.ductility;
    case ColumnValue::nsub:
      return std::int64_t{row.nsub};
    case ColumnValue::model:
      return std::string_view(record.model);
    case ColumnValue::alpha:
      return record.alpha;
    case ColumnValue::pdelta:
      return record.pdelta;
    case ColumnValue::law_parameters:
      return std::string_view(record.law_parameters);
    case ColumnValue::period:
      return row.period;
    case ColumnValue::nominal_period:
      return nominal_period(row.period);
    case ColumnValue::strength:
      return number_cell(row.strength);
    case ColumnValue::strength_unit:
      return std::string_view(record.strength_unit);
    case ColumnValue::input_unit:
      return std::string_view(record.input_unit);
    case ColumnValue::cy:
      return number_cell(row.cy);
    case ColumnValue::dy:
      return number_cell(row.dy);
    case ColumnValue::du:
      return number_cell(row.du);
    case ColumnValue::displacement_unit:
      return std::string_view(record.displacement_unit);
    case ColumnValue::reduction:
      return number_cell(row.reduction);
    case ColumnValue::achieved:
      return number_cell(row.achieved);
    case ColumnValue::status:
      return row_status_name(row.status);
    case ColumnValue::found:
      // Read from its own field, not worked out from row.status, so whoever fills the row must
      // keep the two in agreement.
      return row.found;
    case ColumnValue::solutions:
      return count_cell(row.solutions);
    case ColumnValue::integrations:
      return count_cell(row.integrations);
    case ColumnValue::centre_demand:
      return number_cell(row.centre_demand);
    case ColumnValue::residual_displacement:
      return extra_cell(row, &SpectrumExtras::residual_displacement);
    case ColumnValue::hysteretic_energy:
      return extra_cell(row, &SpectrumExtras::hysteretic_energy);
    case ColumnValue::input_energy:
      return extra_cell(row, &SpectrumExtras::input_energy);
    case ColumnValue::yield_excursions:
      // A count has no NaN to screen out, so the presence of the extras alone decides, and zero
      // excursions is shown as 0.
      return row.extras ? SpectrumCell{std::int64_t{row.extras->yield_excursions}} : SpectrumCell{};
    case ColumnValue::inelastic_ratio:
      return extra_cell(row, &SpectrumExtras::inelastic_ratio);
  }
  return {};
}

}  // namespace torvek
