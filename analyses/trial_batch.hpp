// Many independent trial integrations on one prepared record, answered together.
//
// A request names its own oscillator and strength, so one batch may mix periods. The literal engine
// integrates each request with NEWMARK_EPP; the lane engine packs requests into passes of a lane
// kernel, in the order given, so a caller that lists similar requests next to each other lets the
// lanes of a pass stop early together.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "driver/prepare_record.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// A lane may stop early once fl(peak / (strength / stiffness)) is positive and at least exit_ratio
// (+inf: always integrate the whole record). A spring with an infinite strength never yields.
struct TrialRequest {
  double stiffness = 0;
  double damping = 0;
  double strength = 0;
  double exit_ratio = __builtin_inf();
};

struct TrialAnswer {
  double peak = 0;       // peak |u|; when not complete, the peak of the part integrated
  bool complete = true;  // false: stopped early, so the demand is at least the request's exit ratio
};

class TrialBatch {
 public:
  virtual ~TrialBatch() = default;
  virtual void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) = 0;
  // Whether the requests of one call share kernel passes, each lasting as long as its longest lane:
  // a caller may then run the requests it expects to stop early in a call of their own. Batches
  // that integrate every request alone (or on threads, where each call waits for its slowest) do
  // not.
  virtual bool shares_passes() const { return false; }
  const EngineStats& stats() const { return stats_; }

 protected:
  EngineStats stats_{};
};

// The literal engine (which ignores exit ratios and always integrates the whole record) or the
// lane kernels; the record must outlive the batch.
std::unique_ptr<TrialBatch> make_trial_batch(const PreparedRecord& record,
                                             const EngineOptions& options);

// The same, with the lane kernels reading a step table made once for the record
// (RecordCoefficients(record.time(), record.accel(), record.rec_npts)) and shared read-only by
// every batch on it, so that batches on several threads do not each hold a copy. The table must
// outlive the batch.
std::unique_ptr<TrialBatch> make_trial_batch(const PreparedRecord& record,
                                             const RecordCoefficients& steps,
                                             const EngineOptions& options);

// Ductility demand of a complete answer: dy = strength / stiffness, then peak / dy, 0 unless
// positive.
double trial_demand(const TrialRequest& request, const TrialAnswer& answer);

// A hysteretic batch's first step: the requests with an infinite strength (the elastic strength Fe,
// the same whatever the spring law) are answered by the epp batch `elastic`; returns the indices of
// the others, in order, for the batch's own law.
std::vector<std::size_t> answer_elastic_requests(std::span<const TrialRequest> requests,
                                                 std::span<TrialAnswer> answers,
                                                 TrialBatch& elastic);

}  // namespace torvek
