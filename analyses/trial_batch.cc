/*
 * Answers batches of trial integrations in one of two ways: each request alone through
 * NEWMARK_EPP, or all of them as jobs for LanePasses, whose outcomes are copied back in request
 * order. Both write answers[i] for requests[i], so answers must be at least as long as requests,
 * and both add to the base class's stats_, which accumulate over successive runs. The factories
 * choose by options.engine. answer_elastic_requests is the shared first step of batches with
 * another spring law, splitting off the requests whose strength is infinite.
 */
#include "analyses/trial_batch.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "driver/fast/lane_passes.hpp"
#include "driver/reference_evaluator.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"
#include "oscillator/oscillator_record.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek {
namespace {

class LiteralTrialBatch final : public TrialBatch {
 public:
  explicit LiteralTrialBatch(const PreparedRecord& record) : record_(record) {
    stats_.kernel = "scalar";
  }

  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    // A record of n points has n - 1 steps, so 1000 points count as 999. The guard keeps an empty
    // record from turning -1 into a huge unsigned count.
    const std::uint64_t steps =
        record_.rec_npts > 1 ? static_cast<std::uint64_t>(record_.rec_npts - 1) : 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      // Made afresh for each request, so nothing one integration leaves in the oscillator reaches
      // the next.
      OscillatorRecord oscillator;
      oscillator.k = requests[i].stiffness;
      double peak = 0.0;
      NEWMARK_EPP(record_.rec_npts, record_.time(), kNewmarkGamma, kNewmarkBeta, record_.accel(),
                  requests[i].damping, oscillator, peak, requests[i].strength);
      answers[i] = {peak, true};
    }
    stats_.integrations_requested += requests.size();
    stats_.integrations_run += requests.size();
    stats_.steps += steps * requests.size();
  }

 private:
  const PreparedRecord& record_;
};

// Every request from its strength's first yield on its oscillator's elastic trajectory, a strength
// that never yields (the infinite strengths of the elastic strengths among them) with no pass.
class LaneTrialBatch final : public TrialBatch {
 public:
  LaneTrialBatch(const RecordCoefficients& steps, std::string_view kernel)
      : kernel_(select_lane_kernel(kernel)), passes_(kernel_, steps) {
    stats_.kernel = kernel_.name;
  }
  LaneTrialBatch(const PreparedRecord& record, std::string_view kernel)
      : own_steps_(
            std::make_unique<RecordCoefficients>(record.time(), record.accel(), record.rec_npts)),
        kernel_(select_lane_kernel(kernel)),
        passes_(kernel_, *own_steps_) {
    stats_.kernel = kernel_.name;
  }

  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    // Both buffers are members so that their capacity carries over from call to call; as run also
    // updates stats_, one batch must not be run from two threads at once.
    jobs_.resize(requests.size());
    outcomes_.resize(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
      jobs_[i] = {requests[i].stiffness, requests[i].damping, requests[i].strength,
                  requests[i].exit_ratio};
    stats_.kernel_passes += static_cast<std::uint64_t>(passes_.run(jobs_, outcomes_));
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const LaneOutcome& o = outcomes_[i];
      answers[i] = {o.peak, o.complete};
      // Added before the test on pass, so steps skipped by a request that needed no pass are still
      // counted, although it does not count as an integration run.
      stats_.steps_skipped += static_cast<std::uint64_t>(o.skipped);
      if (o.pass < 0) continue;
      stats_.integrations_run += 1;
      stats_.steps += static_cast<std::uint64_t>(o.steps);
      if (!o.complete) stats_.settled_early += 1;
    }
    stats_.integrations_requested += requests.size();
  }
  bool shares_passes() const override { return true; }

 private:
  // Must stay declared before passes_, as must kernel_: members are initialised in declaration
  // order, and passes_ is built from both.
  std::unique_ptr<RecordCoefficients> own_steps_;  // none when the table is shared
  LaneKernel kernel_;
  LanePasses passes_;
  std::vector<LaneJob> jobs_;
  std::vector<LaneOutcome> outcomes_;
};

}  // namespace

std::unique_ptr<TrialBatch> make_trial_batch(const PreparedRecord& record,
                                             const EngineOptions& options) {
  if (options.engine == Engine::reference) return std::make_unique<LiteralTrialBatch>(record);
  return std::make_unique<LaneTrialBatch>(record, options.kernel);
}

std::unique_ptr<TrialBatch> make_trial_batch(const PreparedRecord& record,
                                             const RecordCoefficients& steps,
                                             const EngineOptions& options) {
  // The literal engine integrates from the record itself, so the shared table goes unused here.
  if (options.engine == Engine::reference) return std::make_unique<LiteralTrialBatch>(record);
  return std::make_unique<LaneTrialBatch>(steps, options.kernel);
}

double trial_demand(const TrialRequest& request, const TrialAnswer& answer) {
  // Strength 200 on stiffness 100 yields at 2, so a peak of 5 is a demand of 2.5. Strength goes
  // before stiffness; both are doubles, so a swap would compile unnoticed.
  return ductility_demand(answer.peak, request.strength, request.stiffness);
}

std::vector<std::size_t> answer_elastic_requests(std::span<const TrialRequest> requests,
                                                 std::span<TrialAnswer> answers,
                                                 TrialBatch& elastic) {
  std::vector<std::size_t> inelastic;
  std::vector<TrialRequest> elastic_requests;
  std::vector<std::size_t> elastic_index;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // With strengths {inf, 3, inf}, elastic_index becomes {0, 2} and {1} is returned.
    if (std::isinf(requests[i].strength)) {
      elastic_requests.push_back(requests[i]);
      elastic_index.push_back(i);
    } else {
      inelastic.push_back(i);
    }
  }
  if (!elastic_requests.empty()) {
    // run takes contiguous spans, so the elastic requests are gathered, answered in scratch
    // storage and scattered back through elastic_index. The other slots of answers are left for
    // the caller to fill.
    std::vector<TrialAnswer> elastic_answers(elastic_requests.size());
    elastic.run(elastic_requests, elastic_answers);
    for (std::size_t n = 0; n < elastic_index.size(); ++n)
      answers[elastic_index[n]] = elastic_answers[n];
  }
  return inelastic;
}

}  // namespace torvek
