// The fast engine's guesses of the search's answers. They only steer which strengths are integrated
// ahead, so what matters is that they read the curve they are given: a guess that ignores it costs
// a kernel pass per wrong line, never a result.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "driver/fast/answer_guess.hpp"
#include "driver/fast/demand_knowledge.hpp"

namespace torvek {
namespace {

constexpr double kMu = 4.0;

// A power-law curve D = mu (x / 0.3)^-2: demand mu at strength 0.3.
double demand_at(double x) { return kMu * std::pow(x / 0.3, -2.0); }
// The strength of demand d on that curve.
double strength_of(double d) { return 0.3 * std::sqrt(kMu / d); }

void integrate_exactly(KnowledgeTable& table, double x) {
  DemandKnowledge& k = table.at(x);
  k.complete = true;
  k.demand = demand_at(x);
}

DemandCurve curve_of(const KnowledgeTable& table) {
  DemandCurve c;
  c.take(table);
  return c;
}

// The curve of exactly known (strength, demand) points.
DemandCurve curve_through(std::initializer_list<std::pair<double, double>> points) {
  KnowledgeTable table;
  for (const auto& [x, d] : points) {
    table.at(x).complete = true;
    table.at(x).demand = d;
  }
  return curve_of(table);
}

TEST(AnswerGuess, TheBandAndTheComparisonsFollowTheKnownCurve) {
  // Two exact points well away from the questions, so that only the curve's shape decides.
  KnowledgeTable table;
  integrate_exactly(table, 0.25);
  integrate_exactly(table, 0.36);
  const DemandCurve here = curve_of(table), none;
  struct Case {
    const char* what;
    Query q;
    bool likely;  // the guess leans to yes (else to no)
  };
  const Case cases[] = {
      {"centre on the target: inside the band", {strength_of(kMu), Ask::in_band, 0.0}, true},
      {"centre 0.3 % above the target: inside",
       {strength_of(kMu * 1.003), Ask::in_band, 0.0},
       true},
      {"centre 5 % above the target: outside", {strength_of(kMu * 1.05), Ask::in_band, 0.0}, false},
      {"centre 5 % below the target: outside", {strength_of(kMu * 0.95), Ask::in_band, 0.0}, false},
      {"centre demand 5 % above mu", {strength_of(kMu * 1.05), Ask::exact, 0.0}, true},
      {"centre demand 5 % below mu", {strength_of(kMu * 0.95), Ask::exact, 0.0}, false},
      {"below mu + 0.01 at demand 0.9 mu", {strength_of(kMu * 0.9), Ask::below, kMu + 0.01}, true},
      {"below mu + 0.01 at demand 1.1 mu", {strength_of(kMu * 1.1), Ask::below, kMu + 0.01}, false},
      {"above mu - 0.01 at demand 1.1 mu", {strength_of(kMu * 1.1), Ask::above, kMu - 0.01}, true},
      {"above mu - 0.01 at demand 0.9 mu", {strength_of(kMu * 0.9), Ask::above, kMu - 0.01}, false},
  };
  for (const Case& c : cases) {
    const double p = likely_yes(here, none, c.q, kMu);
    if (c.likely) {
      EXPECT_GT(p, 0.8) << c.what;
    } else {
      EXPECT_LT(p, 0.2) << c.what;
    }
    // A period that knows too little borrows its neighbour's curve for the same guess.
    KnowledgeTable one;
    integrate_exactly(one, 0.25);
    EXPECT_EQ(likely_yes(curve_of(one), here, c.q, kMu) > 0.5, c.likely) << c.what << ", borrowed";
  }
}

TEST(AnswerGuess, AtAJumpOfTheCurveNeitherSideIsFavoured) {
  // Demand 10 % above mu just below 0.3 and 10 % below it just above: the bisection of a short
  // record can chase such a jump for all its moves, and the demand between is either side's, not a
  // mean.
  const DemandCurve jump = curve_through({{0.3, kMu * 1.1}, {0.3003, kMu * 0.9}});
  const double between = 0.30015;
  EXPECT_NEAR(likely_yes(jump, DemandCurve{}, {between, Ask::exact, 0.0}, kMu), 0.5, 0.1);
  EXPECT_NEAR(likely_yes(jump, DemandCurve{}, {between, Ask::below, kMu}, kMu), 0.5, 0.1);
  EXPECT_LT(likely_yes(jump, DemandCurve{}, {between, Ask::in_band, 0.0}, kMu), 0.2);
  // The same two demands a fifth of the strength apart are a smooth curve, read as one.
  const DemandCurve gentle = curve_through({{0.3, kMu * 1.1}, {0.36, kMu * 0.9}});
  EXPECT_GT(likely_yes(gentle, DemandCurve{}, {0.3001, Ask::exact, 0.0}, kMu), 0.8);
  EXPECT_LT(likely_yes(gentle, DemandCurve{}, {0.3599, Ask::exact, 0.0}, kMu), 0.2);
}

TEST(AnswerGuess, AnEntryCompletedAfterAReadingIsReadWithItsDemand) {
  // The curve is read before every pass while the table fills: a strength first known only from a
  // partial run, later exactly, must count with its exact demand from then on.
  KnowledgeTable table;
  integrate_exactly(table, 0.25);
  const double late = strength_of(kMu * 1.2);
  table.at(late).ratio_bound = 1.0;  // partial: a lower bound only
  const Query q{strength_of(kMu), Ask::in_band, 0.0};
  // One exact point: no curve of its own, and no neighbour to borrow from.
  EXPECT_EQ(likely_yes(curve_of(table), DemandCurve{}, q, kMu), 0.5);

  DemandKnowledge& k = table.at(late);
  k.complete = true;
  k.demand = demand_at(late);
  EXPECT_GT(likely_yes(curve_of(table), DemandCurve{}, q, kMu), 0.8);

  // A table cleared and filled again with other strengths is read afresh.
  table.clear();
  integrate_exactly(table, 0.2);
  table.at(0.45).complete = true;
  table.at(0.45).demand = demand_at(0.45) * 2.0;  // a curve twice as steep as before near 0.3
  const double p = likely_yes(curve_of(table), DemandCurve{}, q, kMu);
  EXPECT_LT(p, 0.2);
}

TEST(AnswerGuess, ComparisonsWithMuReadTheNearestPointsAndTheScansTheMonotoneShortcut) {
  // A jagged stretch of curve: a weaker strength already below mu, and the two points nearest the
  // question both above it. The weaker point comes first in the table, as the search's scan leaves
  // it.
  const DemandCurve jagged =
      curve_through({{0.28, kMu * 0.97}, {0.30, kMu * 1.10}, {0.31, kMu * 1.05}});
  struct Case {
    const char* what;
    Query q;
    bool likely;  // the guess leans to yes (else to no)
  };
  const Case cases[] = {
      // Near mu the nearest points decide, not a point further off on the other side of mu.
      {"centre demand above mu", {0.305, Ask::exact, 0.0}, true},
      {"low end below mu", {0.305, Ask::below, kMu}, false},
      {"high end above mu", {0.305, Ask::above, kMu}, true},
      // The scans compare with mu +- 0.01 further from the target, where the shortcut holds.
      {"scan down below mu + 0.01", {0.305, Ask::below, kMu + 0.01}, true},
  };
  for (const Case& c : cases) {
    const double p = likely_yes(jagged, DemandCurve{}, c.q, kMu);
    if (c.likely) {
      EXPECT_GT(p, 0.8) << c.what;
    } else {
      EXPECT_LT(p, 0.2) << c.what;
    }
  }
}

TEST(AnswerGuess, APeriodThatKnowsLittleReadsItsNeighbourMovedToWhatItKnows) {
  // The neighbour's curve D = mu (x / 0.3)^-2 and, before it, one the same shape; a period's own
  // curve lies a constant factor off its neighbour's.
  const auto scaled = [](double factor) {
    KnowledgeTable table;
    for (const double x : {0.25, 0.36}) {
      table.at(x).complete = true;
      table.at(x).demand = demand_at(x) * factor;
    }
    return curve_of(table);
  };
  struct Case {
    const char* what;
    double own;               // the factor of the period's one own point at 0.25 (0: it knows none)
    double before;            // the factor of the curve before the neighbour (0: none given)
    double neighbour_demand;  // the neighbour's demand at the question, in units of mu
    bool above;               // the centre's demand is guessed above mu
  };
  const Case cases[] = {
      // One point of its own, 10 % above or below the neighbour: the neighbour's slope through it.
      {"own point 10 % above the neighbour", 1.1, 0.0, 0.94, true},
      {"own point 10 % below the neighbour", 0.9, 0.0, 1.07, false},
      // None of its own: the neighbour moved on by half its change from the period before it.
      {"curves rising 4 % a period", 0.0, 1.0 / 1.04, 0.99, true},
      {"curves falling 4 % a period", 0.0, 1.04, 1.01, false},
      {"no trend known: the neighbour as it is, below", 0.0, 0.0, 0.99, false},
      {"no trend known: the neighbour as it is, above", 0.0, 0.0, 1.01, true},
  };
  const DemandCurve neighbour = scaled(1.0);
  for (const Case& c : cases) {
    KnowledgeTable own;
    if (c.own > 0.0) {
      own.at(0.25).complete = true;
      own.at(0.25).demand = demand_at(0.25) * c.own;
    }
    const DemandCurve before = scaled(c.before);
    const Query q{strength_of(kMu * c.neighbour_demand), Ask::exact, 0.0};
    const double p =
        likely_yes(curve_of(own), neighbour, q, kMu, c.before > 0.0 ? &before : nullptr);
    if (c.above) {
      EXPECT_GT(p, 0.8) << c.what;
    } else {
      EXPECT_LT(p, 0.2) << c.what;
    }
  }
}

TEST(AnswerGuess, ANeighbourThatKnowsTheCurveNearTheQuestionLendsItsShape) {
  // The neighbour knows D = mu (x / 0.3)^-2 just either side of 0.3; the period's own two points
  // lie far apart, the far one off that shape, so that a line through them points the wrong way at
  // 0.3.
  const DemandCurve neighbour = curve_through({{0.29, demand_at(0.29)}, {0.31, demand_at(0.31)}});
  struct Case {
    const char* what;
    double near_factor;  // the period's point at 0.2, as a factor of the neighbour's curve there
    double far_demand;   // its point at 0.5, in units of mu
    double x;
    bool above;
  };
  const Case cases[] = {
      // Own line: 1.49 mu; the neighbour's shape through the point at 0.2: 0.98 mu.
      {"own far point high, the neighbour's shape below mu", 1.0, 0.9, 0.303, false},
      // Own line: 0.74 mu; the neighbour's curve (0.97 mu) moved 10 % up through the point at 0.2.
      {"own far point low, the neighbour's shape above mu", 1.1, 0.18, 0.305, true},
  };
  for (const Case& c : cases) {
    const DemandCurve own =
        curve_through({{0.2, demand_at(0.2) * c.near_factor}, {0.5, kMu * c.far_demand}});
    const double p = likely_yes(own, neighbour, {c.x, Ask::exact, 0.0}, kMu);
    if (c.above) {
      EXPECT_GT(p, 0.8) << c.what;
    } else {
      EXPECT_LT(p, 0.2) << c.what;
    }
  }
}

}  // namespace
}  // namespace torvek
