// The fast engine's knowledge table: strengths are told apart by their bits, the table grows past
// any size a period reaches, and what a partial integration settles is only what it can.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "driver/fast/demand_knowledge.hpp"
#include "driver/fast/lane_batch.hpp"
#include "testing/record_io.hpp"

namespace torvek {
namespace {

TEST(KnowledgeTable, FindsEveryStrengthByItsBitsAcrossGrowthClearAndSwap) {
  KnowledgeTable table;
  std::vector<double> strengths;
  // Neighbouring doubles, signed zeros and a wide spread, far more than a period integrates.
  for (int i = 0; i < 3000; ++i) strengths.push_back(1.0 + 0.37 * i);
  double x = 0.25;
  for (int i = 0; i < 50; ++i, x = std::nextafter(x, 1.0)) strengths.push_back(x);
  strengths.push_back(0.0);
  strengths.push_back(-0.0);
  strengths.push_back(0.5);
  for (std::size_t i = 0; i < strengths.size(); ++i) {
    DemandKnowledge& k = table.at(strengths[i]);
    EXPECT_FALSE(k.complete) << "entry " << i << " was already there";
    k.complete = true;
    k.demand = static_cast<double>(i);
  }
  ASSERT_EQ(table.entries().size(), strengths.size());
  for (std::size_t i = 0; i < strengths.size(); ++i) {
    const DemandKnowledge* k = table.find(strengths[i]);
    ASSERT_NE(k, nullptr) << "entry " << i;
    EXPECT_EQ(k->demand, static_cast<double>(i)) << "entry " << i;
    EXPECT_EQ(&table.at(strengths[i]), k) << "at() of a known strength inserts nothing";
  }
  EXPECT_EQ(table.entries().size(), strengths.size());
  EXPECT_EQ(table.find(std::nextafter(0.5, 0.0)), nullptr);
  EXPECT_EQ(table.find(x), nullptr) << "the next double after the run of neighbours";

  KnowledgeTable other;
  other.at(7.0).demand = 3.0;
  table.swap(other);
  ASSERT_NE(table.find(7.0), nullptr);
  EXPECT_EQ(table.find(0.5), nullptr);
  ASSERT_NE(other.find(0.5), nullptr);
  other.clear();
  EXPECT_TRUE(other.entries().empty());
  for (const double x : strengths) EXPECT_EQ(other.find(x), nullptr);
  other.at(0.5).demand = 1.0;  // usable again after a clear
  EXPECT_EQ(other.find(0.5)->demand, 1.0);
}

// A table that has grown keeps its slots; a clear after a period that filled few of them resets
// only those, and must leave no probe chain pointing at a dropped entry.
TEST(KnowledgeTable, ASparseClearForgetsEveryEntryOfAGrownTable) {
  KnowledgeTable table;
  for (int i = 0; i < 1500; ++i) table.at(1.0 + 0.37 * i);  // grows the slots far past 600 entries
  table.clear();
  for (int round = 0; round < 3; ++round) {
    std::vector<double> strengths;
    for (int i = 0; i < 600; ++i)
      strengths.push_back(0.5 + 0.013 * (i + round));  // many probe collisions
    for (std::size_t i = 0; i < strengths.size(); ++i)
      table.at(strengths[i]).demand = static_cast<double>(i);
    for (std::size_t i = 0; i < strengths.size(); ++i) {
      ASSERT_NE(table.find(strengths[i]), nullptr) << "round " << round << " entry " << i;
      EXPECT_EQ(table.find(strengths[i])->demand, static_cast<double>(i))
          << "round " << round << " entry " << i;
    }
    table.clear();
    EXPECT_TRUE(table.entries().empty());
    for (std::size_t i = 0; i < strengths.size(); ++i)
      EXPECT_EQ(table.find(strengths[i]), nullptr)
          << "round " << round << " entry " << i << " outlived the clear";
  }
}

// A lane may stop once its partial ratio reaches the exit ratio: the threshold itself for "below",
// the next double above it for "above" (a ratio strictly above), never for an exact demand.
TEST(ExitRatio, IsTheLeastRatioThatSettlesTheQuestion) {
  const double inf = std::numeric_limits<double>::infinity();
  const double thresholds[] = {4.0,
                               3.99,
                               4.01,
                               1.0,
                               0.5,
                               1e-300,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               0.0,
                               -0.0,
                               -1.0,
                               inf,
                               -inf};
  for (const double t : thresholds) {
    EXPECT_EQ(testing::bits(exit_ratio_for({2.0, Ask::above, t})),
              testing::bits(std::nextafter(t, inf)))
        << t;
    EXPECT_EQ(testing::bits(exit_ratio_for({2.0, Ask::below, t})), testing::bits(t)) << t;
    EXPECT_TRUE(std::isnan(exit_ratio_for({2.0, Ask::exact, t}))) << t;
  }
  EXPECT_TRUE(
      std::isnan(exit_ratio_for({2.0, Ask::above, std::numeric_limits<double>::quiet_NaN()})));
}

TEST(KnowledgeTable, SettlesOnlyWhatTheKnowledgeProves) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    DemandKnowledge k;
    Ask ask;
    double threshold;
    Answer expected;
  };
  const Case cases[] = {
      {"complete, below", {true, 3.0, 0}, Ask::below, 4.0, Answer::yes},
      {"complete, not below at equality", {true, 4.0, 0}, Ask::below, 4.0, Answer::no},
      {"complete, above", {true, 4.5, 0}, Ask::above, 4.0, Answer::yes},
      {"complete, not above at equality", {true, 4.0, 0}, Ask::above, 4.0, Answer::no},
      {"complete, exact demand known", {true, 4.0, 0}, Ask::exact, 0.0, Answer::yes},
      {"complete, against a NaN threshold", {true, 4.0, 0}, Ask::below, nan, Answer::no},
      {"partial ratio at the threshold: not below", {false, 0, 4.0}, Ask::below, 4.0, Answer::no},
      {"partial ratio under the threshold: unknown",
       {false, 0, 3.9},
       Ask::below,
       4.0,
       Answer::unknown},
      {"partial ratio above: above", {false, 0, 4.1}, Ask::above, 4.0, Answer::yes},
      {"partial ratio at the threshold: above unknown",
       {false, 0, 4.0},
       Ask::above,
       4.0,
       Answer::unknown},
      {"a zero partial ratio proves nothing", {false, 0, 0.0}, Ask::below, 0.0, Answer::unknown},
      {"a NaN partial ratio proves nothing", {false, 0, nan}, Ask::above, 1.0, Answer::unknown},
      {"partial, exact demand unknown", {false, 0, 9.0}, Ask::exact, 0.0, Answer::unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(settle(c.k, c.ask, c.threshold), c.expected) << c.what;
}

}  // namespace
}  // namespace torvek
