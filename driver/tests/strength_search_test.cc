#include "driver/strength_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "testing/record_io.hpp"

namespace torvek {
namespace {

using testing::bits;

// A stand-in for the oscillator: the demand is a known function of the strength.
class FunctionEvaluator final : public TrialEvaluator {
 public:
  explicit FunctionEvaluator(std::function<double(double)> f) : f_(std::move(f)) {}
  void integrate(double x) override {
    trials.push_back(x);
    last_ = f_(x);
  }
  double demand(double) override { return last_; }
  bool demand_below(double, double t) override { return last_ < t; }
  bool demand_above(double, double t) override { return last_ > t; }

  std::vector<double> trials;

 private:
  std::function<double(double)> f_;
  double last_ = 0;
};

TEST(StrengthSearch, WorkedExampleSixOverX) {
  FunctionEvaluator ev([](double x) { return 6.0 / x; });
  CarriedSearchState state;
  const SearchOutcome out = run_strength_search(make_thresholds(4.0), state, ev);
  ASSERT_TRUE(out.found);
  EXPECT_EQ(out.integrations, 68);
  EXPECT_EQ(ev.trials.size(), 68u);

  // 52 scan trials down to 1.49, one up at 2.0, then five refinement rounds, each re-deriving the
  // ends from the centre and moving it halfway towards the low end, as the formulas round.
  const double Fl = 2.0 - (51.0 * 0.01);
  EXPECT_EQ(bits(ev.trials[51]), bits(Fl));
  EXPECT_EQ(ev.trials[52], 2.0);
  double Fc = (2.0 + Fl) * 0.5;
  double W = (2.0 - Fl) * 0.5;
  double tested = Fc;
  for (int n = 1; n <= 5; ++n) {
    tested = Fc;
    const double low = Fc - W;
    W = std::fabs(Fc - low) * 0.5;
    Fc = (Fc + low) * 0.5;
  }
  EXPECT_EQ(bits(out.strength), bits(Fc));
  EXPECT_NEAR(out.strength, 1.49 + 0.51 / 64, 1e-15);
  EXPECT_EQ(out.centre_moves, 5);
  EXPECT_GE(out.centre_demand, 3.96);
  EXPECT_LT(out.centre_demand, 4.0);
  // The stored strength is the new midpoint, not the tested centre 1.49 + 0.51/32.
  EXPECT_EQ(bits(ev.trials.back()), bits(tested));
  EXPECT_NE(out.strength, tested);
  EXPECT_EQ(state.centre_strength, out.strength);
  EXPECT_EQ(state.step_count, 0);
}

TEST(StrengthSearch, ScansStopOnEqualityAndMakeOneTrialWhenAlreadyPast) {
  const double mu = 2.0;
  const SearchThresholds th = make_thresholds(mu);
  {
    // Demand exactly mu + 0.01 at the start: Ssup stops after one trial.
    FunctionEvaluator ev([&](double x) { return x == 2.0 ? th.mu_plus : 0.0; });
    CarriedSearchState state;
    run_strength_search(th, state, ev);
    ASSERT_GE(ev.trials.size(), 2u);
    EXPECT_EQ(ev.trials[0], 2.0);
    EXPECT_EQ(ev.trials[1], 2.0);  // Sinf's first trial, at the centre again
  }
  {
    // Demand exactly mu - 0.01 at the centre: Sinf stops after one trial.
    FunctionEvaluator ev([&](double x) { return x >= 2.0 ? th.mu_minus : 10.0; });
    CarriedSearchState state;
    run_strength_search(th, state, ev);
    // Ssup: 1.99 at 2.0 is below 2.01, so it steps once more, to a demand of 10.
    ASSERT_GE(ev.trials.size(), 4u);
    const double Fl = 2.0 - 0.01;
    EXPECT_EQ(ev.trials[0], 2.0);
    EXPECT_EQ(bits(ev.trials[1]), bits(Fl));
    EXPECT_EQ(ev.trials[2], 2.0);  // Sinf: mu - 0.01 is not above mu - 0.01, so one trial
    EXPECT_EQ(bits(ev.trials[3]), bits(((2.0 + Fl) * 0.5) - ((2.0 - Fl) * 0.5)));  // Bsup
  }
}

TEST(StrengthSearch, DownwardScanRepeatsItsLastPositiveStrength) {
  FunctionEvaluator ev([](double) { return 0.0; });
  CarriedSearchState state;
  state.centre_strength = 0.05;
  run_strength_search(make_thresholds(3.0), state, ev);
  const std::vector<double> first(ev.trials.begin(), ev.trials.begin() + 8);
  const std::vector<double> want = {0.05,
                                    0.05 - 0.01,
                                    0.05 - 2 * 0.01,
                                    0.05 - 3 * 0.01,
                                    0.05 - 4 * 0.01,
                                    0.05 - 4 * 0.01,
                                    0.05 - 4 * 0.01,
                                    0.05 - 4 * 0.01};
  EXPECT_EQ(first, want);
}

TEST(StrengthSearch, CarriedStepCountShortensTheDownwardScan) {
  // Demand never reaches the target: Ssup runs out of its budget of 100 - K trials.
  for (const auto& [K, ssup_trials] :
       std::vector<std::pair<int, int>>{{0, 100}, {30, 70}, {99, 1}, {150, 1}}) {
    int calls = 0;
    int ssup = -1;
    FunctionEvaluator ev([&](double x) {
      // Sinf's first trial is at the starting centre again; everything before it is Ssup.
      if (calls++ > 0 && x == 5.0 && ssup < 0) ssup = calls - 1;
      return 0.5;
    });
    CarriedSearchState state;
    state.centre_strength = 5.0;
    state.step_count = K;
    run_strength_search(make_thresholds(3.0), state, ev);
    EXPECT_EQ(ssup, ssup_trials) << "K = " << K;
  }
}

TEST(StrengthSearch, UpwardScanHasItsOwnBudgetOfOneHundred) {
  // A demand always above the target: Sinf stops after 100 trials at Fc + 0.99, then Binf widens.
  FunctionEvaluator ev([](double) { return 50.0; });
  CarriedSearchState state;
  run_strength_search(make_thresholds(4.0), state, ev);
  // Ssup: one trial (demand already reaches mu + 0.01). Then Sinf: 100 trials.
  ASSERT_GT(ev.trials.size(), 102u);
  EXPECT_EQ(bits(ev.trials[100]), bits((99.0 * 0.01) + 2.0));
  EXPECT_NEAR(ev.trials[101], 2.0, 1e-15);  // Bsup at Fc - W: the low end
  // Binf starts at Fc + W and then raises the end by 5 % per step.
  EXPECT_EQ(bits(ev.trials[103]), bits(ev.trials[102] * 1.05));
}

TEST(StrengthSearch, OutcomesOfDegenerateTargets) {
  struct Case {
    const char* name;
    double mu;
    std::function<double(double)> demand;
    bool found;
  };
  const Case cases[] = {
      {"zero response", 2.0, [](double) { return 0.0; }, false},
      {"negative target", -1.0, [](double x) { return 1.0 / x; }, false},
      {"far negative target", -5.0, [](double x) { return 1.0 / x; }, false},
  };
  for (const Case& c : cases) {
    FunctionEvaluator ev(c.demand);
    CarriedSearchState state;
    const SearchOutcome out = run_strength_search(make_thresholds(c.mu), state, ev);
    EXPECT_EQ(out.found, c.found) << c.name;
    EXPECT_EQ(out.centre_moves, 21) << c.name;
  }
}

TEST(StrengthSearch, TargetThatIsNotANumberStoresTheFirstMidpoint) {
  FunctionEvaluator ev([](double) { return 1.0; });
  CarriedSearchState state;
  state.low_strength = 1.0;
  state.high_strength = 4.0;
  const SearchOutcome out = run_strength_search(make_thresholds(std::nan("")), state, ev);
  // Both scans are skipped; one refinement iteration of three integrations; no move.
  EXPECT_TRUE(out.found);
  EXPECT_EQ(out.integrations, 3);
  EXPECT_EQ(out.strength, 2.5);
}

TEST(StrengthSearch, CentreOnTheTargetIsStoredUnmovedAndNotCounted) {
  // Ssup stops at once at 2.0 (demand 3), Sinf one step up at 2.01 (demand 1); the first centre has
  // a demand of exactly mu.
  const double mu = 2.0;
  const double centre = ((0.01 + 2.0) + 2.0) * 0.5;
  FunctionEvaluator ev([&](double x) { return x == centre ? mu : (x < centre ? 3.0 : 1.0); });
  CarriedSearchState state;
  const SearchOutcome out = run_strength_search(make_thresholds(mu), state, ev);
  EXPECT_TRUE(out.found);
  EXPECT_EQ(out.centre_demand, mu);
  EXPECT_EQ(bits(out.strength), bits(centre));
  EXPECT_EQ(out.centre_moves, 0);
  EXPECT_EQ(out.integrations, 6);
}

TEST(StrengthSearch, EndChecksDoNotStepOnEquality) {
  // A demand of exactly mu everywhere: both scans run their full budgets (mu is neither at least
  // mu + 0.01 nor at most mu - 0.01), the end checks see mu on both sides and do not widen, and the
  // centre is accepted unmoved.
  const double mu = 1.0;
  FunctionEvaluator ev([&](double) { return mu; });
  CarriedSearchState state;
  const SearchOutcome out = run_strength_search(make_thresholds(mu), state, ev);
  EXPECT_TRUE(out.found);
  EXPECT_EQ(state.step_count, 0);
  EXPECT_EQ(out.integrations, 203);
  EXPECT_EQ(bits(out.strength), bits(((99.0 * 0.01) + 2.0 + (2.0 - (99.0 * 0.01))) * 0.5));
}

}  // namespace
}  // namespace torvek
