/*
 * Answers batches of trial requests over one prepared record, each with a peak and a flag telling
 * whether the run covered the record. make_trial_batch picks between two ways: one integrates the
 * requests singly with NEWMARK_EPP, the other builds step coefficients once and passes groups of
 * requests to a lane kernel, which may stop early. Both write each answer at its request's index
 * and add to running statistics.
 */
#include "verified/trial_batch.hpp"

#include <algorithm>
#include <vector>

#include "driver/reference_evaluator.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"
#include "oscillator/oscillator_record.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek {
namespace {

class LiteralTrialBatch final : public TrialBatch {
 public:
  explicit LiteralTrialBatch(const PreparedRecord& record) : record_(record) { stats_.kernel = Kernel::scalar; }

  // The answers span needs at least as many slots as there are requests, since nothing checks its
  // length.
  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    // n points make n - 1 steps; the test keeps an empty record's -1 from wrapping to a huge
    // unsigned count.
    const std::uint64_t steps = record_.rec_npts > 1 ? static_cast<std::uint64_t>(record_.rec_npts - 1) : 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      // Built anew for each request, so no state passes from one integration to the next.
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
  // Held by reference, so the record must outlive the batch.
  const PreparedRecord& record_;
};

class LaneTrialBatch final : public TrialBatch {
 public:
  LaneTrialBatch(const PreparedRecord& record, Kernel kernel)
      : kernel_(select_lane_kernel(kernel)), coefficients_(record.time(), record.accel(), record.rec_npts) {
    stats_.kernel = kernel_.kind;
  }

  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    const std::int32_t step_count = coefficients_.step_count();
    const int widest = kernel_.width;
    std::vector<double> stiffness(widest), damping(widest), strength(widest), exit(widest), peak(widest);
    for (std::size_t first = 0; first < requests.size();) {
      const std::size_t left = requests.size() - first;
      const int variant = kernel_.pick(static_cast<int>(std::min<std::size_t>(left, widest)));
      const int width = kernel_.widths[variant];
      // With 3 requests left and a picked width of 4, used is 3 and the fourth lane is spare.
      const std::size_t used = std::min<std::size_t>(left, width);
      for (int l = 0; l < width; ++l) {
        // Spare lanes repeat the first request and are never waited for.
        const TrialRequest& r = requests[first + (static_cast<std::size_t>(l) < used ? l : 0)];
        stiffness[l] = r.stiffness;
        damping[l] = r.damping;
        strength[l] = r.strength;
        exit[l] = static_cast<std::size_t>(l) < used ? r.exit_ratio : -__builtin_inf();
      }
      const std::int32_t ran = kernel_.runs[variant](coefficients_.steps(), step_count, stiffness.data(),
                                                     damping.data(), strength.data(), exit.data(), peak.data());
      // One step count serves the whole pass, so an early stop marks all its answers incomplete.
      const bool complete = ran == step_count;
      for (std::size_t l = 0; l < used; ++l) answers[first + l] = {peak[l], complete};
      stats_.kernel_passes += 1;
      stats_.integrations_run += used;
      // Spare lanes are left out: 1000 steps with 3 used lanes add 3000.
      stats_.steps += static_cast<std::uint64_t>(ran) * used;
      if (!complete) stats_.settled_early += used;
      first += used;
    }
    stats_.integrations_requested += requests.size();
  }

 private:
  LaneKernel kernel_;
  RecordCoefficients coefficients_;
};

}  // namespace

std::unique_ptr<TrialBatch> make_trial_batch(const PreparedRecord& record, const EngineOptions& options) {
  if (options.engine == Engine::reference) return std::make_unique<LiteralTrialBatch>(record);
  return std::make_unique<LaneTrialBatch>(record, options.kernel);
}

// The complete flag is not consulted: for an incomplete answer the demand rests on the peak its
// shortened pass returned.
double trial_demand(const TrialRequest& request, const TrialAnswer& answer) {
  return ductility_demand(answer.peak, request.strength, request.stiffness);
}

}  // namespace torvek
