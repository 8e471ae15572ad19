// Runs a waiting search on through what a period already knows: the fast engine answers the
// search's questions from its knowledge table as far as the table settles them.
#pragma once

#include "driver/fast/demand_knowledge.hpp"
#include "driver/search_machine.hpp"

namespace torvek {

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
