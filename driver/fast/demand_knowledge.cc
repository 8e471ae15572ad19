#include "driver/fast/demand_knowledge.hpp"

#include <algorithm>

namespace torvek {

Answer settle(const DemandKnowledge& k, Ask ask, double threshold) {
  if (k.complete) {
    switch (ask) {
      case Ask::below: return k.demand < threshold ? Answer::yes : Answer::no;
      case Ask::above: return k.demand > threshold ? Answer::yes : Answer::no;
      case Ask::exact:
      case Ask::in_band: return Answer::yes;
    }
  }
  // A positive partial ratio L bounds the final demand from below (D >= L): the peak only grows and
  // division by a positive yield displacement is monotone.
  const double L = k.ratio_bound;
  if (ask == Ask::below && L > 0.0 && L >= threshold) return Answer::no;
  if (ask == Ask::above && L > 0.0 && L > threshold) return Answer::yes;
  return Answer::unknown;
}

namespace {
constexpr std::size_t kInitialSlots = 256;  // a period rarely integrates more than 100 strengths
}

KnowledgeTable::KnowledgeTable() : slots_(kInitialSlots, -1) { entries_.reserve(kInitialSlots / 2); }

// Linear probing from a multiplicative hash of the bits; the table is kept at most half full.
std::size_t KnowledgeTable::slot_of(std::uint64_t bits) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  for (;;) {
    const std::int32_t e = slots_[s];
    if (e < 0 || strength_bits(entries_[static_cast<std::size_t>(e)].strength) == bits) return s;
    s = (s + 1) & mask;
  }
}

const DemandKnowledge* KnowledgeTable::find(double strength) const {
  const std::int32_t e = slots_[slot_of(strength_bits(strength))];
  return e < 0 ? nullptr : &entries_[static_cast<std::size_t>(e)].knowledge;
}

DemandKnowledge& KnowledgeTable::at(double strength) {
  std::size_t s = slot_of(strength_bits(strength));
  if (slots_[s] >= 0) return entries_[static_cast<std::size_t>(slots_[s])].knowledge;
  if (2 * (entries_.size() + 1) > slots_.size()) {
    grow();
    s = slot_of(strength_bits(strength));
  }
  slots_[s] = static_cast<std::int32_t>(entries_.size());
  entries_.push_back(Entry{strength, {}, false, 0.0, 0.0});
  return entries_.back().knowledge;
}

void KnowledgeTable::grow() {
  slots_.assign(slots_.size() * 2, -1);
  for (std::size_t e = 0; e < entries_.size(); ++e)
    slots_[slot_of(strength_bits(entries_[e].strength))] = static_cast<std::int32_t>(e);
}

// Only the slots the entries took are reset: a period fills a few tens of a table that has grown
// to hundreds of slots, and the tables are cleared every period. They are reset newest first, so
// that each entry's probe still finds it (the slots it passed were taken by older entries, which
// are still in place; grow() inserts again in the same order).
void KnowledgeTable::clear() {
  if (entries_.empty()) return;
  if (4 * entries_.size() >= slots_.size()) {
    std::fill(slots_.begin(), slots_.end(), -1);
  } else {
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) slots_[slot_of(strength_bits(e->strength))] = -1;
  }
  entries_.clear();
}

}  // namespace torvek
