// The fast engine's period solver: the same strength search, fed by lane-parallel integrations,
// exact reuse of strengths already integrated, early exits and speculation on the search's next trials.
//
// The search itself is not touched. It runs against a cache of what is known about each strength's
// demand; when it asks something the cache cannot answer, the solver integrates that strength
// together with the strengths the search is likely to ask about next, found by replaying the search
// under assumed answers, and then runs the search again from the start of the period. Every
// answer the search finally receives comes from a real integration, so the results are those of
// the literal engine, bit for bit.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "driver/strength_search.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// What one period knows about the demand at one strength.
struct DemandKnowledge {
  bool complete = false;  // integrated over the whole record: `demand` is exact
  double demand = 0;      // exact demand when complete
  double ratio_bound = 0; // when not complete: fl(peak / dy) of a partial run, a lower bound of the ratio
};

// When to speculate. `automatic` speculates on records of 1000 steps or more; the others force one
// way, so that tests can drive both on any record.
enum class Speculation { automatic, always, never };

class FastSolver final : public PeriodSolver {
 public:
  // damping_ratio is the sweep's, so that the solver can form the next period's oscillator.
  FastSolver(const PreparedRecord& record, double damping_ratio, Kernel kernel,
             Speculation speculation = Speculation::automatic);

  SearchOutcome solve(const PeriodOscillator& oscillator, const SearchThresholds& thresholds,
                      CarriedSearchState& state) override;

  const EngineStats& stats() const { return stats_; }

  // A question the search asked of one strength.
  // in_band is asked only by explorations: whether an assumed centre demand lies within 1 % of mu.
  enum class Ask { below, above, exact, in_band };
  struct Query {
    double strength;
    Ask ask;
    double threshold;
  };

 private:
  struct LaneRequest {
    double strength;
    double exit_ratio;
    bool next_period;  // for the following period's oscillator
  };
  void speculate(const SearchThresholds& thresholds, const CarriedSearchState& state,
                 std::vector<LaneRequest>& batch, std::size_t replay_queries);
  void integrate(const std::vector<LaneRequest>& batch);

  double damping_ratio_;
  LaneKernel kernel_;
  RecordCoefficients coefficients_;
  bool speculative_;  // speculate on long records; integrate question by question on short ones
  PeriodOscillator period_{};
  PeriodOscillator next_{};
  bool has_next_ = false;
  std::unordered_map<std::uint64_t, DemandKnowledge> known_;
  std::unordered_map<std::uint64_t, DemandKnowledge> known_next_;  // integrated ahead for next_
  std::vector<std::pair<double, double>> previous_;  // (strength, demand) known in the previous period
  EngineStats stats_{};
};

}  // namespace torvek
