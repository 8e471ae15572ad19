// Spring laws on prescribed displacement histories whose forces are worked by hand, with
// k = 100 and Fy = 10 (dy = 0.1) throughout.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/hysteresis/bilinear_spring.hpp"
#include "analyses/hysteresis/clough_spring.hpp"
#include "analyses/hysteresis/routine_epp_spring.hpp"
#include "analyses/hysteresis/spring_path.hpp"

namespace torvek::hysteresis {
namespace {

constexpr double kK = 100.0;
constexpr double kFy = 10.0;

template <class Spring>
SpringTrial move_to(Spring& s, double u) {
  const double du = u - s.displacement();
  const SpringTrial t = s.trial(du);
  s.commit(du, t);
  return t;
}

struct Visit {
  double u;      // displacement moved to, in one step from the previous one
  double force;  // worked by hand
  bool yielding;
};

struct HistoryCase {
  std::string name;
  char law;  // 'b' bilinear, 'c' clough
  double alpha;
  std::vector<Visit> visits;
};

// The same history with displacements and forces of the other sign.
HistoryCase mirrored(HistoryCase c) {
  c.name += "_mirrored";
  for (Visit& v : c.visits) {
    v.u = -v.u;
    v.force = -v.force;
  }
  return c;
}

// Clough at alpha = 0.1 (backbone f = 9 + 10 u and f = -9 + 10 u) after plastic drifts beyond
// (1/alpha - 1) dy = 0.9, where the backbone of the other side, extended back, has the old sign of
// force: unloading stays elastic to zero force, and the reloading line toward the other side's peak
// is then flatter than the backbone, which takes over only at that peak.
HistoryCase clough_far_drift() {
  return {"clough_alpha_0.1_drift_beyond_the_backbone_zero",
          'c',
          0.1,
          {{-3.1, -40.0, true},   // backbone -9 - 31: peak (-3.1, -40), zero force at -2.7
           {-2.75, -5.0, false},  // elastic: -40 + 100 x 0.35
           {-2.4, 15.0 / 14.0,
            false},  // zero force at -2.7, then toward (0.1, 10): slope 10/2.8 = 25/7, x 0.3
           {-2.41, 1.0 / 14.0, false},  // partial unloading at k, force still positive
           {-2.0, 2.5, false},          // back to (-2.4, 15/14) at k, then 25/7 x 0.7
           {0.6, 15.0, true},  // through the peak (0.1, 10) onto the backbone 9 + 6: peak (0.6, 15)
           {0.5, 5.0, false},  // elastic: zero force at 0.45
           {-1.0, -1160.0 / 71.0, false},  // toward (-3.1, -40): slope 40/3.55 = 800/71, x 1.45
           {-3.5, -44.0, true},            // through (-3.1, -40) onto -9 - 35: zero force at -3.06
           {-3.0, 15.0 / 61.0, false}}};   // toward (0.6, 15): slope 15/3.66 = 250/61, x 0.06
}

class PrescribedHistory : public ::testing::TestWithParam<HistoryCase> {};

template <class Spring>
void walk(Spring s, const HistoryCase& c) {
  for (const Visit& v : c.visits) {
    move_to(s, v.u);
    EXPECT_NEAR(s.force(), v.force, 1e-12) << c.name << " at u = " << v.u;
    EXPECT_EQ(s.yielding(), v.yielding) << c.name << " at u = " << v.u;
    EXPECT_NEAR(s.plastic_displacement(), v.u - (v.force / kK), 1e-12)
        << c.name << " at u = " << v.u;
  }
}

TEST_P(PrescribedHistory, ForcesFollowTheLaw) {
  const HistoryCase& c = GetParam();
  if (c.law == 'b') walk(BilinearSpring(kK, kFy, c.alpha), c);
  if (c.law == 'c') walk(CloughSpring(kK, kFy, c.alpha), c);
}

INSTANTIATE_TEST_SUITE_P(
    Laws, PrescribedHistory,
    ::testing::Values(
        // Yield lines f = 9 + 10 u and f = -9 + 10 u: loading, yielding, elastic unloading over 2
        // Fy, yielding in reverse, reloading to the upper line.
        HistoryCase{"bilinear_alpha_0.1",
                    'b',
                    0.1,
                    {{0.05, 5.0, false},
                     {0.2, 11.0, true},
                     {0.1, 1.0, false},    // elastic: 11 - 100 x 0.1
                     {-0.1, -10.0, true},  // meets the lower line at u = 0 (f = -9)
                     {0.0, 0.0, false},
                     {0.3, 12.0, true}}},  // meets the upper line at u = 0.1 (f = 10)
        HistoryCase{"bilinear_alpha_0_is_elastic_perfectly_plastic",
                    'b',
                    0.0,
                    {{0.05, 5.0, false},
                     {0.2, 10.0, true},
                     {0.1, 0.0, false},
                     {-0.1, -10.0, true},
                     {-0.05, -5.0, false},
                     {0.3, 10.0, true}}},
        // Peak-oriented: unloading at k to zero force, reloading toward the other side's peak (the
        // yield point while that side is virgin), inner loops retracing the elastic line back to
        // the reloading line.
        HistoryCase{
            "clough_alpha_0",
            'c',
            0.0,
            {{0.3, 10.0, true},          // peak (0.3, 10)
             {0.25, 5.0, false},         // elastic unloading
             {0.15, -5.0 / 3.0, false},  // zero force at 0.2, then toward (-0.1, -10): slope 100/3
             {-0.05, -25.0 / 3.0, false},  // on that line
             {-0.2, -10.0, true},          // past the virgin yield point: peak (-0.2, -10)
             {-0.1, 0.0, false},           // elastic to zero force at -0.1
             {0.1, 5.0, false},            // toward (0.3, 10): slope 25
             {0.08, 3.0, false},           // partial unloading, force stays positive
             {0.2, 7.5, false},            // back to (0.1, 5) at k, then on toward the peak
             {0.4, 10.0, true},            // past the peak, on the backbone: peak (0.4, 10)
             {0.35, 5.0, false},
             {0.0, -6.0, false}}},  // zero force at 0.3, toward (-0.2, -10): slope 20
        HistoryCase{"clough_alpha_0.1_hardening_backbone",
                    'c',
                    0.1,
                    {{0.2, 11.0, true},                    // backbone 9 + 10 u
                     {0.09, 0.0, false},                   // elastic to zero force at 0.09
                     {-0.05, -10.0 * 0.14 / 0.19, false},  // toward the virgin (-0.1, -10)
                     {-0.3, -12.0, true},                  // backbone -9 + 10 u
                     {-0.18, 0.0, false},                  // elastic to zero force
                     {0.0, 11.0 * 0.18 / 0.38, false}}},   // toward (0.2, 11) from -0.18
        clough_far_drift(), mirrored(clough_far_drift())),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

// One step that passes a kink: the work is the area under the path, not the trapezoid of its ends.
TEST(SpringWork, StepAcrossAKinkIntegratesThePath) {
  BilinearSpring b(kK, kFy, 0.1);
  const SpringTrial t = move_to(b, 0.2);
  EXPECT_NEAR(t.work, 0.5 * 10.0 * 0.1 + 0.5 * (10.0 + 11.0) * 0.1, 1e-14);  // 1.55
  EXPECT_EQ(t.kinks, 1);
  EXPECT_DOUBLE_EQ(t.tangent, 10.0);

  CloughSpring c(kK, kFy, 0.0);
  for (double u : {0.3, 0.25, 0.15, -0.1, -0.2}) move_to(c, u);
  // From (-0.2, -10): elastic to zero force at -0.1 (work -0.5), then the reloading line toward
  // (0.3, 10), slope 25, to 7.5 at 0.2 (work 0.5 x 7.5 x 0.3).
  const SpringTrial r = move_to(c, 0.2);
  EXPECT_NEAR(r.force, 7.5, 1e-12);
  EXPECT_NEAR(r.work, -0.5 + 1.125, 1e-12);
  EXPECT_EQ(r.kinks, 1);
  EXPECT_NEAR(r.tangent, 25.0, 1e-12);
}

// Reloading flatter than the backbone (after a drift beyond (1/alpha - 1) dy): one step through the
// peak follows the reloading line to it and the backbone beyond, and is elastic to zero force
// first.
TEST(SpringWork, StepsAlongAReloadingLineFlatterThanTheBackbone) {
  CloughSpring c(kK, kFy, 0.1);
  move_to(c, -3.1);   // peak (-3.1, -40)
  move_to(c, -2.75);  // f = -5
  // Elastic to zero force at -2.7 (work 0.5 x -5 x 0.05), then slope 25/7 to 15/14 at -2.4.
  const SpringTrial a = move_to(c, -2.4);
  EXPECT_NEAR(a.work, -0.125 + 0.5 * (15.0 / 14.0) * 0.3, 1e-12);
  EXPECT_EQ(a.kinks, 1);
  EXPECT_NEAR(a.tangent, 25.0 / 7.0, 1e-12);
  move_to(c, -2.0);  // f = 2.5
  // The reloading line to (0.1, 10), then the backbone to (0.6, 15).
  const SpringTrial b = move_to(c, 0.6);
  EXPECT_NEAR(b.force, 15.0, 1e-12);
  EXPECT_NEAR(b.work, 0.5 * (2.5 + 10.0) * 2.1 + 0.5 * (10.0 + 15.0) * 0.5, 1e-12);
  EXPECT_EQ(b.kinks, 1);
  EXPECT_DOUBLE_EQ(b.tangent, 10.0);
}

TEST(SpringWork, TrialChangesNothing) {
  CloughSpring c(kK, kFy, 0.0);
  move_to(c, 0.3);
  const SpringTrial first = c.trial(-0.4);
  c.trial(0.5);
  const SpringTrial again = c.trial(-0.4);
  EXPECT_EQ(first.force, again.force);
  EXPECT_EQ(c.displacement(), 0.3);
  EXPECT_EQ(c.force(), 10.0);
}

TEST(SpringEnvelope, TiesTakeTheFlatterLineAndDecreasingStepsTheUpperEnvelope) {
  // On the yield line (a tie with the elastic line at the start), loading continues on it.
  const std::array<SpringLine, 2> on_yield{{{10.0, 100.0}, {10.0, 0.0}}};
  const SpringTrial up = trace_envelope(on_yield, 0.1);
  EXPECT_EQ(up.line, 1);
  EXPECT_EQ(up.force, 10.0);
  EXPECT_EQ(up.kinks, 0);
  // Unloading from there follows the elastic line: the upper envelope of the elastic and the lower
  // yield line.
  const std::array<SpringLine, 2> unloading{{{10.0, 100.0}, {-10.0, 0.0}}};
  const SpringTrial down = trace_envelope(unloading, -0.3);
  EXPECT_EQ(down.line, 1);
  EXPECT_DOUBLE_EQ(down.force, -10.0);
  EXPECT_EQ(down.kinks, 1);
  // Elastic from 10 to -10 over [-0.2, 0] (no net work), then -10 over [-0.3, -0.2].
  EXPECT_NEAR(down.work, 1.0, 1e-12);
}

// The routine's spring keeps EPP_FORCE's treatment: the force is placed on the yield line, the
// post-yield tangent is 0.001, and after a reversal the elastic range is anchored at the end of the
// first unloading step rather than at the peak. Walked in steps of 1e-4 (as an integration walks
// it) its forces agree with the elastic-perfectly-plastic law to k x 1e-4 = 0.01.
TEST(RoutineEpp, FollowsTheElasticPerfectlyPlasticPathToTheSizeOfAStep) {
  RoutineEppSpring s(kK, kFy);
  const std::array<Visit, 6> visits{{{0.05, 5.0, false},
                                     {0.2, 10.0, true},
                                     {0.1, 0.0, false},
                                     {-0.1, -10.0, true},
                                     {-0.05, -5.0, false},
                                     {0.3, 10.0, true}}};
  double u = 0.0;
  for (const Visit& v : visits) {
    const int steps = static_cast<int>(std::lround(std::fabs(v.u - u) / 1e-4));
    const double from = u;
    for (int i = 1; i <= steps; ++i) {
      u = from + ((v.u - from) * i) / steps;
      s.step(u - s.displacement());
    }
    EXPECT_NEAR(s.force(), v.force, 0.02) << "at u = " << v.u;
    EXPECT_EQ(s.yielding(), v.yielding) << "at u = " << v.u;
  }
}

}  // namespace
}  // namespace torvek::hysteresis
