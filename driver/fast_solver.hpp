// The fast engine's period solver: the same strength search, fed by lane-parallel integrations,
// exact reuse of strengths already integrated, early exits and speculation on the search's next trials.
//
// The search itself is not touched. It is replayed against a table of what is known about each
// strength's demand (driver/search_replay.hpp); when a replay reports a question the table cannot
// answer, the solver integrates that strength together with the strengths the search is likely to
// ask about next, found by replaying the search under assumed answers, and replays again from the
// start of the period. Every answer the search finally receives comes from a real integration, so
// the results are those of the literal engine, bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "driver/answer_guess.hpp"
#include "driver/demand_knowledge.hpp"
#include "driver/lane_batch.hpp"
#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "driver/search_replay.hpp"
#include "driver/strength_search.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// When to speculate. `automatic` speculates on records of kSpeculationMinSteps steps or more; the
// others force one way, so that tests can drive both on any record.
enum class Speculation { automatic, always, never };

// The lane kernel, step table and batcher that solvers on one prepared record share.
struct LaneEngine {
  LaneEngine(const PreparedRecord& record, Kernel kernel)
      : kernel(select_lane_kernel(kernel)), coefficients(record.time(), record.accel(), record.rec_npts),
        batcher(this->kernel, coefficients) {}
  LaneEngine(const LaneEngine&) = delete;
  LaneEngine& operator=(const LaneEngine&) = delete;

  LaneKernel kernel;
  RecordCoefficients coefficients;
  LaneBatcher batcher;
};

class FastSolver final : public PeriodSolver, private LaneIntegrator {
 public:
  // damping_ratio is the sweep's, so that the solver can form the next period's oscillator.
  FastSolver(const PreparedRecord& record, double damping_ratio, Kernel kernel,
             Speculation speculation = Speculation::automatic);
  // A solver whose passes another owner runs (several jobs on one record share them).
  FastSolver(LaneEngine& shared, double damping_ratio, Speculation speculation = Speculation::automatic);

  SearchOutcome solve(const PeriodOscillator& oscillator, const SearchThresholds& thresholds,
                      CarriedSearchState& state) override;

  // The same solve, one kernel pass at a time, for a driver that fills passes with several jobs'
  // lanes: begin_period(), then step() until it returns true; after each false the driver runs
  // the requests step() added (at most `lanes` of them, the question the search is stuck on first)
  // through the shared batcher.
  void begin_period(const PeriodOscillator& oscillator);
  bool step(const SearchThresholds& thresholds, CarriedSearchState& state, SearchOutcome& outcome,
            std::size_t lanes, std::vector<LaneRequest>& requests);

  const EngineStats& stats() const { return stats_; }

 private:
  // A line of assumed answers, kept as a node of a tree: its last answer and its parent line.
  struct PathNode {
    double likelihood;
    std::int32_t parent;  // -1 for the empty line
    std::int32_t depth;
    bool answer;
  };

  void integrate_now(const Query& q) override;
  void anticipate_elastic(std::int32_t period_ms);
  void speculate(const SearchThresholds& thresholds, const CarriedSearchState& state, std::size_t replay_queries,
                 std::size_t lanes, std::vector<LaneRequest>& requests);
  void assumptions_of(std::int32_t node);
  void request(const StuckQuestion& u, bool next_period, std::vector<LaneRequest>& requests);
  SearchOutcome solve_question_by_question(const SearchThresholds& thresholds, CarriedSearchState& state);

  std::unique_ptr<LaneEngine> own_engine_;  // when not shared
  LaneEngine& engine_;
  double damping_ratio_;
  bool speculative_;  // speculate on long records; integrate question by question on short ones
  int passes_ = 0;    // kernel passes this period has asked for
  PeriodOscillator period_{};
  PeriodOscillator next_{};
  bool has_next_ = false;
  KnowledgeTable known_;
  KnowledgeTable known_next_;  // integrated ahead for next_
  DemandPoints previous_;      // complete points of the previous period
  EngineStats stats_{};

  // Working storage, kept between periods so that a period allocates nothing once it has grown.
  SearchReplay replay_, next_replay_;
  std::vector<LaneRequest> batch_;
  std::vector<PathNode> nodes_;
  std::vector<std::int32_t> heap_;
  std::vector<unsigned char> assumptions_;
  DemandPoints current_points_, scratch_;
};

}  // namespace torvek
