#include "driver/fast/lane_batch.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "driver/reference_evaluator.hpp"

namespace torvek {

namespace {
// The next double above t. For a positive finite t (the search's thresholds) its bits are the
// next integer, which costs less than the library's call (lanes are requested several per pass).
double next_up(double t) {
  if (t > 0.0 && t < std::numeric_limits<double>::infinity()) {
    std::uint64_t b;
    std::memcpy(&b, &t, sizeof b);
    ++b;
    std::memcpy(&t, &b, sizeof b);
    return t;
  }
  return std::nextafter(t, std::numeric_limits<double>::infinity());
}
}  // namespace

double exit_ratio_for(const Query& q) {
  if (q.ask == Ask::exact || q.ask == Ask::in_band || std::isnan(q.threshold)) return kRunToEnd;
  return q.ask == Ask::above ? next_up(q.threshold) : q.threshold;
}

void LaneBatcher::run(const LaneRequest* requests, std::size_t count) {
  jobs_.resize(count);
  outcomes_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    jobs_[i] = {requests[i].stiffness, requests[i].damping, requests[i].strength,
                requests[i].exit_ratio};
  passes_.run(jobs_, outcomes_);
  for (std::size_t i = 0; i < count; ++i) {
    const LaneRequest& r = requests[i];
    const LaneOutcome& o = outcomes_[i];
    EngineStats& stats = *r.stats;
    stats.steps_skipped += static_cast<std::uint64_t>(o.skipped);
    if (o.pass >= 0) {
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
      k.ratio_bound = o.peak / (r.strength / r.stiffness);
    }
  }
}

}  // namespace torvek
