// The fast engine's period solver: the same strength search, fed by lane-parallel integrations,
// exact reuse of strengths already integrated, early exits and speculation on the search's next
// trials.
//
// The search runs as a resumable state machine (driver/fast/search_machine.hpp) that asks the same
// questions as the literal search. The solver answers them from a table of what is known about each
// strength's demand; at a question the table cannot settle the search waits, and the solver
// integrates that strength together with the strengths the search is likely to ask about next,
// found by forking the waiting search under assumed answers (driver/fast/search_lookahead.hpp).
// Every answer the search receives comes from a real integration, so the results are those of the
// literal engine, bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/bit_keyed_table.hpp"
#include "driver/fast/answer_guess.hpp"
#include "driver/fast/demand_knowledge.hpp"
#include "driver/fast/fork_lookahead.hpp"
#include "driver/fast/lane_batch.hpp"
#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "driver/fast/search_lookahead.hpp"
#include "driver/fast/known_answers.hpp"
#include "driver/strength_search.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// How a pass is filled beside the search's own question. `automatic` speculates (guesses the likely
// answers, driver/fast/search_lookahead.hpp) on records of kSpeculationMinSteps steps or more and
// forks under every answer (driver/fast/fork_lookahead.hpp) on shorter ones; the others force one
// way, so that tests can drive each on any record: `always` speculates, `forks` forks, `never`
// integrates the search's question alone.
enum class Speculation { automatic, always, forks, never };

// The lane kernel, step table and batcher that solvers on one prepared record share. The step table
// is the engine's own, or one made for the record elsewhere and shared read-only with other engines
// on other threads (it must outlive this one).
struct LaneEngine {
  LaneEngine(const PreparedRecord& record, std::string_view kernel)
      : kernel(select_lane_kernel(kernel)),
        own_coefficients(
            std::make_unique<RecordCoefficients>(record.time(), record.accel(), record.rec_npts)),
        coefficients(*own_coefficients),
        batcher(this->kernel, coefficients) {}
  LaneEngine(const RecordCoefficients& shared, std::string_view kernel)
      : kernel(select_lane_kernel(kernel)),
        coefficients(shared),
        batcher(this->kernel, coefficients) {}
  LaneEngine(const LaneEngine&) = delete;
  LaneEngine& operator=(const LaneEngine&) = delete;

  LaneKernel kernel;
  std::unique_ptr<RecordCoefficients> own_coefficients;  // none when the table is shared
  const RecordCoefficients& coefficients;
  LaneBatcher batcher;
};

// Lanes a pass carries for little more than the cost of one (the kernel's step is latency-bound).
std::size_t free_lanes(const LaneKernel& kernel);

// A set of strengths by their bits, no allocation once it has grown to a period's size (a period's
// search integrates tens to hundreds).
class StrengthSet {
 public:
  // False when the strength was already in the set.
  bool insert(std::uint64_t bits) { return members_.insert(bits, Member{}).second; }
  void clear() { members_.clear(); }

 private:
  struct Member {};
  BitKeyedTable<Member> members_;
};

class FastSolver final : public PeriodSolver {
 public:
  FastSolver(const PreparedRecord& record, std::string_view kernel,
             Speculation speculation = Speculation::automatic);
  // A solver whose passes another owner runs (several jobs on one record share them).
  explicit FastSolver(LaneEngine& shared, Speculation speculation = Speculation::automatic);

  // The periods after `period` in its sweep are those the solver may integrate ahead for.
  SearchOutcome solve(const SweepPeriod& period, const SearchThresholds& thresholds,
                      CarriedSearchState& state) override;

  // The same solve, one kernel pass at a time, for a driver that fills passes with several jobs'
  // lanes: begin_period(), then step() until it returns true; after each false the driver runs
  // the requests step() added (at most `lanes` of them, the question the search is stuck on first)
  // through the shared batcher. The search starts from `state` at the period's first step() and
  // leaves its final state there at the last.
  void begin_period(const SweepPeriod& period);
  bool step(const SearchThresholds& thresholds, CarriedSearchState& state, SearchOutcome& outcome,
            std::size_t lanes, std::vector<LaneRequest>& requests);

  const EngineStats& stats() const { return stats_; }
  // What this period's integrations settled, until the next begin_period(): a driver may take a
  // demand the search already integrated to the end instead of integrating it again.
  const KnowledgeTable& known() const { return known_; }

 private:
  // Counts the search's integrations of strengths it had already integrated in this period.
  void count_repeats(const SearchMachine& search);
  void anticipate_elastic(std::span<const PeriodOscillator> following);
  std::size_t affordable_forks() const;

  std::unique_ptr<LaneEngine> own_engine_;  // when not shared
  LaneEngine& engine_;
  bool speculative_;  // speculate on long records
  bool forking_;      // fork under every answer on short ones
  int passes_ = 0;    // kernel passes this period has asked for
  PeriodOscillator period_{};
  // The periods after this one that the lookahead may integrate ahead for, in order.
  PeriodOscillator ahead_[SearchLookahead::kMaxPeriodsAhead]{};
  std::size_t ahead_count_ = 0;
  KnowledgeTable known_;
  KnowledgeTable known_ahead_[SearchLookahead::kMaxPeriodsAhead];  // integrated ahead for ahead_
  DemandCurve previous_;         // what the previous period knew (taken only when speculating)
  DemandCurve before_previous_;  // and the period before it
  EngineStats stats_{};

  SearchMachine search_;    // this period's search, waiting at its question
  bool searching_ = false;  // search_ has started this period
  Query last_stuck_{};      // the question the search waited at before the last pass

  // Working storage, kept between periods so that a period allocates nothing once it has grown.
  SearchLookahead lookahead_;
  ForkLookahead forks_;
  std::vector<LaneRequest> batch_;
  StrengthSet seen_;  // strengths this period's search integrated
};

}  // namespace torvek
