/*
 * Turns questions about demand into exit ratios and runs a batch of lane requests as jobs. Each
 * outcome is charged to its request's own stats, then goes to the peak slot or into the knowledge
 * table.
 */
#include "driver/lane_batch.hpp"

#include <algorithm>
#include <cmath>

#include "driver/reference_evaluator.hpp"

namespace torvek {

double exit_ratio_for(const Query& q) {
  if (q.ask == Ask::exact || q.ask == Ask::in_band || std::isnan(q.threshold)) return kRunToEnd;
  // "Above" is strict, so its exit lies one double past the threshold; for "below", a demand equal
  // to the threshold already answers no.
  return q.ask == Ask::above ? std::nextafter(q.threshold, std::numeric_limits<double>::infinity()) : q.threshold;
}

void LaneBatcher::run(const LaneRequest* requests, std::size_t count) {
  jobs_.resize(count);
  outcomes_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    jobs_[i] = {requests[i].stiffness, requests[i].damping, requests[i].strength, requests[i].exit_ratio};
  passes_.run(jobs_, outcomes_);
  for (std::size_t i = 0; i < count; ++i) {
    const LaneRequest& r = requests[i];
    const LaneOutcome& o = outcomes_[i];
    EngineStats& stats = *r.stats;
    stats.steps_skipped += static_cast<std::uint64_t>(o.skipped);
    if (o.pass >= 0) {
      // Two stats sharing one pass count it once each.
      bool counted = false;  // the pass is already in these stats through an earlier request
      for (std::size_t e = 0; e < i && !counted; ++e)
        counted = outcomes_[e].pass == o.pass && requests[e].stats == r.stats;
      if (!counted) ++stats.kernel_passes;
      ++stats.integrations_run;
      stats.steps += static_cast<std::uint64_t>(o.steps);
      if (!o.complete) ++stats.settled_early;
    }
    if (r.peak != nullptr) {
      *r.peak = o.peak;
      continue;
    }
    DemandKnowledge& k = r.into->at(r.strength);
    if (o.complete) {
      k.complete = true;
      k.demand = ductility_demand(o.peak, r.strength, r.stiffness);
    } else if (!k.complete) {
      // An early exit gives only a bound, so a complete demand is left alone.
      k.ratio_bound = o.peak / (r.strength / r.stiffness);
    }
  }
}

}  // namespace torvek
