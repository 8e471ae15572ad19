#include "column_help.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "result_table.hpp"
#include "torvek/strength_table.hpp"

namespace torvek::cli {
namespace {

// The unit a column's numbers are in, as the help names it: its own, or what the column that
// holds it says (strengths in g and displacements in metres, whatever the file's unit).
std::string unit_text(const SpectrumColumn& c) {
  if (c.unit.empty() || c.unit == "-") return {};
  std::string unit(c.unit);
  constexpr std::string_view kHolder = "disp_unit";
  if (const std::size_t at = unit.find(kHolder); at != std::string::npos) {
    unit = unit.substr(0, at) + std::string(kDisplacementUnit) + unit.substr(at + kHolder.size());
  }
  if (unit == "unit") unit = kStrengthUnit;
  return " (" + unit + ")";
}

// The spring law's columns are listed in their place, with the runs whose tables carry them.
void list_columns(std::string& out, bool extras_only) {
  std::size_t width = 0;
  for (const SpectrumColumn& c : spectrum_columns())
    if (in_command_line_table(c, true, true)) width = std::max(width, c.name.size());
  for (const SpectrumColumn& c : spectrum_columns()) {
    const bool extra = c.tables == ColumnTables::command_line_extras;
    if (!in_command_line_table(c, true, true) || extra != extras_only) continue;
    const std::string runs = c.runs == ColumnRuns::other_laws
                                 ? fmt::format(" [--model other than {}]", spring_laws().front().name)
                                 : "";
    out += fmt::format("  {:<{}}  {}{}{}\n", c.name, width, c.description, unit_text(c), runs);
  }
}

}  // namespace

std::string spectrum_columns_help() {
  std::string out = "Table columns (CSV header, or the keys of JSON \"rows\"), in this order:\n";
  list_columns(out, false);
  out += "With --extras also, from one integration at the row's strength (the search's spring law):\n";
  list_columns(out, true);
  std::string statuses;
  for (const RowStatus s : kRowStatuses) {
    statuses += (statuses.empty() ? "" : " | ") + std::string(row_status_name(s));
  }
  out += "status is one of " + statuses +
         ".\nA period without a strength keeps its row, with empty numbers (null in JSON).\n";
  return out;
}

}  // namespace torvek::cli
