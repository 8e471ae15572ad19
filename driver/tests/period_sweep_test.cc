/*
 * Checks how the sweep forms its oscillators and how it passes state from one period to the next.
 * The oscillator tests compare bit patterns, because the single-precision steps in the formulas
 * are part of the expected result. The sweep test replaces the strength search with a recording
 * solver whose outcomes follow a simple pattern, so that the inputs and results of each period can
 * be predicted from its number.
 */
#include "driver/period_sweep.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/record_io.hpp"

namespace torvek {
namespace {

using testing::bits;

TEST(PeriodOscillator, PeriodsAndFrequenciesCarryTheSinglePrecisionRounding) {
  const PeriodOscillator p1000 = period_oscillator(1000, 0.05);
  EXPECT_EQ(p1000.period, 1.0f);
  EXPECT_EQ(bits(p1000.omega), bits(6.283184051513672));

  // The reciprocal of 4 is exact in binary, so only the constant's own rounding shows in omega.
  const PeriodOscillator p4000 = period_oscillator(4000, 0.05);
  EXPECT_EQ(p4000.period, 4.0f);
  EXPECT_EQ(bits(p4000.omega), bits(6.283184051513672 * 0.25));

  // 1.5 is exact as a float but its reciprocal is not, so this case exposes the rounding of the
  // division. The two bounds below show that the deviation from a double-precision division is
  // present but small.
  const PeriodOscillator p1500 = period_oscillator(1500, 0.05);
  EXPECT_EQ(p1500.period, 1.5f);
  EXPECT_EQ(bits(p1500.omega), bits(6.283184051513672 * static_cast<double>(1.0f / 1.5f)));
  const double double_omega = 6.283184051513672 / 1.5;
  EXPECT_GT(std::fabs(p1500.omega - double_omega) / double_omega,
            1e-8);  // differs in the 7th digit
  EXPECT_LT(std::fabs(p1500.omega - double_omega) / double_omega, 1e-6);

  // Neither 0.01 nor 0.1 has an exact binary form, so here the period itself is already rounded,
  // and omega must come from the reciprocal of that rounded float.
  for (const int ms : {10, 100}) {
    const PeriodOscillator p = period_oscillator(ms, 0.05);
    EXPECT_EQ(p.period, static_cast<float>(ms) / 1000.0f);
    EXPECT_NE(static_cast<double>(p.period), ms / 1000.0);
    EXPECT_EQ(bits(p.omega), bits(6.283184051513672 * static_cast<double>(1.0f / p.period)));
  }
}

TEST(PeriodOscillator, DampingAndStiffnessFollowOmega) {
  const PeriodOscillator p = period_oscillator(730, 0.037);
  EXPECT_EQ(bits(p.damping_coefficient), bits((0.037 + 0.037) * p.omega));
  // The square is taken of the already rounded omega, not formed afresh from the period.
  EXPECT_EQ(bits(p.omega_squared), bits(p.omega * p.omega));
}

// The grid of the sweep: 10 ms apart from 10 ms to 4 s, every oscillator formed as
// period_oscillator forms it for that whole number of milliseconds.
TEST(PeriodGrid, TenMillisecondStepsToFourSecondsAtOneDamping) {
  EXPECT_EQ(grid_period_ms(0), 10);
  EXPECT_EQ(grid_period_ms(99), 1000);
  EXPECT_EQ(grid_period_ms(kPeriodCount - 1), 4000);
  const PeriodGrid grid = grid_oscillators(0.037);
  // k counts from 1 while the grid counts from 0, so k = 100 is entry 99, the period of 1000 ms.
  for (int k = 1; k <= kPeriodCount; ++k) {
    const PeriodOscillator want = period_oscillator(10 * k, 0.037);
    const PeriodOscillator& got = grid[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(got.period, static_cast<float>(10 * k) / 1000.0f) << "period " << k;
    EXPECT_EQ(bits(got.omega), bits(want.omega)) << "period " << k;
    EXPECT_EQ(bits(got.damping_coefficient), bits(want.damping_coefficient)) << "period " << k;
    EXPECT_EQ(bits(got.omega_squared), bits(want.omega_squared)) << "period " << k;
  }
}

// Records which period and starting state the sweep hands to the search of each period.
class RecordingSolver final : public PeriodSolver {
 public:
  // Call k starts from centre 1 + k, leaves it at 2 + k and sets the step count to k. Call 3, for
  // example, starts at 4.0, leaves 5.0 and 3, and reports the period as not found.
  SearchOutcome solve(const SweepPeriod& period, const SearchThresholds&,
                      CarriedSearchState& state) override {
    const PeriodOscillator& osc = period.oscillator();
    periods.push_back(osc.period);
    indices.push_back(period.index);
    following.push_back(period.following().size());
    next.push_back(period.following().empty() ? 0.0f : period.following().front().period);
    dampings.push_back(osc.damping_coefficient);
    starts.push_back(state.centre_strength);
    // The period has already been pushed, so the size is the 1-based number of this call.
    const bool found = periods.size() % 3 != 0;  // every third period abandoned
    state.centre_strength += 1.0;
    state.step_count = static_cast<std::int32_t>(periods.size());
    SearchOutcome out;
    out.found = found;
    // Set even when the period is abandoned, so the test can tell that the sweep discards this
    // value instead of passing it on.
    out.strength = state.centre_strength;
    return out;
  }
  std::vector<float> periods;
  std::vector<std::int32_t> indices;
  std::vector<std::size_t> following;  // how many periods follow this one
  std::vector<float> next;             // the period after it, 0 for the last
  std::vector<double> dampings;
  std::vector<double> starts;
};

TEST(PeriodSweep, VisitsEveryPeriodAndCarriesTheStateThroughAbandonedOnes) {
  RecordingSolver solver;
  const auto results = sweep_periods(0.05, 2.0, solver);
  ASSERT_EQ(solver.periods.size(), 400u);
  for (int k = 1; k <= 400; ++k) {
    EXPECT_EQ(solver.periods[k - 1], static_cast<float>(10 * k) / 1000.0f);
    // The period's number and the sweep's next oscillators come with it.
    EXPECT_EQ(solver.indices[k - 1], k - 1);
    EXPECT_EQ(solver.following[k - 1], static_cast<std::size_t>(400 - k));
    EXPECT_EQ(solver.next[k - 1], k < 400 ? static_cast<float>(10 * (k + 1)) / 1000.0f : 0.0f);
    EXPECT_EQ(bits(solver.dampings[k - 1]),
              bits(period_oscillator(10 * k, 0.05).damping_coefficient));
    // Period 4 must start at 5.0 although period 3 was abandoned: the state moves on whether or
    // not a strength was found. The values are small whole numbers, exact in a double, so plain
    // equality is enough.
    EXPECT_EQ(solver.starts[k - 1], 2.0 + (k - 1)) << "period " << k;
    const PeriodResult& r = results[k - 1];
    EXPECT_EQ(r.found, k % 3 != 0);
    EXPECT_EQ(r.period, static_cast<double>(solver.periods[k - 1]));
    // NaN compares unequal to everything, itself included, so an abandoned period needs isnan.
    if (r.found)
      EXPECT_EQ(r.strength, 2.0 + k);
    else
      EXPECT_TRUE(std::isnan(r.strength));
    // The final centre and the step count are reported for abandoned periods too, taken from the
    // state as the solver left it.
    EXPECT_EQ(r.final_centre, 2.0 + k);
    EXPECT_EQ(r.widening_steps, k);
  }
}

}  // namespace
}  // namespace torvek
