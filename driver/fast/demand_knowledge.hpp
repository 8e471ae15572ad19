// What one period knows about the ductility demand at the strengths integrated so far, and what that
// knowledge settles about the strength search's questions.
//
// A period integrates some tens of strengths, so the table is a flat open-addressing hash over the
// strengths' bit patterns (two strengths are the same trial only when their bits are): no node per
// entry, no allocation once it has grown to a period's size, and clearing costs a short fill.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/search_question.hpp"

namespace torvek {

struct DemandKnowledge {
  bool complete = false;  // integrated over the whole record: `demand` is exact
  double demand = 0;      // exact demand when complete
  double ratio_bound = 0; // when not complete: fl(peak / dy) of a partial run, a lower bound of the ratio
};

enum class Answer { no, yes, unknown };

// What the knowledge of one strength settles about a question of the same strength.
Answer settle(const DemandKnowledge& k, Ask ask, double threshold);

inline std::uint64_t strength_bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

class KnowledgeTable {
 public:
  struct Entry {
    double strength;
    DemandKnowledge knowledge;
    // ln(strength) and ln(demand) of a complete entry, formed the first time the guesses read it
    // (driver/answer_guess.cc): a period's table is read before every pass, by this period's
    // guesses and by the previous period's guesses about it, and a logarithm costs more than the
    // rest of reading an entry. An exact demand never changes once known.
    mutable bool logged = false;
    mutable double log_strength = 0, log_demand = 0;
  };

  KnowledgeTable();

  const DemandKnowledge* find(double strength) const;
  DemandKnowledge& at(double strength);  // inserted (unknown) when absent
  Answer lookup(const Query& q) const {
    const DemandKnowledge* k = find(q.strength);
    return k == nullptr ? Answer::unknown : settle(*k, q.ask, q.threshold);
  }

  void clear();
  void swap(KnowledgeTable& other) noexcept {
    entries_.swap(other.entries_);
    slots_.swap(other.slots_);
  }
  // In the order the strengths were first integrated.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::size_t slot_of(std::uint64_t bits) const;
  void grow();

  std::vector<Entry> entries_;
  std::vector<std::int32_t> slots_;  // index into entries_, or -1; a power of two long
};

}  // namespace torvek
