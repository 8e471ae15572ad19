/*
 * Checks the caller's arguments, prepares the record and hands one oscillator per period to the
 * strength search, which asks a trial batch for the demand at each strength it tries. The spring
 * decides which batch answers. Bad options or targets throw std::invalid_argument before the
 * record is prepared, so no integration is spent on them.
 */
#include <cmath>
#include <stdexcept>
#include <string>

#include "driver/prepare_record.hpp"
#include "torvek/parameters.hpp"
#include "torvek/verified.hpp"
#include "analyses/verified/hysteretic_trial_batch.hpp"
#include "analyses/verified/verified_search.hpp"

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
  // Reached only when the value matches none of the cases above, such as an integer cast to the
  // enum.
  return "unknown";
}

VerifiedSpectrum compute_verified_spectrum(std::span<const double> time,
                                           std::span<const double> accel, std::int32_t nsub,
                                           double damping_ratio,
                                           std::span<const double> ductilities,
                                           std::span<const double> periods,
                                           const VerifiedOptions& options) {
  // The same rule, in the same words, as the front ends refuse a tolerance with.
  const std::string tolerance_problem = parameters::check_tolerance(options.tolerance);
  require(tolerance_problem.empty(), "tolerance: " + tolerance_problem);
  // Scan strengths shrink by this factor: 0.8 gives 0.8, 0.64, 0.512 of Fe. At 1 the scan would
  // never descend. NaN fails both comparisons and is refused too.
  require(
      options.grid_ratio > 0 && options.grid_ratio < 1,
      "the grid ratio must lie between 0 and 1 (got " + std::to_string(options.grid_ratio) + ")");
  require(options.lowest_ratio > 0 && options.lowest_ratio <= 1,
          "the lowest strength ratio must lie in (0, 1] (got " +
              std::to_string(options.lowest_ratio) + ")");
  // Zero is allowed: an undamped oscillator is a valid request.
  require(std::isfinite(damping_ratio) && damping_ratio >= 0,
          "the damping ratio must be finite and not negative (got " +
              std::to_string(damping_ratio) + ")");
  check_spring(options.spring);
  require(!ductilities.empty(), "no target ductility given");
  for (const double mu : ductilities)
    require(mu > 0 && std::isfinite(mu),
            "a target ductility must be positive and finite (got " + std::to_string(mu) + ")");
  std::vector<OscillatorProperties> oscillators;
  oscillators.reserve(periods.size());
  for (const double t : periods) oscillators.push_back(oscillator_at_period(t, damping_ratio));

  const PreparedRecord record = prepare_caller_record(time, accel, nsub);
  const auto epp_batch = make_trial_batch(record, options.engine);
  // Null means the epp batch serves the search itself. That needs a law with lane kernels and no
  // P-delta; a nonzero pdelta takes the hysteretic batch even for such a law. The hysteretic batch
  // receives epp_batch by reference, so epp_batch is declared first and destroyed last.
  const auto batch =
      spring_law(options.spring.model).lane_kernels && options.spring.pdelta == 0.0
          ? nullptr
          : make_hysteretic_trial_batch(record, options.spring, options.threads, *epp_batch);
  TrialBatch& trials = batch ? *batch : *epp_batch;
  VerifiedSpectrum out = run_verified_search(oscillators, ductilities, options, trials);
  out.prepared_points = record.rec_npts;
  // Read after the search, from the batch that answered it, so the figures cover its trials.
  out.stats = trials.stats();
  return out;
}

}  // namespace torvek
