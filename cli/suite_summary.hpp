// Statistics of a suite of records: for every damping, ductility and period, how the records'
// strengths, strength coefficients and reduction factors are spread.
//
// The statistics are the ones ground-motion studies report: the mean, the median, the geometric
// mean exp(mean ln x), the logarithmic standard deviation (the sample standard deviation of ln x,
// n - 1 in the denominator, the dispersion "beta") and the 16th and 84th percentiles (linear
// interpolation between order statistics, the common definition also used by numpy and R's
// default). Abandoned periods have no value and are left out; `count` says how many records have
// one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result_table.hpp"

namespace torvek::cli {

struct Statistics {
  std::size_t count = 0;  // values the statistics are taken over
  // NaN where they cannot be formed: no value at all; a geometric mean or log standard deviation
  // of values that are not all above zero; a log standard deviation of a single value.
  double mean, median, geometric_mean, log_std, p16, p84;
};

Statistics describe_values(std::vector<double> values);

struct SummaryRow {
  double damping = 0;
  double ductility = 0;
  double period = 0;
  std::size_t records = 0;  // records computed for this damping and ductility
  Statistics strength, cy, reduction;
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
