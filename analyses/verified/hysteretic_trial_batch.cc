/*
 * Integrates trial requests under a hysteretic spring law, one scalar integration per request. A
 * run first has the elastic batch answer the infinite strengths, then spreads the remaining
 * indices over threads, each integration writing its answer and step count to its own slot.
 * Statistics are summed afterwards on the calling thread, so the parallel part needs no lock.
 */
#include "analyses/verified/hysteretic_trial_batch.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analyses/hysteresis/hysteretic_newmark.hpp"
#include "analyses/hysteresis/spring_model.hpp"
#include "driver/reference_evaluator.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

// Requests below this count run on the calling thread: starting threads would cost more.
constexpr std::size_t kRequestsPerThread = 4;

class HystereticTrialBatch final : public TrialBatch {
 public:
  // With no shared table given, the batch builds and owns one; either way steps_ refers to the
  // table in use.
  HystereticTrialBatch(const PreparedRecord& record, const SpringParameters& spring, unsigned jobs,
                       TrialBatch& elastic, const RecordCoefficients* shared_steps)
      : record_(record),
        spring_(spring),
        jobs_(resolve_jobs(jobs)),
        elastic_(elastic),
        own_steps_(shared_steps != nullptr ? nullptr
                                           : std::make_unique<RecordCoefficients>(
                                                 record.time(), record.accel(), record.rec_npts)),
        steps_(shared_steps != nullptr ? *shared_steps : *own_steps_) {
    stats_.kernel = "scalar";
  }

  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    const std::vector<std::size_t> inelastic = answer_elastic_requests(requests, answers, elastic_);
    // Slots of elastic requests stay 0, as the elastic batch does not report their steps here; the
    // loop below counts the whole record for them instead.
    std::vector<std::int32_t> steps(requests.size(), 0);
    run_inelastic(requests, answers, steps, inelastic);
    // Elastic requests are included because the elastic batch's own statistics are not merged in;
    // a caller that reads only this batch's stats still sees every request.
    stats_.integrations_requested += requests.size();
    stats_.integrations_run += requests.size();
    const std::uint64_t whole = static_cast<std::uint64_t>(steps_.step_count());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const bool inelastic_request = !std::isinf(requests[i].strength);
      stats_.steps += inelastic_request ? static_cast<std::uint64_t>(steps[i]) : whole;
      if (!answers[i].complete) stats_.settled_early += 1;
    }
  }

 private:
  // Peak |u| over the record, stopped as the lane kernels stop a lane: once the demand so far,
  // fl(peak / (strength / stiffness)), is positive and at least the request's exit ratio (the
  // answer is then incomplete, its demand known to be at least that ratio, which is all the search
  // asks of it).
  TrialAnswer integrate(const TrialRequest& r, std::int32_t& steps) const {
    double peak = 0.0;
    bool complete = true;
    // with_spring passes the lambda a spring built for this request's stiffness and strength, so
    // no hysteretic state is shared between requests or threads.
    hysteresis::with_spring(spring_, r.stiffness, r.strength, [&](auto& spring) {
      hysteresis::integrate_hysteretic(steps_, record_.time(), record_.accel(), r.damping, spring,
                                       [&](const hysteresis::StepState& s, const auto&) {
                                         peak = std::max(peak, std::fabs(s.displacement));
                                         // Overwritten at each callback, so it ends as the index
                                         // of the last step reached.
                                         steps = s.index;
                                         const double demand =
                                             ductility_demand(peak, r.strength, r.stiffness);
                                         // At stiffness 100, strength 200 and exit ratio 2, the
                                         // run goes on while peak is below 4 and stops at the
                                         // first step that brings it to 4 or more. An exit ratio
                                         // of +inf is not reached by a finite demand.
                                         complete = !(demand > 0.0 && demand >= r.exit_ratio);
                                         return complete;
                                       });
    });
    return {peak, complete};
  }

  void run_inelastic(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers,
                     std::span<std::int32_t> steps, const std::vector<std::size_t>& which) const {
    // 3 requests give 0, raised to 1 thread; 10 give 2; 40 give 10, cut to 8 when jobs_ is 8.
    // clamp needs jobs_ to be at least 1.
    const unsigned threads =
        static_cast<unsigned>(std::clamp<std::size_t>(which.size() / kRequestsPerThread, 1, jobs_));
    parallel_for(which.size(), threads, [&](std::size_t n) {
      answers[which[n]] = integrate(requests[which[n]], steps[which[n]]);
    });
  }

  const PreparedRecord& record_;
  SpringParameters spring_;
  unsigned jobs_;  // threads at most
  TrialBatch& elastic_;
  // Must stay declared before steps_, whose initialiser may dereference it.
  std::unique_ptr<RecordCoefficients> own_steps_;  // none when the table is shared
  const RecordCoefficients& steps_;
};

}  // namespace

std::unique_ptr<TrialBatch> make_hysteretic_trial_batch(const PreparedRecord& record,
                                                        const SpringParameters& spring,
                                                        unsigned jobs, TrialBatch& elastic,
                                                        const RecordCoefficients* steps) {
  return std::make_unique<HystereticTrialBatch>(record, spring, jobs, elastic, steps);
}

}  // namespace torvek
