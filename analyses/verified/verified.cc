#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "driver/prepare_record.hpp"
#include "torvek/parameters.hpp"
#include "torvek/verified.hpp"
#include "analyses/verified/period_chunks.hpp"

namespace torvek {
namespace {

void require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

}  // namespace

std::string_view verified_status_name(VerifiedStatus status) {
  switch (status) {
    case VerifiedStatus::found:
      return "found";
    case VerifiedStatus::not_reachable:
      return "not_reachable";
    case VerifiedStatus::unresolved:
      return "unresolved";
    case VerifiedStatus::above_fe:
      return "above_fe";
    case VerifiedStatus::invalid_record:
      return "invalid_record";
  }
  return "unknown";
}

std::vector<VerifiedSpectrum> compute_verified_spectra(
    std::span<const double> time, std::span<const double> accel, std::int32_t nsub,
    std::span<const double> damping_ratios, std::span<const double> ductilities,
    std::span<const double> periods, const VerifiedOptions& options) {
  // The same rule, in the same words, as the front ends refuse a tolerance with.
  const std::string tolerance_problem = parameters::check_tolerance(options.tolerance);
  require(tolerance_problem.empty(), "tolerance: " + tolerance_problem);
  require(
      options.grid_ratio > 0 && options.grid_ratio < 1,
      "the grid ratio must lie between 0 and 1 (got " + std::to_string(options.grid_ratio) + ")");
  require(options.lowest_ratio > 0 && options.lowest_ratio <= 1,
          "the lowest strength ratio must lie in (0, 1] (got " +
              std::to_string(options.lowest_ratio) + ")");
  require(
      options.resolution > 0 && options.resolution < 1,
      "the resolution must lie between 0 and 1 (got " + std::to_string(options.resolution) + ")");
  for (const double damping_ratio : damping_ratios)
    require(std::isfinite(damping_ratio) && damping_ratio >= 0,
            "the damping ratio must be finite and not negative (got " +
                std::to_string(damping_ratio) + ")");
  check_spring(options.spring);
  require(!ductilities.empty(), "no target ductility given");
  for (const double mu : ductilities)
    require(mu > 0 && std::isfinite(mu),
            "a target ductility must be positive and finite (got " + std::to_string(mu) + ")");
  std::vector<std::vector<OscillatorProperties>> oscillators(damping_ratios.size());
  for (std::size_t d = 0; d < damping_ratios.size(); ++d) {
    oscillators[d].reserve(periods.size());
    for (const double t : periods)
      oscillators[d].push_back(oscillator_at_period(t, damping_ratios[d]));
  }

  const PreparedRecord record = prepare_caller_record(time, accel, nsub);
  std::vector<VerifiedSpectrum> out =
      search_in_period_chunks(record, oscillators, ductilities, options);
  for (VerifiedSpectrum& s : out) s.prepared_points = record.rec_npts;
  return out;
}

VerifiedSpectrum compute_verified_spectrum(std::span<const double> time,
                                           std::span<const double> accel, std::int32_t nsub,
                                           double damping_ratio,
                                           std::span<const double> ductilities,
                                           std::span<const double> periods,
                                           const VerifiedOptions& options) {
  const double damping[] = {damping_ratio};
  return std::move(
      compute_verified_spectra(time, accel, nsub, damping, ductilities, periods, options).front());
}

}  // namespace torvek
