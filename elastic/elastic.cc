// The public elastic-spectrum entry points: checks, then one oscillator per period.
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "elastic/elastic_response.hpp"
#include "torvek/elastic.hpp"
#include "torvek/periods.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

// Establishes what step_through_record requires of a record. Sample numbers in the messages count
// from 0.
void check_record(std::span<const double> time, std::span<const double> accel) {
  if (time.size() != accel.size()) {
    throw std::invalid_argument("time and accel differ in length (" + std::to_string(time.size()) +
                                " and " + std::to_string(accel.size()) + ")");
  }
  if (accel.empty()) throw std::invalid_argument("the record has no sample");
  for (std::size_t i = 0; i < accel.size(); ++i) {
    if (!std::isfinite(time[i]))
      throw std::invalid_argument("time of sample " + std::to_string(i) + " is not finite");
    if (!std::isfinite(accel[i])) {
      throw std::invalid_argument("acceleration of sample " + std::to_string(i) + " is not finite");
    }
    // Equal times are refused too: they would give a step of length 0, and {0, 0.01, 0.01} fails
    // at sample 2.
    if (i > 0 && !(time[i] > time[i - 1])) {
      throw std::invalid_argument("times must increase: sample " + std::to_string(i) +
                                  " is not after sample " + std::to_string(i - 1));
    }
  }
}

}  // namespace

ElasticSpectrum compute_elastic_spectrum(std::span<const double> time,
                                         std::span<const double> accel, double damping_ratio,
                                         std::span<const double> periods,
                                         const ElasticOptions& options) {
  check_record(time, accel);
  // The negated form also rejects NaN. At a ratio of 1 the damped frequency omega * sqrt(1 - xi *
  // xi) would be 0, and the step matrices divide by it.
  if (!(damping_ratio >= 0 && damping_ratio < 1)) {
    throw std::invalid_argument("the damping ratio must be from 0 up to, not including, 1");
  }
  if (options.points_per_interval < 1) {
    throw std::invalid_argument("points_per_interval must be at least 1 (1: peaks at the samples)");
  }
  ElasticSpectrum out;
  out.damping_ratio = damping_ratio;
  out.period = period_list(periods);  // throws PeriodGridError (an invalid_argument) on a bad grid
  const std::size_t n = out.period.size();
  // All arrays get their full length before the parallel loop, which assigns by index and must not
  // cause a reallocation.
  out.sd.resize(n);
  out.psv.resize(n);
  out.psa.resize(n);
  out.sa.resize(n);
  out.sv.resize(n);
  // Periods are independent, and each writes only its own entries.
  parallel_for(n, options.threads, [&](std::size_t i) {
    const double omega = 2.0 * std::numbers::pi / out.period[i];
    const elastic::ElasticPeaks p =
        elastic::elastic_peaks(time, accel, omega, damping_ratio, options.points_per_interval);
    out.sd[i] = p.displacement;
    // The pseudo values are the peak displacement scaled by omega and omega squared, whereas sa
    // and sv are peaks of the response itself. Without damping sa equals psa; with damping the
    // damping force separates them.
    out.psv[i] = omega * p.displacement;
    out.psa[i] = omega * omega * p.displacement;
    out.sa[i] = p.absolute_acceleration;
    out.sv[i] = p.velocity;
  });
  return out;
}

ElasticSpectrum compute_elastic_spectrum(std::span<const double> time,
                                         std::span<const double> accel, double damping_ratio) {
  // Held in a local because the call below receives only a view of it.
  const std::vector<double> periods = routine_periods();
  return compute_elastic_spectrum(time, accel, damping_ratio, periods);
}

}  // namespace torvek
