/*
 * Integrates trial requests under a hysteretic law several at a time, one per lane of a vector
 * kernel. A run sends infinite strengths to the elastic batch, cuts the remaining indices into
 * consecutive groups, and runs each group as one kernel pass on the thread pool. The kernel yields
 * peaks and a step count; whether an answer is complete is worked out afterwards from its peak.
 * lane_spring_law decides which springs may come here and has to be consulted before the factory.
 */
#include "analyses/verified/lane_spring_trial_batch.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/hysteresis/spring_laws.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

// The most lanes a pass carries. A pass lasts as long as its longest lane, and the hysteretic body
// keeps more state a lane than the routine's, so its widest builds would spill; bench/README.md
// gives the figures the choice rests on.
constexpr int kMostLanesPerPass = 16;

class LaneSpringTrialBatch final : public TrialBatch {
 public:
  LaneSpringTrialBatch(const SpringParameters& spring, LaneSpringLaw law, std::string_view kernel,
                       unsigned jobs, TrialBatch& elastic, const RecordCoefficients& steps)
      : alpha_(spring.alpha),
        law_(law),
        kernel_(select_lane_kernel(kernel)),
        jobs_(resolve_jobs(jobs)),
        elastic_(elastic),
        steps_(steps) {
    stats_.kernel = kernel_.name;
  }

  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    const std::vector<std::size_t> inelastic = answer_elastic_requests(requests, answers, elastic_);

    const std::size_t lanes = static_cast<std::size_t>(std::min(kernel_.width, kMostLanesPerPass));
    // Rounds up: 35 requests on 16 lanes make 3 passes, of 16, 16 and 3. With no inelastic request
    // there are 0 passes, so run_pass never sees an empty group.
    const std::size_t passes = (inelastic.size() + lanes - 1) / lanes;
    std::vector<std::int32_t> pass_steps(passes, 0);
    const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(passes, 1, jobs_));
    parallel_for(passes, threads, [&](std::size_t p) {
      const std::size_t begin = p * lanes;
      const std::size_t count = std::min(lanes, inelastic.size() - begin);
      // Each pass writes only its own pass_steps entry and the answers of its own requests, so
      // passes need no lock between them.
      pass_steps[p] = run_pass(requests, answers,
                               std::span(inelastic).subspan(begin, count));
    });

    const std::uint64_t whole = static_cast<std::uint64_t>(steps_.step_count());
    for (std::size_t p = 0; p < passes; ++p) {
      const std::size_t count = std::min(lanes, inelastic.size() - p * lanes);
      // Each request is charged the full length of its pass, even if it reached its exit ratio
      // sooner; padding lanes are not counted. A last pass of 3 requests and 500 steps adds 1500.
      stats_.steps += count * static_cast<std::uint64_t>(pass_steps[p]);
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
      // The elastic batch keeps its own statistics, so its requests are counted here, as whole
      // records.
      if (std::isinf(requests[i].strength)) stats_.steps += whole;
      if (!answers[i].complete) stats_.settled_early += 1;
    }
    stats_.kernel_passes += passes;
    stats_.integrations_requested += requests.size();
    stats_.integrations_run += requests.size();
  }
  bool shares_passes() const override { return true; }

 private:
  // One pass of the lanes `which` (at most the kernel's width); unused lanes repeat the first with
  // an exit ratio of -inf, never waited for. Returns the steps the pass integrated.
  std::int32_t run_pass(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers,
                        std::span<const std::size_t> which) const {
    // The variant picked must be at least as wide as the group: the answer loop below reads peak
    // for every request in it, and the kernel fills only its own lanes.
    const int variant = kernel_.pick(static_cast<int>(which.size()));
    const int width = kernel_.widths[variant];
    double stiffness[kMaxLanes], damping[kMaxLanes], strength[kMaxLanes], alpha[kMaxLanes],
        exit[kMaxLanes], peak[kMaxLanes];
    for (int l = 0; l < width; ++l) {
      const bool used = static_cast<std::size_t>(l) < which.size();
      const TrialRequest& r = requests[which[used ? l : 0]];
      stiffness[l] = r.stiffness;
      damping[l] = r.damping;
      strength[l] = r.strength;
      alpha[l] = alpha_;
      exit[l] = used ? r.exit_ratio : -__builtin_inf();
    }
    const LaneSpringLanes pass{stiffness, damping, strength, alpha, exit};
    // The law's enum value indexes spring_runs directly, so the order of LaneSpringLaw and that of
    // the table must agree.
    const std::int32_t steps = kernel_.spring_runs[static_cast<int>(law_)][variant](
        steps_.steps(), steps_.step_count(), pass, peak);
    for (std::size_t l = 0; l < which.size(); ++l) {
      const TrialRequest& r = requests[which[l]];
      // The kernel returns no verdict per lane, so it is derived from the peak: 5 / (200 / 100) =
      // 2.5 is incomplete for an exit ratio of 2 and complete for 3.
      const double ratio = peak[l] / (r.strength / r.stiffness);
      answers[which[l]] = {peak[l], !(ratio > 0.0 && ratio >= r.exit_ratio)};
    }
    return steps;
  }

  // The only spring parameter kept: law_ stands for the model, and lane_spring_law turns away any
  // nonzero pdelta.
  double alpha_;
  LaneSpringLaw law_;
  LaneKernel kernel_;
  unsigned jobs_;  // threads at most
  TrialBatch& elastic_;
  const RecordCoefficients& steps_;
};

}  // namespace

std::optional<LaneSpringLaw> lane_spring_law(const SpringParameters& spring) {
  // Tested before the model, so a bilinear spring with P-Delta gets no lane body either.
  if (spring.pdelta != 0.0) return std::nullopt;
  if (spring.model == hysteresis::BilinearLaw::info.name) return LaneSpringLaw::bilinear;
  return std::nullopt;
}

std::unique_ptr<TrialBatch> make_lane_spring_trial_batch(const SpringParameters& spring,
                                                         std::string_view kernel, unsigned jobs,
                                                         TrialBatch& elastic,
                                                         const RecordCoefficients& steps) {
  // The optional is dereferenced unchecked, so a spring for which lane_spring_law returns nullopt
  // must not get this far.
  return std::make_unique<LaneSpringTrialBatch>(spring, *lane_spring_law(spring), kernel, jobs,
                                                elastic, steps);
}

}  // namespace torvek
