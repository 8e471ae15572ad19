// The strength search of one period as a resumable state machine.
//
// run_strength_search (driver/strength_search.hpp) asks its evaluator and waits for the answer; this
// machine instead stops at each question and holds everything the search needs to go on in a small
// copyable value: the phase, the scan counter, the bracket, the widening and move counters, the next
// scan trial and the pending question. A caller answers the question and the machine runs on to the
// next one. Copying a machine forks the search at that point, so a caller exploring "what would the
// search ask next if the answer were yes (or no)" pays only for the questions after the fork,
// instead of replaying the period from its start.
//
// It makes the same integrations, asks the same questions in the same order and leaves the same
// outcome and carried state, bit for bit, as run_strength_search given the same answers
// (driver/fast/tests/search_machine_test.cc drives both with the same answers to show it).
#pragma once

#include <cstdint>

#include "driver/fast/demand_knowledge.hpp"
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
  enum class Phase : std::uint8_t { scan_down, scan_up, low_end, high_end, centre, done };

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

// Answers the machine's questions from what the table settles, calling on_integrations(machine)
// after every answer (while the strengths that answer integrated can be read). Returns
// true once the search is done, false at the first question the table cannot settle.
template <class OnIntegrations>
bool answer_from(SearchMachine& m, const KnowledgeTable& known, OnIntegrations&& on_integrations) {
  while (!m.done()) {
    const Query& q = m.question();
    const DemandKnowledge* k = known.find(q.strength);
    if (k == nullptr) return false;
    if (q.ask == Ask::exact) {
      if (!k->complete) return false;
      m.answer_demand(k->demand);
    } else {
      const Answer a = settle(*k, q.ask, q.threshold);
      if (a == Answer::unknown) return false;
      m.answer(a == Answer::yes);
    }
    on_integrations(m);
  }
  return true;
}

inline bool answer_from(SearchMachine& m, const KnowledgeTable& known) {
  return answer_from(m, known, [](const SearchMachine&) {});
}

}  // namespace torvek
