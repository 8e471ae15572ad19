// The bit-keyed table: keys are told apart by their bits alone, a key maps to the value first
// inserted under it, values keep their insertion order through growth, and a cleared table (cleared
// sparsely or in full) knows none of its old keys and takes new ones.
#include "common/bit_keyed_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace torvek {
namespace {

double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Keys from `from` on whose probes all start at one slot of a table of `slots` slots (the slot of
// key 0): the longest chains a table meets, which a clear must undo completely.
std::vector<std::uint64_t> colliding_keys(std::size_t count, std::size_t slots,
                                          std::uint64_t from) {
  std::vector<std::uint64_t> keys;
  const std::size_t target = static_cast<std::size_t>(bit_hash(0) >> 32) & (slots - 1);
  for (std::uint64_t k = from; keys.size() < count; ++k)
    if ((static_cast<std::size_t>(bit_hash(k) >> 32) & (slots - 1)) == target) keys.push_back(k);
  return keys;
}

TEST(BitKeyedTable, TellsKeysApartByTheirBitsAlone) {
  const double quiet_nan = std::numeric_limits<double>::quiet_NaN();
  // Pairs a comparison of values would confuse or could not even make.
  const std::vector<std::pair<std::string, double>> doubles = {
      {"+0", 0.0},
      {"-0", -0.0},
      {"quiet NaN", quiet_nan},
      {"NaN with another payload", from_bits(bits_of(quiet_nan) | 1)},
      {"0.25", 0.25},
      {"the double after 0.25", std::nextafter(0.25, 1.0)},
      {"the double before 0.25", std::nextafter(0.25, 0.0)},
      {"all bits set", from_bits(~0ull)},
      {"infinity", std::numeric_limits<double>::infinity()},
  };
  BitKeyedTable<int> table;
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    const auto [value, inserted] = table.insert(bits_of(doubles[i].second), static_cast<int>(i));
    EXPECT_TRUE(inserted) << doubles[i].first << " was taken for an earlier key";
    EXPECT_EQ(*value, static_cast<int>(i)) << doubles[i].first;
  }
  ASSERT_EQ(table.size(), doubles.size());
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    const int* v = table.find(bits_of(doubles[i].second));
    ASSERT_NE(v, nullptr) << doubles[i].first;
    EXPECT_EQ(*v, static_cast<int>(i)) << doubles[i].first;
    // Inserting a known key again finds the first value and changes nothing.
    const auto [again, inserted] = table.insert(bits_of(doubles[i].second), -1);
    EXPECT_FALSE(inserted) << doubles[i].first;
    EXPECT_EQ(again, v) << doubles[i].first;
    EXPECT_EQ(*again, static_cast<int>(i)) << doubles[i].first;
  }
  EXPECT_EQ(table.size(), doubles.size());
  EXPECT_EQ(table.find(bits_of(1.0)), nullptr);
  EXPECT_EQ(table.find(bits_of(std::nextafter(0.25, 1.0)) + 1), nullptr);
}

// From a table of four slots through many growths, with keys that collide in the first size.
TEST(BitKeyedTable, KeepsEveryKeyAndTheInsertionOrderAsItGrows) {
  BitKeyedTable<std::uint64_t> table(4);
  std::vector<std::uint64_t> keys = colliding_keys(20, 4, 7);
  for (int i = 0; i < 2000; ++i) keys.push_back(bits_of(3.0 + 0.01 * i));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(table.insert(keys[i], keys[i] ^ 0x5555).second) << "key " << i;
    if (i % 211 == 0) {
      for (std::size_t j = 0; j <= i; ++j) {
        const std::uint64_t* v = table.find(keys[j]);
        ASSERT_NE(v, nullptr) << "key " << j << " lost after " << i + 1 << " insertions";
        ASSERT_EQ(*v, keys[j] ^ 0x5555) << "key " << j;
      }
    }
  }
  ASSERT_EQ(table.values().size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(table.values()[i], keys[i] ^ 0x5555) << "value " << i;
}

// A clear that resets only the slots its entries took (few entries in a large table) and one that
// resets them all (a full table) both forget every key, however long the chains were, and leave no
// chain that leads a new key astray: each round fills the chain the round before left with fewer
// keys, so that a slot left behind would still lead to an old key past the new ones. Swapping
// exchanges everything.
TEST(BitKeyedTable, ForgetsEveryKeyAtAClearSparseOrFull) {
  struct Case {
    const char* name;
    std::size_t keys;  // in the first round, all in one chain
    bool grown_first;  // the table first grows from 256 to 1,024 slots
  };
  const Case cases[] = {
      {"sparse clear of one long chain", 60, false},
      {"full clear of a table near half full", 127, false},
      {"sparse clear of a grown table", 100, true},
  };
  for (const Case& c : cases) {
    BitKeyedTable<int> table(256);
    if (c.grown_first) {
      for (int i = 0; i < 400; ++i) table.insert(bits_of(1.0 + 0.37 * i), i);
      table.clear();
      EXPECT_EQ(table.size(), 0u) << c.name;
    }
    const std::size_t slots = c.grown_first ? 1024 : 256;
    std::vector<std::uint64_t> previous;
    std::size_t count = c.keys;
    for (int round = 0; round < 4; ++round, count = count / 3 + 1) {
      const std::vector<std::uint64_t> keys =
          colliding_keys(count, slots, 1 + 1'000'000ull * round);
      for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(table.insert(keys[i], static_cast<int>(i)).second)
            << c.name << ", round " << round << ", key " << i;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const int* v = table.find(keys[i]);
        ASSERT_NE(v, nullptr) << c.name << ", round " << round << ", key " << i;
        EXPECT_EQ(*v, static_cast<int>(i)) << c.name << ", round " << round << ", key " << i;
      }
      for (std::size_t i = 0; i < previous.size(); ++i)
        EXPECT_EQ(table.find(previous[i]), nullptr)
            << c.name << ", round " << round << ": key " << i
            << " of the round before outlived the clear";
      table.clear();
      EXPECT_EQ(table.size(), 0u) << c.name;
      EXPECT_TRUE(table.values().empty()) << c.name;
      for (const std::uint64_t k : keys)
        EXPECT_EQ(table.find(k), nullptr) << c.name << ", round " << round;
      previous = keys;
    }
  }

  BitKeyedTable<int> a, b;
  a.insert(bits_of(1.0), 1);
  b.insert(bits_of(2.0), 2);
  b.insert(bits_of(3.0), 3);
  a.swap(b);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(*a.find(bits_of(3.0)), 3);
  EXPECT_EQ(a.find(bits_of(1.0)), nullptr);
  EXPECT_EQ(*b.find(bits_of(1.0)), 1);
  EXPECT_EQ(b.find(bits_of(2.0)), nullptr);
}

}  // namespace
}  // namespace torvek
