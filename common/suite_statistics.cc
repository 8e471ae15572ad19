/*
 * Reduces a sample of results to summary statistics and supplies the names and descriptions that
 * label summaries. describe_values filters and sorts its own copy of the sample, then reads the
 * quantiles from it; statistic_values flattens the result in the order of statistic_names, so the
 * two can be walked by one index. The quantity tables are constant and handed out as spans over
 * static storage, while derived_quantities works on one result at a time.
 */
#include "torvek/suite_statistics.hpp"
#include "torvek/portable_math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvek {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The p-quantile of sorted values, interpolating linearly between the order statistics at
// positions floor(h) and floor(h) + 1, h = (n - 1) p.
double quantile(const std::vector<double>& sorted, double p) {
  // The sample must not be empty, since size() - 1 would wrap around. For five values and p =
  // 0.16, h = 0.64, so the result lies 64% of the way from the first value to the second.
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  // A single value, or p = 1, has no upper neighbour to interpolate towards.
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

// The order must match the list statistic_values returns.
constexpr std::string_view kStatisticNames[] = {"mean", "median", "gmean", "logstd", "p16", "p84"};

constexpr SummaryQuantity kStrengthQuantities[] = {
    {"strength", "the yield strength per unit mass Fy/m, in g", false},
    {"cy", "the strength coefficient Cy = Fy / (m g)", false},
    {"R", "the strength reduction factor R = Fe / Fy", true},
    {"dy", "the yield displacement Fy / omega^2, in m", false},
    {"du", "the inelastic displacement mu dy, in m", false},
    {"C", "the inelastic displacement ratio C_mu = du / Sd", true},
    {"psa", "the pseudo-acceleration of the peak displacement omega^2 du = mu Cy, in g", false},
    {"sd", "the elastic spectral displacement Sd = Fe / omega^2 = R dy, in m", true},
};

constexpr SummaryQuantity kElasticQuantities[] = {
    {"sd", "the peak relative displacement, in m", false},
    {"psv", "the pseudo-velocity omega sd, in m/s", false},
    {"psa", "the pseudo-acceleration omega^2 sd, in g", false},
    {"sa", "the peak absolute acceleration, in g", false},
    {"sv", "the peak relative velocity, in m/s", false},
};

constexpr SummaryQuantity kDuctilityQuantities[] = {
    {"ductility", "the ductility demand peak |u| / dy", false},
    {"cy", "the strength coefficient Cy = Fy / (m g)", false},
    {"R", "the strength reduction factor R = Fe / Fy", false},
    {"dy", "the yield displacement Fy / omega^2, in m", false},
    {"du", "the peak displacement, in m", false},
    {"C", "the inelastic displacement ratio, peak inelastic over peak elastic displacement", false},
};

}  // namespace

Statistics describe_values(std::vector<double> values) {
  // NaN has no place in an ordering, so it must go before std::sort; count then covers only the
  // values kept.
  std::erase_if(values, [](double v) { return std::isnan(v); });
  Statistics s{0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / n;
  s.median = quantile(values, 0.5);
  s.p16 = quantile(values, 0.16);
  s.p84 = quantile(values, 0.84);
  // After the sort the front is the smallest value, so this one test shows that every logarithm is
  // finite or +infinity. Otherwise geometric_mean and log_std stay NaN.
  if (values.front() > 0) {
    double log_sum = 0;
    for (double v : values) log_sum += torvek::math::log(v);
    const double log_mean = log_sum / n;
    s.geometric_mean = torvek::math::exp(log_mean);
    if (values.size() > 1) {
      double squares = 0;
      for (double v : values) squares += (torvek::math::log(v) - log_mean) * (torvek::math::log(v) - log_mean);
      // The sample deviation divides by n - 1, hence the need for two values.
      s.log_std = std::sqrt(squares / (n - 1));
    }
  }
  return s;
}

std::span<const std::string_view> statistic_names() { return kStatisticNames; }

std::array<double, 6> statistic_values(const Statistics& s) {
  return {s.mean, s.median, s.geometric_mean, s.log_std, s.p16, s.p84};
}

std::span<const SummaryQuantity> strength_summary_quantities() { return kStrengthQuantities; }

std::span<const SummaryQuantity> elastic_summary_quantities() { return kElasticQuantities; }

std::span<const SummaryQuantity> ductility_summary_quantities() { return kDuctilityQuantities; }

DerivedQuantities derived_quantities(double cy, double dy, double du, double reduction,
                                     double ductility) {
  DerivedQuantities out;
  // sd comes first because c divides by it: dy = 0.01, reduction = 4 and du = 0.05 give sd = 0.04
  // and c = 1.25.
  out.sd = reduction * dy;
  out.c = du / out.sd;
  out.psa = ductility * cy;
  return out;
}

}  // namespace torvek
