/*
 * Finds elastic peaks, elastic strengths and ductility demands by handing oscillators to a
 * TrialBatch as one list of requests and reading the answers back by position. The functions that
 * take time and accel prepare the record, make a batch on it and pass that down to the ones that
 * work on a batch. An elastic history is simply a trial at infinite strength, so elastic and
 * inelastic results come from the same integrator. In each of these functions the record is
 * declared before the batch and so outlives it.
 */
#include "torvek/elastic_strength.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "analyses/elastic_on_record.hpp"
#include "analyses/trial_batch.hpp"

namespace torvek {

// Requests, answers and both result vectors share the order of the oscillators, which callers
// depend on to match strengths to periods.
ElasticOnRecord elastic_on_record(std::span<const OscillatorProperties> oscillators,
                                  TrialBatch& batch) {
  std::vector<TrialRequest> requests;
  requests.reserve(oscillators.size());
  // An infinite strength keeps the spring elastic for the whole record: its range [-inf, inf] holds
  // every displacement, so the integrator runs its linear branch and nothing else.
  for (const OscillatorProperties& o : oscillators)
    requests.push_back({o.omega_squared, o.damping_coefficient,
                        std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity()});
  // Sized to the requests before the run, since answer i belongs to request i.
  std::vector<TrialAnswer> answers(requests.size());
  batch.run(requests, answers);
  ElasticOnRecord out;
  out.peaks.resize(oscillators.size());
  out.strengths.resize(oscillators.size());
  for (std::size_t i = 0; i < oscillators.size(); ++i) {
    out.peaks[i] = answers[i].peak;
    // Per unit mass the stiffness is omega squared: 100 with a peak of 0.04 gives Fe = 4.
    out.strengths[i] = oscillators[i].omega_squared * answers[i].peak;
  }
  return out;
}

std::vector<double> elastic_strengths(std::span<const OscillatorProperties> oscillators,
                                      TrialBatch& batch) {
  return elastic_on_record(oscillators, batch).strengths;
}

// Prepares the record and makes a batch on each call; a caller with several strengths to try on
// one record saves that by using the overload that takes a batch.
std::vector<double> elastic_strengths(std::span<const double> time, std::span<const double> accel,
                                      std::int32_t nsub,
                                      std::span<const OscillatorProperties> oscillators,
                                      const EngineOptions& options) {
  const PreparedRecord record = prepare_caller_record(time, accel, nsub);
  const auto batch = make_trial_batch(record, options);
  return elastic_strengths(oscillators, *batch);
}

// Builds the oscillators first, so a period that is not positive and finite throws before the
// record is prepared.
std::vector<double> elastic_strengths(std::span<const double> time, std::span<const double> accel,
                                      std::int32_t nsub, double damping_ratio,
                                      std::span<const double> periods,
                                      const EngineOptions& options) {
  std::vector<OscillatorProperties> oscillators;
  oscillators.reserve(periods.size());
  for (const double t : periods) oscillators.push_back(oscillator_at_period(t, damping_ratio));
  return elastic_strengths(time, accel, nsub, oscillators, options);
}

namespace {

// Later code reads strengths[i] for every oscillator, so a shorter list would be read past its
// end.
void require_one_strength_each(std::span<const OscillatorProperties> oscillators,
                               std::span<const double> strengths) {
  if (oscillators.size() != strengths.size()) {
    throw std::invalid_argument("one strength per oscillator is needed (" +
                                std::to_string(oscillators.size()) + " oscillators, " +
                                std::to_string(strengths.size()) + " strengths)");
  }
}

// The demand at strengths[i] on oscillators[i], integrated over the whole record, for every i that
// `wanted` accepts; `demands` keeps its value elsewhere.
template <class Wanted>
void demands_on(TrialBatch& batch, std::span<const OscillatorProperties> oscillators,
                std::span<const double> strengths, Wanted wanted, std::vector<double>& demands) {
  std::vector<TrialRequest> requests;
  // Remembers which oscillator each request came from. For strengths 2, NaN, 3 with NaN refused,
  // the requests hold 2 and 3, `at` holds 0 and 2, and demands[1] is not touched.
  std::vector<std::size_t> at;
  requests.reserve(oscillators.size());
  for (std::size_t i = 0; i < oscillators.size(); ++i) {
    if (!wanted(strengths[i])) continue;
    requests.push_back({oscillators[i].omega_squared, oscillators[i].damping_coefficient,
                        strengths[i], std::numeric_limits<double>::infinity()});
    at.push_back(i);
  }
  std::vector<TrialAnswer> answers(requests.size());
  batch.run(requests, answers);
  // A trial that did not complete has no finite demand to report and is given as infinity, so it
  // compares above every finite ductility.
  for (std::size_t n = 0; n < at.size(); ++n)
    demands[at[n]] = answers[n].complete ? trial_demand(requests[n], answers[n])
                                         : std::numeric_limits<double>::infinity();
}

}  // namespace

std::vector<double> ductility_demands(std::span<const double> time, std::span<const double> accel,
                                      std::int32_t nsub,
                                      std::span<const OscillatorProperties> oscillators,
                                      std::span<const double> strengths,
                                      const EngineOptions& options) {
  // Checked first, so mismatched lists are refused before the record is prepared.
  require_one_strength_each(oscillators, strengths);
  const PreparedRecord record = prepare_caller_record(time, accel, nsub);
  const auto batch = make_trial_batch(record, options);
  // The initial zeros never reach the caller, because the filter accepts every strength and each
  // entry is overwritten.
  std::vector<double> demands(oscillators.size());
  demands_on(
      *batch, oscillators, strengths, [](double) { return true; }, demands);
  return demands;
}

// One prepared record and one batch serve both the elastic strengths and the achieved demands, so
// the two are found on the same points.
StrengthChecks strength_checks(std::span<const double> time, std::span<const double> accel,
                               std::int32_t nsub, std::span<const OscillatorProperties> oscillators,
                               std::span<const double> strengths, const EngineOptions& options) {
  require_one_strength_each(oscillators, strengths);
  const PreparedRecord record = prepare_caller_record(time, accel, nsub);
  const auto batch = make_trial_batch(record, options);
  StrengthChecks out;
  out.elastic = elastic_strengths(oscillators, *batch);
  // NaN is what remains for an oscillator whose strength is NaN: the filter leaves it out of the
  // batch, while its elastic strength is still given.
  out.achieved.assign(oscillators.size(), std::numeric_limits<double>::quiet_NaN());
  demands_on(
      *batch, oscillators, strengths, [](double s) { return !std::isnan(s); }, out.achieved);
  return out;
}

}  // namespace torvek
