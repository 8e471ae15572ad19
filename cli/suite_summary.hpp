// Statistics of a suite of records: for every damping, ductility and period, how the records'
// strengths, strength coefficients, reduction factors, displacements, displacement ratios and
// pseudo-accelerations are spread (torvek/suite_statistics.hpp names the quantities and the
// statistics). Periods without a found strength have no value and are left out; `count` says how
// many records have one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result_table.hpp"
#include "torvek/suite_statistics.hpp"

namespace torvek::cli {

struct SummaryRow {
  double damping = 0;
  double ductility = 0;
  double period = 0;
  std::size_t records = 0;  // records computed for this damping and ductility
  // In the order of strength_summary_quantities(): strength, cy, R, dy, du, C, psa, sd.
  std::vector<Statistics> quantities;
};

struct SummaryTable {
  std::vector<SummaryRow> rows;  // damping and ductility in the order given, periods ascending
  // Strengths are only comparable in one unit: the strength columns are left out when the records
  // are in different units (Cy and R do not depend on it).
  bool has_strength = true;
  std::string unit;
  bool has_reduction = false;
};

SummaryTable summarize(const SpectrumTable& table);

std::vector<std::string> summary_columns(const SummaryTable& summary);
// They return false when a write failed (the caller reports errno).
bool write_summary_csv(const SummaryTable& summary, std::FILE* out);
bool write_summary_json(const SummaryTable& summary, const SpectrumTable& table,
                        std::string_view version, std::FILE* out);

}  // namespace torvek::cli
