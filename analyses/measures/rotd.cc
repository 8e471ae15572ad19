// RotD50 and RotD100 from the two components' response histories, rotated exactly.
#include "torvek/rotd.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "elastic/elastic_response.hpp"
#include "torvek/elastic.hpp"
#include "torvek/periods.hpp"
#include "torvek/portable_math.hpp"

namespace torvek {

// Lists the angles from 0 up to but not including 180 degrees: a step of 30 gives six, 0 to 150,
// and a step of 90 gives 0 and 90. An accepted step always yields at least the angle 0, so the
// list is never empty.
std::vector<double> rotation_angles(double step) {
  if (!(step > 0 && step <= 90)) {
    throw std::invalid_argument("the angle step must be above 0 and at most 90 degrees");
  }
  std::vector<double> angles;
  // By index, so that the grid does not drift; 180 itself is the same direction as 0.
  for (std::size_t k = 0;; ++k) {
    const double theta = static_cast<double>(k) * step;
    // The margin drops a last angle that should be 180 but rounds to just below it, which would
    // count direction 0 twice.
    if (theta >= 180 * (1 - 1e-12)) break;
    angles.push_back(theta);
  }
  return angles;
}

// Returns an empty string when the two time series agree, otherwise a message on the first
// mismatch, leaving the caller to decide how to report it.
std::string pair_problem(std::span<const double> t1, std::span<const double> t2) {
  if (t1.size() != t2.size()) {
    return "the two components differ in length (" + std::to_string(t1.size()) + " and " +
           std::to_string(t2.size()) + " samples); give components of one recording, cut alike";
  }
  // The tolerance is a millionth of the first interval. A single sample has no interval, so its
  // two times must then be equal.
  const double h = t1.size() > 1 ? std::abs(t1[1] - t1[0]) : 0.0;
  for (std::size_t i = 0; i < t1.size(); ++i) {
    if (!(std::abs(t1[i] - t2[i]) <= 1e-6 * h)) {
      return "the two components are not sampled at the same times: sample " + std::to_string(i) +
             " is at " + std::to_string(t1[i]) + " s and " + std::to_string(t2[i]) + " s";
    }
  }
  return {};
}

// The response of a linear oscillator to a rotated motion is the same rotation of its two
// responses, so no new solution is needed for each angle. For one sample with u1 = 3 and u2 = 4
// the peak is 3 at 0 degrees, 4 at 90 and 5 near 53. The absolute value covers the opposite
// directions, which is why half a turn is enough.
std::vector<double> rotated_peaks(std::span<const double> u1, std::span<const double> u2,
                                  std::span<const double> angles) {
  if (u1.size() != u2.size()) throw std::invalid_argument("the histories differ in length");
  std::vector<double> peaks(angles.size(), 0.0);
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const double theta = angles[k] * std::numbers::pi / 180.0;
    const double c = torvek::math::cos(theta), s = torvek::math::sin(theta);
    double peak = 0;
    for (std::size_t i = 0; i < u1.size(); ++i)
      peak = std::max(peak, std::abs(c * u1[i] + s * u2[i]));
    peaks[k] = peak;
  }
  return peaks;
}

RotatedSpectrum compute_rotated_spectrum(std::span<const double> time, std::span<const double> h1,
                                         std::span<const double> h2, double damping_ratio,
                                         std::span<const double> periods, double angle_step) {
  if (h1.size() != h2.size()) {
    throw std::invalid_argument("the two components differ in length (" +
                                std::to_string(h1.size()) + " and " + std::to_string(h2.size()) +
                                " samples)");
  }
  // The elastic spectrum's checks of the record, the damping and the grid, on each component.
  const std::vector<double> one_period{periods.empty() ? 1.0 : periods.front()};
  // The returned spectra are dropped; the calls matter for the exceptions they may throw, and a
  // single period keeps them cheap. An empty period span has no front to read, hence the 1.0.
  compute_elastic_spectrum(time, h1, damping_ratio, one_period);
  compute_elastic_spectrum(time, h2, damping_ratio, one_period);
  RotatedSpectrum out;
  out.damping_ratio = damping_ratio;
  out.angle_step = angle_step;
  out.period = period_list(periods);
  const std::vector<double> angles = rotation_angles(angle_step);
  const std::size_t n = out.period.size();
  for (auto* column : {&out.psa_h1, &out.psa_h2, &out.geometric_mean, &out.rotd50, &out.rotd100,
                       &out.rotd100_angle}) {
    column->resize(n);
  }
  std::vector<double> u1(h1.size()), u2(h2.size());
  for (std::size_t p = 0; p < n; ++p) {
    const double omega = 2.0 * std::numbers::pi / out.period[p];
    // Each component is solved once per period, and all the angles then reuse these two histories.
    const auto r1 = elastic::elastic_history(time, h1, omega, damping_ratio);
    const auto r2 = elastic::elastic_history(time, h2, omega, damping_ratio);
    double peak1 = 0, peak2 = 0;
    for (std::size_t i = 0; i < u1.size(); ++i) {
      u1[i] = r1[i].displacement;
      u2[i] = r2[i].displacement;
      peak1 = std::max(peak1, std::abs(u1[i]));
      peak2 = std::max(peak2, std::abs(u2[i]));
    }
    // Multiplying a peak displacement by omega squared gives pseudo-acceleration. The factor is
    // the same at every angle, so taking the maximum and the median before applying it changes
    // nothing.
    const double k = omega * omega;
    out.psa_h1[p] = k * peak1;
    out.psa_h2[p] = k * peak2;
    out.geometric_mean[p] = std::sqrt(out.psa_h1[p] * out.psa_h2[p]);
    const std::vector<double> peaks = rotated_peaks(u1, u2, angles);
    // When several angles share the largest peak, the first and so the smallest is reported.
    const auto top = std::max_element(peaks.begin(), peaks.end());
    out.rotd100[p] = k * *top;
    out.rotd100_angle[p] = angles[static_cast<std::size_t>(top - peaks.begin())];
    // Sorting breaks the link between a peak and its angle, so it is done on a copy.
    std::vector<double> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size();
    // An even count takes the mean of the middle two: a step of 1 degree gives 180 peaks and uses
    // sorted[89] and sorted[90]. A step of 60 gives three and uses sorted[1].
    const double median = m % 2 == 1 ? sorted[m / 2] : 0.5 * (sorted[m / 2 - 1] + sorted[m / 2]);
    out.rotd50[p] = k * median;
  }
  return out;
}

}  // namespace torvek
