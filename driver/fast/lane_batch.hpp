// Lane batching: trial integrations of any periods (and of any jobs on the same record) packed into
// lane-kernel passes, their results written into the knowledge tables that asked for them.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "driver/fast/demand_knowledge.hpp"
#include "driver/fast/lane_passes.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// Exit ratio of a lane whose exact demand is wanted: no ratio compares at least equal to NaN.
inline constexpr double kRunToEnd = std::numeric_limits<double>::quiet_NaN();

// The partial ratio at which a lane integrating for this question may stop. Lanes stop once the
// ratio is at least the exit ratio: "below t" is settled (no) from a ratio of t on; "above t" needs
// a ratio strictly above t, which is at least the next double after t.
double exit_ratio_for(const Query& q);

struct LaneRequest {
  double strength;
  double exit_ratio;
  double stiffness;      // omega^2 of the lane's oscillator
  double damping;        // its damping coefficient 2 xi omega
  KnowledgeTable* into;  // where the result goes
  EngineStats* stats;    // whose work it is
  // When set, the lane's peak |u| is written here instead of into a table (`into` may then be
  // null): integrations that want the peak itself, such as the elastic strength. With kRunToEnd,
  // the peak of the whole record.
  double* peak = nullptr;
};

class LaneBatcher {
 public:
  LaneBatcher(const LaneKernel& kernel, const RecordCoefficients& coefficients)
      : passes_(kernel, coefficients) {}

  // Integrates the requests in lane passes (driver/fast/lane_passes.hpp): each from its strength's
  // first yield, a strength that never yields without a pass. Each request's work is counted in its
  // own stats; a pass counts once in the stats of every job it carried a lane for.
  void run(const LaneRequest* requests, std::size_t count);

  const LaneKernel& kernel() const { return passes_.kernel(); }
  const RecordCoefficients& coefficients() const { return passes_.coefficients(); }
  // The oscillators' elastic trajectories; a solver names the oscillators it will need soon so that
  // they are recorded several to a pass.
  ElasticPrefixes& prefixes() { return passes_.prefixes(); }

 private:
  LanePasses passes_;
  std::vector<LaneJob> jobs_;
  std::vector<LaneOutcome> outcomes_;
};

}  // namespace torvek
