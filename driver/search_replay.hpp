// The strength search replayed against what is known, without exceptions.
//
// A replay answers the search from a KnowledgeTable. At the first question the table cannot settle
// (and that no assumption covers) the replay records the question as the one it is stuck on and from
// then on answers so that the search ends at once: every comparison false, every centre demand
// not-a-number (no move, and "not outside the band"). The search's loops are all bounded, so it
// returns within a few calls; its outcome is then meaningless and the caller discards it.
//
// Three uses:
// - a plain replay, which either finishes the period from knowledge alone or reports the question
//   that needs an integration;
// - an exploration, which answers unknown questions from a line of assumed answers, to find out
//   what the search would ask next if those were the answers;
// - a replay that integrates each unknown question on the spot through a LaneIntegrator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/demand_knowledge.hpp"
#include "driver/strength_search.hpp"

namespace torvek {

// Integrates one strength now, far enough to settle the question (or to the end for Ask::exact).
class LaneIntegrator {
 public:
  virtual void integrate_now(const Query& q) = 0;

 protected:
  ~LaneIntegrator() = default;
};

struct StuckQuestion {
  Query query;
  // The likelihood of yes implied by what this line of assumptions already assumed about a nearly
  // equal strength, or negative when there is none.
  double hint = -1.0;
};

class SearchReplay final : public TrialEvaluator {
 public:
  // A plain replay; count_repeats also counts the search's integrations of a strength it had
  // already integrated in this period (the work reuse saves).
  void start(const KnowledgeTable& known, bool count_repeats);
  // An exploration: assumptions[used..count) answer the unknown questions in order; `mu` shapes
  // the assumed centre demands.
  void start_exploration(const KnowledgeTable& known, const unsigned char* assumptions, std::size_t count,
                         std::size_t used, double mu);
  // Every unknown question integrated on the spot.
  void start_integrating(const KnowledgeTable& known, LaneIntegrator& integrator);

  void integrate(double strength) override;
  double demand(double strength) override;
  bool demand_below(double strength, double threshold) override { return ask({strength, Ask::below, threshold}); }
  bool demand_above(double strength, double threshold) override { return ask({strength, Ask::above, threshold}); }

  bool stuck() const { return stuck_; }
  const StuckQuestion& stuck_question() const { return question_; }
  std::uint64_t repeated() const { return repeated_; }
  std::size_t queries() const { return queries_; }
  std::size_t assumptions_used() const { return used_; }

 private:
  void reset(const KnowledgeTable& known);
  bool ask(const Query& q);
  // An assumed answer, or the replay stops here. Returns false once stopped.
  bool assume(const Query& q, bool& answer);
  double hint(const Query& q) const;

  const KnowledgeTable* known_ = nullptr;
  const unsigned char* assumptions_ = nullptr;
  std::size_t assumption_count_ = 0;
  std::size_t used_ = 0;
  LaneIntegrator* integrator_ = nullptr;
  double mu_ = 0.0;
  bool count_repeats_ = false;
  bool stuck_ = false;
  StuckQuestion question_{};
  std::size_t queries_ = 0;
  std::uint64_t repeated_ = 0;
  std::vector<std::uint64_t> seen_;                 // strengths integrated in this replay
  std::vector<std::pair<Query, bool>> assumed_;     // this line's assumptions so far
};

}  // namespace torvek
