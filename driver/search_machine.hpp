// The strength search of one period, as a resumable state machine. This is the search: both engines
// run it, the literal one answering each question with a complete integration as soon as it is
// asked (run_strength_search, driver/strength_search.hpp), the fast one from what its lane passes
// settled.
//
// The search scans down (Ssup) and up (Sinf) from the carried centre strength to bracket the target
// ductility, then refines: it makes sure the low end's demand is at least mu (Bsup) and the high
// end's at most mu (Binf), moving each outwards by 5 % steps while it has not, and tests the centre
// (Bcen), moving it halfway towards the end on the far side of the target, until the centre's
// demand lies within 1 % of mu (found) or a 21st move abandons the period.
//
// The machine stops at each question and holds everything the search needs to go on in a small
// copyable value: the phase, the scan counter, the bracket, the widening and move counters, the
// next scan trial and the pending question. A caller answers the question and the machine runs on
// to the next one. Copying a machine forks the search at that point, so a caller exploring "what
// would the search ask next if the answer were yes (or no)" pays only for the questions after the
// fork, instead of replaying the period from its start.
#pragma once

#include <cstdint>

#include "driver/search_question.hpp"
#include "driver/strength_search.hpp"

namespace torvek {

class SearchMachine {
 public:
  // The most integrations between two questions: an unasked last trial of each scan (the scans'
  // budgets end after an integration), then the trial the next question is about.
  static constexpr int kMaxIntegrationsPerAdvance = 3;

  // Starts the period's search from the carried state and runs it to its first question.
  void start(const SearchThresholds& thresholds, const CarriedSearchState& state);

  bool done() const { return phase_ == Phase::done; }
  // The pending question (when not done): Ask::below / Ask::above of the demand at a strength
  // against a threshold, or Ask::exact for a centre's demand.
  const Query& question() const { return question_; }

  // Answers the pending comparison (below / above) and runs on to the next question.
  void answer(bool yes);
  // Answers the pending centre demand (exact) and runs on to the next question.
  void answer_demand(double demand);

  // The strengths the last start / answer integrated (the search integrates some strengths it then
  // asks nothing about), in order; the pending question's strength, if any, is the last of them.
  int integrated_count() const { return integrated_count_; }
  double integrated(int i) const { return integrated_[i]; }

  // The search's outcome and carried state as it left them; final once done().
  const SearchOutcome& outcome() const { return out_; }
  const CarriedSearchState& state() const { return state_; }

 private:
  // The phases by what they do, with the names the search's description gives them.
  enum class Phase : std::uint8_t {
    scan_down,  // Ssup
    scan_up,    // Sinf
    low_end,    // Bsup
    high_end,   // Binf
    centre,     // Bcen
    done
  };

  void integrate(double x);
  void ask(Phase phase, double strength, Ask ask, double threshold);
  void scan_down_trial();
  void begin_scan_up();
  void scan_up_trial();
  void begin_refinement();
  void begin_low_end();
  void begin_high_end();
  void test_centre();

  SearchThresholds th_{};
  CarriedSearchState state_{};
  SearchOutcome out_{};
  double trial_strength_ = 0;
  double half_width_ = 0;
  std::int32_t scan_count_ = 0;
  std::int32_t moves_ = 0;
  Phase phase_ = Phase::done;
  int integrated_count_ = 0;
  Query question_{};
  double integrated_[kMaxIntegrationsPerAdvance] = {};
};

}  // namespace torvek
