/*
 * Combines the strengths of two components into geometric means, period by period, and records
 * which component lacked a value. The list version checks the lengths and passes each index to the
 * single-pair version, so the rule for missing values is kept in one place.
 */
#include "torvek/pair_strength.hpp"

#include <stdexcept>

namespace torvek {

std::string_view pair_mean_status_name(PairMeanStatus status) {
  switch (status) {
    case PairMeanStatus::found:
      return "found";
    case PairMeanStatus::h1_not_found:
      return "h1_not_found";
    case PairMeanStatus::h2_not_found:
      return "h2_not_found";
    case PairMeanStatus::neither_found:
      return "neither_found";
  }
  return "neither_found";
}

PairMean pair_strength_mean(double s1, bool found1, double s2, bool found2) {
  // Strengths of 4 and 9 give 6.
  if (found1 && found2) return {std::sqrt(s1 * s2), PairMeanStatus::found};
  // The status names the component that is missing, not the one found, and NaN keeps the gap out
  // of later arithmetic.
  if (found1) return {NAN, PairMeanStatus::h2_not_found};
  if (found2) return {NAN, PairMeanStatus::h1_not_found};
  return {NAN, PairMeanStatus::neither_found};
}

std::vector<PairMean> pair_strength_means(std::span<const double> s1, std::span<const bool> found1,
                                          std::span<const double> s2,
                                          std::span<const bool> found2) {
  // All four spans are read with one index below, so their lengths must match first.
  if (found1.size() != s1.size() || s2.size() != s1.size() || found2.size() != s1.size()) {
    throw std::invalid_argument("the two components' spectra must have the same periods");
  }
  std::vector<PairMean> out;
  out.reserve(s1.size());
  for (std::size_t i = 0; i < s1.size(); ++i)
    out.push_back(pair_strength_mean(s1[i], found1[i], s2[i], found2[i]));
  return out;
}

}  // namespace torvek
