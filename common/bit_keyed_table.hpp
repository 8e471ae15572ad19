// A small table keyed by 64-bit patterns, for the fast engine's per-period tables of strengths.
//
// Two strengths are the same trial only when their bits are (0 and -0 are two trials, a NaN is
// whatever its bits say), so the tables key on a double's bit pattern, never on its value. A period
// integrates some tens of strengths and its tables are cleared every period, so the table is a flat
// open-addressing hash: linear probing from a multiplicative hash, kept at most half full, no node
// per entry, no allocation once it has grown to a period's size, and a clear that resets only the
// slots its entries took. Values stay in the order their keys were first inserted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace torvek {

inline std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The multiplicative (Fibonacci) hash of a bit pattern: its high bits mix every bit of the key.
inline std::uint64_t bit_hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

template <class Value>
class BitKeyedTable {
 public:
  // initial_slots: a power of two, twice the entries the table holds before it first grows.
  explicit BitKeyedTable(std::size_t initial_slots = 256) : slots_(initial_slots, -1) {
    keys_.reserve(initial_slots / 2);
    values_.reserve(initial_slots / 2);
  }

  const Value* find(std::uint64_t key) const {
    const std::int32_t e = slots_[slot_of(key)];
    return e < 0 ? nullptr : &values_[static_cast<std::size_t>(e)];
  }

  // The value under `key`, and whether it was inserted now (as `value`) rather than found.
  std::pair<Value*, bool> insert(std::uint64_t key, const Value& value) {
    std::size_t s = slot_of(key);
    if (slots_[s] >= 0) return {&values_[static_cast<std::size_t>(slots_[s])], false};
    if (2 * (keys_.size() + 1) > slots_.size()) {
      grow();
      s = slot_of(key);
    }
    slots_[s] = static_cast<std::int32_t>(keys_.size());
    keys_.push_back(key);
    values_.push_back(value);
    return {&values_.back(), true};
  }

  // In the order their keys were first inserted.
  const std::vector<Value>& values() const { return values_; }
  std::size_t size() const { return keys_.size(); }

  // Only the slots the entries took are reset when they are few beside the slots (a table that grew
  // to hundreds of slots holds a few tens after most periods). They are reset newest first, so that
  // each entry's probe still finds it: the slots it passed were taken by older entries, which are
  // still in place (grow() inserts again in the same order).
  void clear() {
    if (keys_.empty()) return;
    if (4 * keys_.size() >= slots_.size()) {
      std::fill(slots_.begin(), slots_.end(), -1);
    } else {
      for (auto k = keys_.rbegin(); k != keys_.rend(); ++k) slots_[slot_of(*k)] = -1;
    }
    keys_.clear();
    values_.clear();
  }

  void swap(BitKeyedTable& other) noexcept {
    keys_.swap(other.keys_);
    values_.swap(other.values_);
    slots_.swap(other.slots_);
  }

 private:
  // The slot that holds `key`, or the empty slot where it would go.
  std::size_t slot_of(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = static_cast<std::size_t>(bit_hash(key) >> 32) & mask;
    for (;;) {
      const std::int32_t e = slots_[s];
      if (e < 0 || keys_[static_cast<std::size_t>(e)] == key) return s;
      s = (s + 1) & mask;
    }
  }

  void grow() {
    slots_.assign(slots_.size() * 2, -1);
    for (std::size_t e = 0; e < keys_.size(); ++e)
      slots_[slot_of(keys_[e])] = static_cast<std::int32_t>(e);
  }

  std::vector<std::uint64_t> keys_;
  std::vector<Value> values_;
  std::vector<std::int32_t> slots_;  // index into keys_ and values_, or -1; a power of two long
};

}  // namespace torvek
