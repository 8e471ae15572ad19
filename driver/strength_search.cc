/*
 * Turns a target ductility into the search's thresholds and drives one period's search machine to
 * its end, passing its integrations and then its pending question to the evaluator.
 */
#include "driver/strength_search.hpp"

#include "driver/search_machine.hpp"

namespace torvek {

// For a target of 4 this gives 4.01, 3.99 and 4.04.
SearchThresholds make_thresholds(double target_ductility) {
  const double mu = target_ductility;
  return SearchThresholds{mu, mu + 0.01, mu - 0.01, 1.01 * mu};
}

SearchOutcome run_strength_search(const SearchThresholds& thresholds, CarriedSearchState& state,
                                  TrialEvaluator& evaluator) {
  SearchMachine search;
  search.start(thresholds, state);
  for (;;) {
    // The pending question, if any, is about the last of these strengths.
    for (int i = 0; i < search.integrated_count(); ++i) evaluator.integrate(search.integrated(i));
    // Checked after the integrations are passed on, so strengths the machine integrates on its
    // final step still reach the evaluator.
    if (search.done()) break;
    const Query& q = search.question();
    if (q.ask == Ask::exact) {
      search.answer_demand(evaluator.demand(q.strength));
    } else {
      search.answer(q.ask == Ask::below ? evaluator.demand_below(q.strength, q.threshold)
                                        : evaluator.demand_above(q.strength, q.threshold));
    }
  }
  state = search.state();
  return search.outcome();
}

}  // namespace torvek
