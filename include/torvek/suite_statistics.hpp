// Statistics of a suite of records, written once for every front end: the command line's
// --summary tables and the Python package's torvek.summarize name their columns from here
// (QUANTITY_STATISTIC, e.g. cy_p84) and take the numbers from describe_values.
//
// The statistics are the ones ground-motion studies report: the mean, the median, the geometric
// mean exp(mean ln x), the logarithmic standard deviation (the sample standard deviation of ln x,
// n - 1 in the denominator, the dispersion "beta") and the 16th and 84th percentiles (linear
// interpolation between order statistics, the common definition numpy and R use by default).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace torvek {

struct Statistics {
  std::size_t count = 0;  // values the statistics are taken over (NaN is no value)
  // NaN where they cannot be formed: no value at all; a geometric mean or log standard deviation
  // of values that are not all above zero; a log standard deviation of a single value.
  double mean, median, geometric_mean, log_std, p16, p84;
};

// The statistics of the values, in any order; NaN values are left out.
Statistics describe_values(std::vector<double> values);

// The statistics' names, the suffixes of the summary columns, in column order: mean, median,
// gmean, logstd, p16, p84; statistic_values gives the numbers in the same order.
std::span<const std::string_view> statistic_names();
std::array<double, 6> statistic_values(const Statistics& s);

// A quantity of the strength spectrum's table that its summary describes.
struct SummaryQuantity {
  std::string_view name;         // the column prefix: strength, cy, R, dy, du, C, psa, sd
  std::string_view description;  // one line, for documents and help
  bool needs_reduction;          // only where the table has reduction factors (Fe)
};
// In column order: strength, cy, R, dy, du, C (= du / Sd), psa, sd.
std::span<const SummaryQuantity> strength_summary_quantities();

// The quantities an elastic spectrum's summary describes, in column order: sd, psv, psa, sa, sv
// (in m, m/s and g, whatever the records' units; needs_reduction is false for all).
std::span<const SummaryQuantity> elastic_summary_quantities();

// The quantities a constant-strength spectrum's summary describes, in column order: ductility, cy,
// R, dy, du (the peak displacement), C (in m where a length; needs_reduction is false for all).
std::span<const SummaryQuantity> ductility_summary_quantities();

// The quantities a strength row gives beside its own columns, from them: the elastic spectral
// displacement Sd = R dy (Fe / omega^2), the inelastic displacement ratio C = du / Sd and the
// pseudo-acceleration of the peak displacement psa = ductility cy (omega^2 du, in g).
struct DerivedQuantities {
  double sd = 0;
  double c = 0;
  double psa = 0;
};
DerivedQuantities derived_quantities(double cy, double dy, double du, double reduction,
                                     double ductility);

}  // namespace torvek
