#include "torvek/strength_table.hpp"

#include <array>
#include <numbers>

namespace torvek {
namespace {

using enum ColumnValue;
using enum ColumnTables;

// Both tables' columns in one order: each table's own columns keep their place among the others.
constexpr std::array kColumns{
    SpectrumColumn{"record_index", "", "index of the record in the list given, -1 when not known",
                   record_index, python},
    SpectrumColumn{"record", "",
                   "the record's name: the file stem, or the path where two files share a stem",
                   record, both},
    SpectrumColumn{"damping", "-", "the damping ratio, a fraction of critical", damping, both},
    SpectrumColumn{"ductility", "-", "the target ductility mu", ductility, both},
    SpectrumColumn{"nsub", "", "sub-steps per sample interval", nsub, python},
    SpectrumColumn{"period", "s", "the oscillator period the search used", period, both},
    SpectrumColumn{"nominal_period", "s",
                   "the shortest decimal that names the period (0.2, not 0.19999999552965164)",
                   nominal_period, python},
    SpectrumColumn{"strength", "unit", "the yield strength per unit mass Fy/m, in SI (m/s2)",
                   strength, both},
    SpectrumColumn{"unit", "", "the unit of strength, m/s2 in every row", strength_unit, both},
    SpectrumColumn{"input_unit", "",
                   "the unit the record was read in (the searches take it in g)", input_unit,
                   both},
    SpectrumColumn{"cy", "-", "the strength coefficient Cy = Fy / (m g)", cy, both},
    SpectrumColumn{"dy", "disp_unit",
                   "the yield displacement (Fy/m) / omega^2, omega = 2 pi / period, in m", dy,
                   both},
    SpectrumColumn{"du", "disp_unit", "the inelastic (peak) displacement ductility * dy", du, both},
    SpectrumColumn{"disp_unit", "", "the unit of dy and du, m in every row", displacement_unit,
                   both},
    SpectrumColumn{"R", "-",
                   "the strength reduction factor Fe / Fy, Fe the elastic strength at the period",
                   reduction, both},
    SpectrumColumn{"achieved", "-", "the ductility demand integrated at the strength", achieved,
                   both},
    SpectrumColumn{
        "status", "",
        "found only where achieved lies inside the band, otherwise why there is no strength",
        status, both},
    SpectrumColumn{"found", "", "status is found", found, python},
    SpectrumColumn{"solutions", "", "verified search: separate strength ranges reaching the band",
                   solutions, both},
    SpectrumColumn{"integrations", "", "routine search: trial integrations it ran at the period",
                   integrations, both},
    SpectrumColumn{"centre_demand", "-", "routine search: the demand at its last centre",
                   centre_demand, python},
    SpectrumColumn{"residual_displacement", "disp_unit",
                   "the plastic displacement at the end of the record", residual_displacement,
                   command_line_extras},
    SpectrumColumn{"hysteretic_energy", "disp_unit^2/s^2",
                   "hysteretic energy per unit mass at the end of the record", hysteretic_energy,
                   command_line_extras},
    SpectrumColumn{"input_energy", "disp_unit^2/s^2",
                   "input energy per unit mass at the end of the record", input_energy,
                   command_line_extras},
    SpectrumColumn{"yield_excursions", "", "times the spring started to yield", yield_excursions,
                   command_line_extras},
    SpectrumColumn{"C", "-", "the inelastic displacement ratio mu dy / Sd", inelastic_ratio,
                   command_line_extras},
};

}  // namespace

std::span<const SpectrumColumn> spectrum_columns() { return kColumns; }

bool in_command_line_table(const SpectrumColumn& column, bool extras) {
  return column.tables == both || column.tables == command_line ||
         (extras && column.tables == command_line_extras);
}

bool in_python_table(const SpectrumColumn& column) {
  return column.tables == both || column.tables == ColumnTables::python;
}

std::vector<std::string_view> command_line_columns(bool extras) {
  std::vector<std::string_view> names;
  for (const SpectrumColumn& c : kColumns) {
    if (in_command_line_table(c, extras)) names.push_back(c.name);
  }
  return names;
}

std::vector<std::string_view> python_columns() {
  std::vector<std::string_view> names;
  for (const SpectrumColumn& c : kColumns) {
    if (in_python_table(c)) names.push_back(c.name);
  }
  return names;
}

YieldColumns yield_columns(double fy, double period, double ductility, double gravity,
                           double to_length) {
  const double omega = 2.0 * std::numbers::pi / period;
  YieldColumns out;
  out.cy = fy / gravity;
  out.dy = fy / (omega * omega) * to_length;
  out.du = ductility * out.dy;
  return out;
}

}  // namespace torvek
