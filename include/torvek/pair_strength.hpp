// The inelastic counterpart of the geometric-mean spectrum of two horizontal components: each
// component's strength is searched on its own (a yielding oscillator's response to a rotated
// record is not the rotated response, so there is no RotD of strengths from two runs), and their
// geometric mean is formed period by period.
//
// The mean is formed only where both strengths are found (their integrated demands inside the
// band): a mean of one found strength and a missing or off-target one would look like a pair's
// value and be one component's. Elsewhere it is absent, and its status says which component has
// no found strength.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

namespace torvek {

enum class PairMeanStatus {
  found,          // both components' strengths found: the mean is sqrt(s1 s2)
  h1_not_found,   // H1 has no found strength at the period, H2 has one
  h2_not_found,   // H2 has no found strength at the period, H1 has one
  neither_found,  // neither has
};
std::string_view pair_mean_status_name(PairMeanStatus status);
inline constexpr std::array<PairMeanStatus, 4> kPairMeanStatuses = {
    PairMeanStatus::found, PairMeanStatus::h1_not_found, PairMeanStatus::h2_not_found,
    PairMeanStatus::neither_found};

struct PairMean {
  double value = NAN;  // sqrt(s1 s2) where both are found, NaN otherwise
  PairMeanStatus status = PairMeanStatus::neither_found;
};

// The mean of one period's two strengths (in one unit), each with whether it was found.
PairMean pair_strength_mean(double s1, bool found1, double s2, bool found2);

// The same, period by period over two components' spectra of one grid. Throws
// std::invalid_argument when the four arrays differ in length.
std::vector<PairMean> pair_strength_means(std::span<const double> s1, std::span<const bool> found1,
                                          std::span<const double> s2, std::span<const bool> found2);

}  // namespace torvek
