#include "driver/lane_batch.hpp"

#include <algorithm>
#include <cmath>

#include "driver/reference_evaluator.hpp"

namespace torvek {
namespace {
// Exit ratio of a padding lane: never waited for.
constexpr double kIdleLane = -std::numeric_limits<double>::infinity();
}  // namespace

double exit_ratio_for(const Query& q) {
  if (q.ask == Ask::exact || q.ask == Ask::in_band || std::isnan(q.threshold)) return kRunToEnd;
  return q.ask == Ask::above ? std::nextafter(q.threshold, std::numeric_limits<double>::infinity()) : q.threshold;
}

void LaneBatcher::run(const LaneRequest* requests, std::size_t count) {
  const std::int32_t step_count = coefficients_.step_count();
  for (std::size_t first = 0; first < count; first += static_cast<std::size_t>(kernel_.width)) {
    const int used = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(kernel_.width), count - first));
    const int variant = kernel_.pick(used);
    const int width = kernel_.widths[variant];
    double strength[kMaxLanes], exit[kMaxLanes], peak[kMaxLanes], stiffness[kMaxLanes], damping[kMaxLanes];
    for (int l = 0; l < width; ++l) {
      const bool live = l < used;
      const LaneRequest& r = requests[first + static_cast<std::size_t>(live ? l : 0)];
      strength[l] = r.strength;
      exit[l] = live ? r.exit_ratio : kIdleLane;
      stiffness[l] = r.stiffness;
      damping[l] = r.damping;
    }
    const std::int32_t done = kernel_.runs[variant](coefficients_.steps(), step_count, stiffness, damping, strength,
                                                    exit, peak);
    for (int l = 0; l < used; ++l) {
      const LaneRequest& r = requests[first + static_cast<std::size_t>(l)];
      EngineStats& stats = *r.stats;
      bool counted = false;
      for (int e = 0; e < l && !counted; ++e) counted = requests[first + static_cast<std::size_t>(e)].stats == r.stats;
      if (!counted) ++stats.kernel_passes;
      ++stats.integrations_run;
      stats.steps += static_cast<std::uint64_t>(done);
      if (done < step_count) ++stats.settled_early;
      if (r.peak != nullptr) {
        *r.peak = peak[l];
        continue;
      }
      DemandKnowledge& k = r.into->at(strength[l]);
      if (done == step_count) {
        k.complete = true;
        k.demand = ductility_demand(peak[l], strength[l], stiffness[l]);
      } else if (!k.complete) {
        k.ratio_bound = peak[l] / (strength[l] / stiffness[l]);
      }
    }
  }
}

}  // namespace torvek
