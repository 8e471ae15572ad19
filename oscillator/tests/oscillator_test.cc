/*
 * Checks the spring update EPP_FORCE one call at a time and the integrator NEWMARK_EPP by the peak
 * it returns. Spring tests go through call_epp, which works on its own copy of a Spring, so a test
 * can compare the state before and after or feed one result into a second call. Most integrator
 * tests go through peak_of. Many expectations compare bit patterns, so the order of operations in
 * an expected formula matters: a regrouping that is equal in exact arithmetic can still fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "oscillator/epp_force.hpp"
#include "oscillator/newmark_epp.hpp"
#include "testing/record_io.hpp"

namespace torvek {
namespace {

using testing::bits;

// The tests fill this by position, so the order of the fields must not change.
struct Spring {
  double restoring_force;
  // Yielding starts only when u goes beyond elastic_max or elastic_min; a u exactly on either
  // stays elastic.
  double elastic_max;
  double elastic_min;
  // 0 is elastic, 1 yields in the positive direction, -1 in the negative.
  double spring_state;
  // k while elastic, 0.001 while yielding.
  double tangent_stiffness;
};

Spring call_epp(Spring s, double u, double du, double Fy, double k) {
  const OscillatorRecord osc{k};
  EPP_FORCE(u, s.restoring_force, s.elastic_max, s.elastic_min, Fy, du, s.spring_state, osc,
            s.tangent_stiffness);
  return s;
}

// The elastic line of slope k through (u, 0.8) meets the yield line of slope 0.001 through (dy,
// Fy) at xp: (1.2 + 1 - 0.00025 - 0.8) / 3.999, about 0.35002. The force there is about 1.0001,
// just above Fy because the yield line still rises.
TEST(EppForce, StartsPositiveYieldOnTheIntersectionAndAnchorsTheRangeAtU) {
  const double k = 4.0, Fy = 1.0, u = 0.3, du = 0.1;
  const Spring s = call_epp({0.8, 0.25, -0.25, 0.0, k}, u, du, Fy, k);
  const double dy = Fy / k;
  const double xp = ((((k * u) + Fy) - (0.001 * dy)) - 0.8) / (k - 0.001);
  EXPECT_NEAR(xp, 0.35, 1e-3);
  EXPECT_EQ(bits(s.restoring_force), bits(((xp - dy) * 0.001) + Fy));
  EXPECT_GT(s.restoring_force, 1.0);
  EXPECT_EQ(s.spring_state, 1.0);
  EXPECT_EQ(s.tangent_stiffness, 0.001);
  // The range hangs on u = 0.3, not on the intersection near 0.35, and reaches 2 Fy / k = 0.5
  // down, to about -0.2.
  EXPECT_EQ(s.elastic_max, 0.3);
  EXPECT_EQ(bits(s.elastic_min), bits(0.3 - ((2.0 * Fy) / k)));
}

TEST(EppForce, StartsNegativeYieldSymmetrically) {
  const double k = 4.0, Fy = 1.0, u = -0.3, du = -0.1;
  const Spring s = call_epp({-0.8, 0.25, -0.25, 0.0, k}, u, du, Fy, k);
  // The terms are added in a different order from the positive case, so this is not merely that
  // formula with its signs turned; the bit comparison depends on it.
  const double nd = 0.0 - Fy / k;
  const double xn = ((((k * u) - (0.001 * nd)) + (0.0 - Fy)) - (-0.8)) / (k - 0.001);
  EXPECT_EQ(bits(s.restoring_force), bits((0.0 - Fy) + ((xn - nd) * 0.001)));
  EXPECT_EQ(s.spring_state, -1.0);
  EXPECT_EQ(s.tangent_stiffness, 0.001);
  EXPECT_EQ(s.elastic_min, -0.3);
  EXPECT_EQ(bits(s.elastic_max), bits(-0.3 + ((2.0 * Fy) / k)));
}

// Calls in which nothing may change.
struct UnchangedCase {
  const char* name;
  Spring spring;
  double u;
  double du;
};

TEST(EppForce, LeavesTheSpringAloneInsideTheRange) {
  const double k = 4.0, Fy = 1.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Displacement decides the yield, not force: 1.7 is beyond Fy = 1, yet u = 0.1 lies inside the
  // range. A NaN u compares false with both limits, so it too changes nothing.
  const UnchangedCase cases[] = {
      {"u on elastic_max", {0.5, 0.25, -0.25, 0.0, k}, 0.25, 0.05},
      {"u on elastic_min", {-0.5, 0.25, -0.25, 0.0, k}, -0.25, -0.05},
      {"force beyond Fy, u inside", {1.7, 0.25, -0.25, 0.0, k}, 0.1, 0.05},
      {"force beyond -Fy, u inside", {-1.7, 0.25, -0.25, 0.0, k}, -0.1, -0.05},
      {"u not a number", {0.2, 0.25, -0.25, 0.0, k}, nan, 0.05},
  };
  for (const UnchangedCase& c : cases) {
    const Spring s = call_epp(c.spring, c.u, c.du, Fy, k);
    EXPECT_EQ(bits(s.restoring_force), bits(c.spring.restoring_force)) << c.name;
    EXPECT_EQ(s.elastic_max, c.spring.elastic_max) << c.name;
    EXPECT_EQ(s.elastic_min, c.spring.elastic_min) << c.name;
    EXPECT_EQ(s.spring_state, 0.0) << c.name;
    EXPECT_EQ(s.tangent_stiffness, k) << c.name;
  }
}

TEST(EppForce, YieldingWithoutReversalReanchorsTheRangeOnly) {
  const double k = 4.0, Fy = 1.0;
  // Only a du strictly below 0 unloads a positive yield. Zero is not a reversal, and NaN fails the
  // comparison, so all three values keep the state and the force while the range moves to end at
  // u.
  for (const double du : {0.0, 0.02, std::numeric_limits<double>::quiet_NaN()}) {
    const Spring s = call_epp({1.0002, 0.33, -0.17, 1.0, 0.001}, 0.35, du, Fy, k);
    EXPECT_EQ(s.spring_state, 1.0) << du;
    EXPECT_EQ(s.tangent_stiffness, 0.001) << du;
    EXPECT_EQ(s.restoring_force, 1.0002) << du;
    EXPECT_EQ(s.elastic_max, 0.35) << du;
    EXPECT_EQ(bits(s.elastic_min), bits(0.35 - 0.5)) << du;
  }
}

TEST(EppForce, UnloadsToElasticAnchoredAtTheEndOfTheStep) {
  const double k = 4.0, Fy = 1.0;
  const Spring s = call_epp({1.0001, 0.33, -0.17, 1.0, 0.001}, 0.35, -0.05, Fy, k);
  EXPECT_EQ(s.spring_state, 0.0);
  EXPECT_EQ(s.tangent_stiffness, 4.0);
  EXPECT_EQ(s.elastic_max, 0.35);
  EXPECT_EQ(bits(s.elastic_min), bits(0.35 - 0.5));
  EXPECT_NEAR(s.elastic_min, -0.15, 1e-15);
  // Unloading switches the stiffness back to k but leaves the force of this call as it was.
  EXPECT_EQ(s.restoring_force, 1.0001);

  // The mirrored case: a positive du ends a negative yield, and the range is now anchored at its
  // lower end.
  const Spring n = call_epp({-1.0001, 0.17, -0.33, -1.0, 0.001}, -0.35, 0.05, Fy, k);
  EXPECT_EQ(n.spring_state, 0.0);
  EXPECT_EQ(n.tangent_stiffness, 4.0);
  EXPECT_EQ(n.elastic_min, -0.35);
  EXPECT_EQ(bits(n.elastic_max), bits(-0.35 + 0.5));
}

TEST(EppForce, NeverReversesYieldInOneCall) {
  // Yielding positive, then a displacement far below the range: the call only unloads.
  const double k = 4.0, Fy = 1.0;
  const Spring s = call_epp({1.0, 0.33, -0.17, 1.0, 0.001}, -2.0, -2.35, Fy, k);
  EXPECT_EQ(s.spring_state, 0.0);
  EXPECT_EQ(s.restoring_force, 1.0);
  // The next call sees u below the re-anchored range and starts the negative yield.
  EXPECT_EQ(s.elastic_min, -2.5);
  const Spring t = call_epp(s, -2.6, -0.1, Fy, k);
  EXPECT_EQ(t.spring_state, -1.0);
}

double peak_of(const std::vector<double>& time, const std::vector<double>& accel, double k,
               double c, double Fy) {
  const OscillatorRecord osc{k};
  // Starting from -1 shows that the integrator wrote the result, since a peak of 0 could otherwise
  // be a value left alone.
  double peak = -1.0;
  const auto n = static_cast<std::int32_t>(time.size());
  NEWMARK_EPP(n, time.data(), kNewmarkGamma, kNewmarkBeta, accel.data(), c, osc, peak, Fy);
  return peak;
}

TEST(NewmarkEpp, NoStepBelowTwoPoints) {
  EXPECT_EQ(bits(peak_of({}, {}, 1.0, 0.1, 1.0)), bits(0.0));
  EXPECT_EQ(bits(peak_of({0.0}, {5.0}, 1.0, 0.1, 1.0)), bits(0.0));
  const OscillatorRecord osc{1.0};
  double peak = -1.0;
  // With a negative count the null arrays must not be read, and the peak must still be set to 0.
  NEWMARK_EPP(-3, nullptr, kNewmarkGamma, kNewmarkBeta, nullptr, 0.0, osc, peak, 1.0);
  EXPECT_EQ(bits(peak), bits(0.0));
}

TEST(NewmarkEpp, OneElasticStepFromRest) {
  // k = 1, c = 0, ag 0 -> 1 over 0.1 s: k_eff = 1 + 4 / 0.01 = 401 and dp = -1 in exact arithmetic;
  // the step length squared rounds, so k_eff is what the formula makes of it.
  const double k_eff = (1.0 + ((1.0 / 0.25) / (0.1 * 0.1))) + (0.0 * (2.0 / 0.1));
  EXPECT_NEAR(k_eff, 401.0, 1e-12);
  // Fy = 100 is far above the force of about 1/401 that this step produces, so the spring stays
  // elastic.
  EXPECT_EQ(bits(peak_of({0.0, 0.1}, {0.0, 1.0}, 1.0, 0.0, 100.0)), bits(std::fabs(-1.0 / k_eff)));
}

TEST(NewmarkEpp, ConstantGroundAccelerationMovesTheMassFromTheThirdPoint) {
  // No load increment in the first step and a_1 = 0, so u_2 = 0; a_2 = -ag starts the motion.
  EXPECT_EQ(peak_of({0.0, 0.01}, {0.3, 0.3}, 40.0, 0.5, 1.0), 0.0);
  EXPECT_GT(peak_of({0.0, 0.01, 0.02}, {0.3, 0.3, 0.3}, 40.0, 0.5, 1.0), 0.0);
}

// The third step has dt = 0, and the coefficients divide by dt. The peak must stay at what the
// first three points gave, even though two steps of ordinary length follow.
TEST(NewmarkEpp, RepeatedTimeFreezesThePeak) {
  const std::vector<double> t = {0.0, 0.01, 0.02, 0.02, 0.03, 0.04};
  const std::vector<double> a = {0.0, 0.4, -0.2, 0.5, 0.9, -1.0};
  const double before =
      peak_of({t.begin(), t.begin() + 3}, {a.begin(), a.begin() + 3}, 40.0, 0.5, 1.0);
  EXPECT_GT(before, 0.0);
  EXPECT_EQ(bits(peak_of(t, a, 40.0, 0.5, 1.0)), bits(before));
}

TEST(NewmarkEpp, YieldingRaisesThePeakAboveTheElasticOne) {
  std::vector<double> t, a;
  for (int i = 0; i < 400; ++i) {
    t.push_back(0.01 * i);
    a.push_back(std::sin(0.1 * i) * 0.5);
  }
  const double k = 39.47, c = 0.6;
  const double elastic = peak_of(t, a, k, c, 1e9);
  const double strong = peak_of(t, a, k, c, 1e3);
  // This strength puts the yield displacement Fy / k at a fifth of the elastic peak, so the spring
  // must yield.
  const double weak = peak_of(t, a, k, c, 0.2 * k * elastic);
  EXPECT_EQ(bits(elastic), bits(strong));  // never yields
  EXPECT_NE(weak, elastic);
  // 0.2 * elastic is that yield displacement, so the quotient is peak over yield displacement.
  EXPECT_GT(weak / (0.2 * elastic), 1.0);  // ductility demand above 1
}

}  // namespace
}  // namespace torvek
