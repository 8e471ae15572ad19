// The lanes the short-record lookahead adds to a pass, from searches stuck at a scan trial and at a
// centre: the stuck question first, then the questions the search asks next under each answer it
// forks (a scan that goes on or stops; a centre that moves up), run on through what the period
// knows and what the line has already assumed (a question answered from an assumption still takes
// a lane, since the search will ask it), nearest first, up to the lanes it may take.
#include "driver/fast/fork_lookahead.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "testing/record_io.hpp"

namespace torvek {
namespace {

using testing::bits;

constexpr double kRunsToTheEnd = std::numeric_limits<double>::quiet_NaN();

struct Lane {
  double strength;
  double exit_ratio;  // NaN: runs to the end of the record
};

struct Case {
  std::string what;
  SearchThresholds thresholds;
  CarriedSearchState state;
  std::vector<std::pair<double, double>> known;  // strengths whose exact demand the period knows
  std::size_t lanes;
  std::vector<Lane> expected;
};

TEST(ForkLookahead, AddsTheQuestionsTheSearchAsksUnderEachForkedAnswer) {
  const SearchThresholds mu4 = make_thresholds(4.0);
  const double above_mu_minus =
      std::nextafter(mu4.mu_minus, std::numeric_limits<double>::infinity());
  // The refinement alone (no scans: mu + 0.01 not above 0, mu - 0.01 not below 100) from the
  // bracket [1, 3], whose ends the period knows: the search is stuck at the centre 2, and the
  // centre moved up is 2.5, then 2.75 (their low ends are the centres assumed below the target,
  // their high end is 3 again).
  const SearchThresholds refinement{4.0, -1.0, 200.0, 4.04};
  const CarriedSearchState bracket{2.0, 0, 1.0, 3.0};
  const std::vector<std::pair<double, double>> ends = {{1.0, 6.0}, {3.0, 3.5}};
  // The bracket [0.9, 3.1] begins the refinement at the centre 2 with ends a rounding away from
  // 0.9 and 3.1; moved up, the centre's low end is a rounding away from 2 and its high end from its
  // predecessor's.
  const double centre = (3.1 + 0.9) * 0.5, half = (3.1 - 0.9) * 0.5;
  const double moved = (centre + (centre + half)) * 0.5,
               moved_half = std::fabs(centre - (centre + half)) * 0.5;
  const double moved_high = moved + moved_half;
  const Case cases[] = {
      // A period's first scan trial at the carried centre 2: the downward scan going on asks 1.99;
      // stopping, the upward scan starts at 2 again (the same lane, no new one) and goes on
      // to 2.01.
      {"first scan trial",
       mu4,
       CarriedSearchState{},
       {},
       3,
       {{2.0, mu4.mu_plus}, {2.0 - 0.01, mu4.mu_plus}, {0.01 + 2.0, above_mu_minus}}},
      {"first scan trial, two lanes",
       mu4,
       CarriedSearchState{},
       {},
       2,
       {{2.0, mu4.mu_plus}, {2.0 - 0.01, mu4.mu_plus}}},
      {"first scan trial, one lane", mu4, CarriedSearchState{}, {}, 1, {{2.0, mu4.mu_plus}}},
      // The downward scan's next trial already known below mu + 0.01: the scan goes on past it.
      {"a scan trial already known",
       mu4,
       CarriedSearchState{},
       {{2.0 - 0.01, 3.0}},
       3,
       {{2.0, mu4.mu_plus}, {2.0 - 2 * 0.01, mu4.mu_plus}, {0.01 + 2.0, above_mu_minus}}},
      {"centre",
       refinement,
       bracket,
       ends,
       3,
       {{2.0, kRunsToTheEnd}, {2.5, kRunsToTheEnd}, {2.75, kRunsToTheEnd}}},
      {"centre, two lanes",
       refinement,
       bracket,
       ends,
       2,
       {{2.0, kRunsToTheEnd}, {2.5, kRunsToTheEnd}}},
      // The high end 3 not known: the search is stuck there; with a demand above the target the end
      // is raised by 5 % to 3.15, without it the centre 2 comes next.
      {"high end",
       refinement,
       bracket,
       {{1.0, 6.0}},
       3,
       {{3.0, std::nextafter(4.0, 5.0)},
        {3.0 * 1.05, std::nextafter(4.0, 5.0)},
        {2.0, kRunsToTheEnd}}},
      // Further down the tree: 3 above the target, 3.15 not, so the centre 2 (already a lane),
      // moved
      // up to 2.575 with its high end 3.15 again, whose comparison that line has assumed.
      {"high end, five lanes",
       refinement,
       bracket,
       {{1.0, 6.0}},
       5,
       {{3.0, std::nextafter(4.0, 5.0)},
        {3.0 * 1.05, std::nextafter(4.0, 5.0)},
        {2.0, kRunsToTheEnd},
        {3.0 * 1.05 * 1.05, std::nextafter(4.0, 5.0)},
        {(2.0 + 3.0 * 1.05) * 0.5, kRunsToTheEnd}}},
      // Moved up, the low end is taken to answer as the centre it rounds from, and the line goes on
      // to the high end, which is new; the search will ask the low end too, so it takes a lane
      // first.
      {"rounded ends",
       refinement,
       CarriedSearchState{2.0, 0, 0.9, 3.1},
       {{centre - half, 6.0}, {centre + half, 3.5}},
       3,
       {{centre, kRunsToTheEnd},
        {moved - moved_half, 4.0},
        {moved_high, std::nextafter(4.0, 5.0)}}},
      {"rounded ends, four lanes",
       refinement,
       CarriedSearchState{2.0, 0, 0.9, 3.1},
       {{centre - half, 6.0}, {centre + half, 3.5}},
       4,
       {{centre, kRunsToTheEnd},
        {moved - moved_half, 4.0},
        {moved_high, std::nextafter(4.0, 5.0)},
        {moved_high * 1.05, std::nextafter(4.0, 5.0)}}},
  };
  for (const Case& c : cases) {
    KnowledgeTable known;
    for (const auto& [strength, demand] : c.known) {
      DemandKnowledge& k = known.at(strength);
      k.complete = true;
      k.demand = demand;
    }
    SearchMachine search;
    search.start(c.thresholds, c.state);
    ASSERT_FALSE(answer_from(search, known)) << c.what;
    const LookaheadPeriod period{&known, 1.0, 0.1, nullptr};
    EngineStats stats;
    std::vector<LaneRequest> requests;
    ForkLookahead forks;
    forks.explore(search, period, c.lanes, 32, stats, requests);
    ASSERT_EQ(requests.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(bits(requests[i].strength), bits(c.expected[i].strength))
          << c.what << ", lane " << i << ": " << requests[i].strength << " instead of "
          << c.expected[i].strength;
      EXPECT_EQ(bits(requests[i].exit_ratio), bits(c.expected[i].exit_ratio))
          << c.what << ", lane " << i;
      EXPECT_EQ(requests[i].into, &known) << c.what;
    }
  }
}

}  // namespace
}  // namespace torvek
