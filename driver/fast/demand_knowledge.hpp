// What one period knows about the ductility demand at the strengths integrated so far, and what
// that knowledge settles about the strength search's questions.
//
// The table is keyed by the strengths' bit patterns (common/bit_keyed_table.hpp): two strengths are
// the same trial only when their bits are.
#pragma once

#include <cstdint>
#include <vector>

#include "common/bit_keyed_table.hpp"
#include "driver/search_question.hpp"

namespace torvek {

struct DemandKnowledge {
  bool complete = false;  // integrated over the whole record: `demand` is exact
  double demand = 0;      // exact demand when complete
  double ratio_bound =
      0;  // when not complete: fl(peak / dy) of a partial run, a lower bound of the ratio
};

enum class Answer { no, yes, unknown };

// What the knowledge of one strength settles about a question of the same strength.
Answer settle(const DemandKnowledge& k, Ask ask, double threshold);

// A strength's key in the fast engine's tables.
inline std::uint64_t strength_bits(double x) { return bits_of(x); }

class KnowledgeTable {
 public:
  struct Entry {
    double strength;
    DemandKnowledge knowledge;
    // ln(strength) and ln(demand) of a complete entry, formed the first time the guesses read it
    // (driver/fast/answer_guess.cc): a period's table is read before every pass, by this period's
    // guesses and by the previous period's guesses about it, and a logarithm costs more than the
    // rest of reading an entry. An exact demand never changes once known.
    mutable bool logged = false;
    mutable double log_strength = 0, log_demand = 0;
  };

  const DemandKnowledge* find(double strength) const {
    const Entry* e = table_.find(strength_bits(strength));
    return e == nullptr ? nullptr : &e->knowledge;
  }
  DemandKnowledge& at(double strength) {  // inserted (unknown) when absent
    return table_.insert(strength_bits(strength), Entry{strength, {}, false, 0.0, 0.0})
        .first->knowledge;
  }
  Answer lookup(const Query& q) const {
    const DemandKnowledge* k = find(q.strength);
    return k == nullptr ? Answer::unknown : settle(*k, q.ask, q.threshold);
  }

  void clear() { table_.clear(); }
  void swap(KnowledgeTable& other) noexcept { table_.swap(other.table_); }
  // In the order the strengths were first integrated.
  const std::vector<Entry>& entries() const { return table_.values(); }

 private:
  BitKeyedTable<Entry>
      table_;  // 256 slots to start with: a period rarely integrates more than 100 strengths
};

}  // namespace torvek
