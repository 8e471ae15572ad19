// The deteriorating laws (imk, imk-pinching), the flag-shaped law and P-Delta, each checked against what the law says
// independently of the code: displacement-controlled protocols whose forces are worked out by hand
// from the piecewise-linear backbone, the energy bookkeeping of the deterioration, the limits that
// must give the simpler law bit for bit, and the energy balance on records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "analyses/hysteresis/clough_spring.hpp"
#include "analyses/hysteresis/deteriorating_spring.hpp"
#include "analyses/hysteresis/flag_spring.hpp"
#include "analyses/hysteresis/pdelta_spring.hpp"
#include "analyses/hysteresis/bilinear_spring.hpp"
#include "testing/record_io.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/response.hpp"

namespace torvek::hysteresis {
namespace {

using testing::bits;

constexpr double kK = 100.0;
constexpr double kFy = 10.0;  // dy = 0.1

// Moves the spring to `to` in `steps` equal steps, summing the exact path work of each.
template <class Spring>
double walk_to(Spring& s, double to, int steps) {
  const double from = s.displacement();
  double work = 0;
  for (int i = 1; i <= steps; ++i) {
    const double u = from + ((to - from) * i) / steps;
    const double du = u - s.displacement();
    const SpringTrial t = s.trial(du);
    s.commit(du, t);
    work += t.work;
  }
  return work;
}

struct ProtocolPoint {
  double u;
  double force;  // worked out by hand (the comment next to each says how)
};

// One leg in a single step (every kink inside the step) and in 200 small steps must both land on
// the hand-worked force.
template <class Spring>
void follow(const Spring& start, const std::vector<ProtocolPoint>& protocol, const char* what) {
  Spring whole = start, fine = start;
  for (const ProtocolPoint& p : protocol) {
    walk_to(whole, p.u, 1);
    walk_to(fine, p.u, 200);
    EXPECT_NEAR(whole.force(), p.force, 1e-9) << what << " at u = " << p.u << " in one step";
    EXPECT_NEAR(fine.force(), p.force, 1e-9) << what << " at u = " << p.u << " in small steps";
  }
}

DeterioratingParameters capped() {
  // k 100, Fy 10, alpha 0.05: hardening 5. Cap at 3 dy = 0.3 with force 10 + 5 (0.2) = 11; the
  // post-capping line, slope -0.1 k = -10, is f = 14 - 10 u. Residual 0.2 Fy = 2, reached at
  // u = 1.2; ultimate at 15 dy = 1.5.
  DeterioratingParameters p;
  p.cap_ductility = 3;
  p.cap_slope = -0.1;
  p.residual = 0.2;
  p.ultimate_ductility = 15;
  return p;
}

TEST(DeterioratingSpring, CappedBackboneFollowsTheHandWorkedProtocol) {
  const DeterioratingSpring s(kK, kFy, 0.05, capped());
  // Reloading toward the positive peak (0.5, 9) from the change of sign at -0.52 has slope
  // 9 / 1.02; toward the negative yield point (-0.1, -10) from 0.41, slope 10 / 0.51.
  const double up_slope = 9.0 / 1.02, down_slope = 10.0 / 0.51;
  follow(s,
         {{0.05, 5.0},                      // elastic
          {0.2, 10.5},                      // hardening: 10 + 5 (0.1)
          {0.5, 9.0},                       // past the cap: 14 - 10 (0.5)
          {0.45, 4.0},                      // unloading at k
          {0.41, 0.0},                      // zero force at 0.5 - 9/100
          {0.2, -down_slope * 0.21},        // reloading toward (-0.1, -10)
          {-0.1, -10.0},                    // the negative yield point
          {-0.6, -8.0},                     // -14 + 10 (0.6) on the negative post-capping line
          {-0.52, 0.0},                     // unloading to zero force at -0.6 + 8/100
          {0.0, up_slope * 0.52},           // reloading toward (0.5, 9)
          {0.5, 9.0},                       // the peak
          {1.0, 4.0},                       // 14 - 10 (1.0)
          {1.3, 2.0},                       // the residual strength (the line gives 1)
          {1.45, 2.0}},
         "imk capped");
  DeterioratingSpring broken = s;
  for (const double u : {0.2, 0.5, 1.3, 1.49}) walk_to(broken, u, 50);
  EXPECT_FALSE(broken.collapsed());
  walk_to(broken, 1.51, 1);
  EXPECT_TRUE(broken.collapsed()) << "the ultimate displacement fails the spring";
  EXPECT_EQ(broken.force(), 0.0);
  walk_to(broken, 1.0, 10);
  EXPECT_EQ(broken.force(), 0.0) << "a failed spring carries nothing";
}

TEST(DeterioratingSpring, ZeroResidualFailsWhereThePostCappingLineReachesZero) {
  DeterioratingParameters p = capped();
  p.residual = 0;  // f = 14 - 10 u reaches zero at 1.4
  DeterioratingSpring s(kK, kFy, 0.05, p);
  walk_to(s, 1.35, 100);
  EXPECT_NEAR(s.force(), 0.5, 1e-9);
  EXPECT_FALSE(s.collapsed());
  walk_to(s, 1.41, 3);
  EXPECT_TRUE(s.collapsed());
  EXPECT_EQ(s.force(), 0.0);
}

TEST(DeterioratingSpring, PinchedReloadingPassesThroughTheBreakPoint) {
  DeterioratingParameters p;
  p.pinching = true;
  p.pinch_force = 0.25;
  p.pinch_displacement = 0.5;
  const DeterioratingSpring s(kK, kFy, 0.0, p);
  follow(s,
         {{0.3, 10.0},     // elastic-perfectly-plastic backbone
          {0.2, 0.0},      // unloaded to zero force
          {0.05, -2.5},    // break point: 0.2 + 0.5 (-0.1 - 0.2), 0.25 (-10)
          {-0.1, -10.0},   // the negative yield point
          {-0.3, -10.0},   // on the backbone
          {-0.2, 0.0},     // unloaded
          {0.05, 2.5},     // break point: -0.2 + 0.5 (0.3 + 0.2), 0.25 (10)
          {0.175, 6.25},   // from the break point toward (0.3, 10): slope 7.5 / 0.25
          {0.3, 10.0},     // the peak
          {0.4, 10.0}},
         "imk-pinching");
}

// With every energy capacity infinite and no cap the law is CloughSpring, bit for bit, on a
// history that drifts far past yield both ways (so that the reloading line is flatter than the
// backbone at times) and in steps of every size.
TEST(DeterioratingSpring, WithoutDeteriorationOrCapItIsClough) {
  const std::vector<double> history{0.05, 0.3,  -0.05, -0.6, 2.5,  1.0, -2.5,  0.4,
                                    -0.3, 3.0,  -1.0,  -3.5, -3.0, 0.7, -0.02, 0.0};
  for (const double alpha : {0.0, 0.05, 0.2}) {
    for (const int steps : {1, 7, 300}) {
      CloughSpring clough(kK, kFy, alpha);
      DeterioratingSpring imk(kK, kFy, alpha, DeterioratingParameters{});
      for (const double u : history) {
        const double w_clough = walk_to(clough, u, steps);
        const double w_imk = walk_to(imk, u, steps);
        ASSERT_EQ(bits(imk.force()), bits(clough.force())) << alpha << " " << steps << " " << u;
        ASSERT_EQ(bits(imk.tangent()), bits(clough.tangent())) << alpha << " " << u;
        ASSERT_EQ(bits(w_imk), bits(w_clough)) << alpha << " " << u;
        ASSERT_EQ(imk.yielding(), clough.yielding()) << alpha << " " << u;
      }
    }
  }
}

// The deterioration's account, worked by hand: E_t = 20 Fy dy = 20. First excursion 0 -> 0.3 and
// back to zero force: 0.5 (10)(0.1) + (10 + 11)/2 (0.2) - 11^2/200 = 1.995. beta_1 = 1.995 /
// (20 - 1.995); Fy and the hardening shrink by (1 - beta_1). Second excursion to -0.3 along the
// reloading line toward the new yield point and the new backbone, and back to zero force.
TEST(DeterioratingSpring, StrengthDeterioratesByTheEnergyOfEachExcursion) {
  DeterioratingParameters p;
  p.lambda_strength = 20;
  DeterioratingSpring s(kK, kFy, 0.05, p);
  double work = walk_to(s, 0.3, 100);
  work += walk_to(s, 0.0, 100);
  const double e1 = 0.5 * 10 * 0.1 + 0.5 * (10 + 11) * 0.2 - 11.0 * 11.0 / 200;
  EXPECT_EQ(s.excursions(), 1);
  EXPECT_NEAR(s.dissipated_at_last_reversal(), e1, 1e-12);
  const double beta1 = e1 / (20 - e1);
  EXPECT_NEAR(s.last_betas()[0], beta1, 1e-12);
  const double fy1 = kFy * (1 - beta1), h1 = 5 * (1 - beta1), dy1 = fy1 / kK;
  EXPECT_NEAR(s.yield_strength(), fy1, 1e-12);
  // From the change of sign at 0.19 the spring reloads toward the new yield point (-dy1, -fy1):
  // at 0 its force is -r 0.19 and the work so far e1 + r 0.19^2 / 2 (the work at zero force is all
  // dissipated).
  const double r = fy1 / (0.19 + dy1);
  EXPECT_NEAR(s.force(), -r * 0.19, 1e-12);
  EXPECT_NEAR(work, e1 + 0.5 * r * 0.19 * 0.19, 1e-12);

  walk_to(s, -0.3, 100);
  const double f_end = -fy1 + h1 * (-0.3 + dy1);
  EXPECT_NEAR(s.force(), f_end, 1e-10);
  walk_to(s, 0.0, 100);
  const double z1 = 0.3 - 11.0 / kK;  // where the first excursion's force changed sign
  const double e2 = 0.5 * fy1 * (z1 + dy1) + 0.5 * (fy1 - f_end) * (0.3 - dy1) -
                    f_end * f_end / (2 * kK);
  EXPECT_EQ(s.excursions(), 2);
  EXPECT_NEAR(s.dissipated_at_last_reversal(), e1 + e2, 1e-10);
  const double beta2 = e2 / (20 - e1 - e2);
  EXPECT_NEAR(s.last_betas()[0], beta2, 1e-10);
  EXPECT_NEAR(s.yield_strength(), fy1 * (1 - beta2), 1e-10);
}

// Capping and unloading stiffness: the post-capping line's intercept and the unloading stiffness
// shrink by their own betas; once a capacity is spent the spring fails.
TEST(DeterioratingSpring, CapAndUnloadingStiffnessDeteriorateAndACapacityRunsOut) {
  DeterioratingParameters p = capped();
  p.lambda_cap = 20;
  p.lambda_unloading = 40;
  DeterioratingSpring s(kK, kFy, 0.05, p);
  walk_to(s, 0.3, 100);
  walk_to(s, 0.0, 100);
  const double e1 = 1.995;  // as in the strength case: the cap is not reached
  EXPECT_NEAR(s.last_betas()[1], e1 / (20 - e1), 1e-12);
  EXPECT_NEAR(s.last_betas()[2], e1 / (40 - e1), 1e-12);
  EXPECT_NEAR(s.cap_intercept(), 14 * (1 - e1 / (20 - e1)), 1e-12);
  EXPECT_NEAR(s.stiffness(), kK * (1 - e1 / (40 - e1)), 1e-12);
  EXPECT_EQ(s.last_betas()[0], 0.0) << "no strength capacity given";
  // Unloading now runs at the deteriorated stiffness.
  walk_to(s, -0.3, 100);
  const double f = s.force(), k = s.stiffness();
  walk_to(s, -0.28, 1);
  EXPECT_NEAR(s.force(), f + k * 0.02, 1e-10);
  // Large cycles spend the capping capacity of 20.
  for (int i = 0; i < 20 && !s.collapsed(); ++i) {
    walk_to(s, 0.6, 200);
    walk_to(s, -0.6, 200);
  }
  EXPECT_TRUE(s.collapsed());
  EXPECT_EQ(s.force(), 0.0);
  EXPECT_EQ(s.last_betas()[1], 1.0) << "the capping capacity is the one spent";
}

// P-Delta takes theta k u off the force of any law: a bilinear spring with alpha 0.05 and theta
// 0.1 has elastic slope 90 and post-yield slope (0.05 - 0.1) k = -5.
TEST(PDeltaSpring, SubtractsTheGeometricStiffness) {
  const PDeltaSpring<BilinearSpring> s(BilinearSpring(kK, kFy, 0.05), 0.1 * kK);
  follow(s,
         {{0.05, 4.5},    // 5 - 0.5
          {0.3, 8.0},     // 10 + 5 (0.2) - 3
          {0.5, 7.0},     // 12 - 5
          {0.4, -2.0}},  // 12 - 10 - 4: the law unloads at k, the force at 90
         "bilinear with P-Delta");
  PDeltaSpring<BilinearSpring> t = s;
  walk_to(t, 0.3, 10);
  EXPECT_DOUBLE_EQ(t.tangent(), -5.0);
  EXPECT_LT(t.softest_slope(), 0.0);
}

// Flag-shaped, alpha 0.05, beta 0.5: the upper line 10 + 5 (u - 0.1), the lower line
// 5 + 5 (u - 0.05) meeting the elastic line at 0.05; the flag is 4.75 high.
TEST(FlagSpring, FollowsTheHandWorkedFlag) {
  const FlagSpring s(kK, kFy, 0.05, 0.5);
  follow(s,
         {{0.3, 11.0},     // the upper line
          {0.28, 9.0},     // elastic unloading
          {0.25, 6.0},     // reaches the lower line: 11 - 100 x = 6.25 - 5 x at x = 0.05
          {0.2, 5.75},     // along the lower line
          {0.22, 7.75},    // reloading at k
          {0.25, 10.75},   // reaches the upper line
          {0.05, 5.0},     // down the flag and the lower line to the elastic line
          {0.02, 2.0},     // self-centring along k u
          {-0.2, -10.5},   // the negative upper line
          {-0.15, -5.5},   // unloaded over the flag's height
          {-0.1, -5.25},   // the negative lower line
          {0.0, 0.0}},     // back to the origin
         "flag");
  FlagSpring elastic(kK, kFy, 0.05, 0.0);
  double work = 0;
  for (const double u : {0.3, -0.3, 0.0}) work += walk_to(elastic, u, 50);
  EXPECT_NEAR(work, 0.0, 1e-12) << "beta 0 is nonlinear elastic";
}

testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

ResponseParameters at(double period, double fy, const SpringParameters& spring) {
  ResponseParameters p;
  p.period = period;
  p.value = fy;
  p.spring = spring;
  return p;
}

SpringParameters deteriorating(std::string model) {
  SpringParameters s{std::move(model), 0.05};
  s.law_parameters = {{"cap_ductility", 3},       {"cap_slope", -0.1}, {"residual", 0.3},
                      {"lambda_strength", 200},   {"lambda_cap", 200},
                      {"lambda_unloading", 400}};
  return s;
}

// The limits on a record: imk with no parameters is clough, and P-Delta 0 is the law, bit for bit.
TEST(DeterioratingLaws, LimitsOnARecordAreBitForBit) {
  const auto r = el_centro();
  struct Case {
    SpringParameters law, same;
  };
  SpringParameters with_zero_pdelta = deteriorating("imk");
  with_zero_pdelta.pdelta = 0.0;
  const std::vector<Case> cases{{{"imk", 0.05}, {"clough", 0.05}},
                                {{"imk", 0.0}, {"clough", 0.0}},
                                {with_zero_pdelta, deteriorating("imk")}};
  for (const Case& c : cases) {
    for (const double period : {0.2, 1.0}) {
      const ResponseHistory a = response_history(r.time, r.accel, at(period, 0.05, c.law));
      const ResponseHistory b = response_history(r.time, r.accel, at(period, 0.05, c.same));
      ASSERT_EQ(a.displacement.size(), b.displacement.size());
      for (std::size_t i = 0; i < a.displacement.size(); ++i) {
        ASSERT_EQ(bits(a.displacement[i]), bits(b.displacement[i])) << c.law.model << " " << i;
        ASSERT_EQ(bits(a.spring_force[i]), bits(b.spring_force[i])) << c.law.model << " " << i;
      }
    }
  }
}

// Input = kinetic + damping + spring work on every bundled record, for the deteriorating laws and
// for P-Delta with a negative post-yield slope, at strengths where the oscillators yield well into
// the post-capping branch but keep standing (past collapse under P-Delta the drift runs away and
// the energies with it; such histories are left out). The laws are solved to equilibrium in every step, so what is left is the
// trapezoid of the steps in which a kink falls, as for bilinear and clough; the deteriorating laws
// have more kinks (every change of sign that deteriorates splits a step) but meet the same 5e-4. That the
// account misses no term is shown by the imbalance falling with the step squared (nsub 2 against
// 10, more than 12 times smaller), which a missing term would not do.
TEST(DeterioratingLaws, EnergyBalanceClosesOnRecords) {
  std::vector<SpringParameters> laws{deteriorating("imk"), deteriorating("imk-pinching")};
  SpringParameters pdelta{"bilinear", 0.02};
  pdelta.pdelta = 0.03;
  laws.push_back(pdelta);
  SpringParameters both = deteriorating("imk");
  both.pdelta = 0.02;
  laws.push_back(both);
  laws.push_back(SpringParameters{"flag", 0.05});
  std::vector<std::string> records;
  for (const auto& e : std::filesystem::directory_iterator(TORVEK_DATA_DIR))
    if (e.path().extension() == ".txt") records.push_back(e.path().string());
  std::sort(records.begin(), records.end());
  int yielded = 0, histories = 0, standing = 0;
  double worst = 0;
  for (const std::string& path : records) {
    const auto r = testing::load_two_column(path);
    double pga = 0;
    for (const double a : r.accel) pga = std::max(pga, std::fabs(a));
    for (const SpringParameters& law : laws) {
      for (const double period : {0.3, 1.0}) {
        const double fy = 0.6 * pga;
        const ResponseHistory h = response_history(r.time, r.accel, at(period, fy, law));
        ++histories;
        // Collapsed (drifted past 50 dy): the balance of a runaway is not this check's.
        const double dy = fy / std::pow(2 * std::acos(-1.0) / period, 2);
        double peak = 0;
        for (const double u : h.displacement) peak = std::max(peak, std::fabs(u));
        if (!(peak < 50 * dy)) continue;
        ++standing;
        EXPECT_LT(h.energy_balance_error, 5e-4) << path << " " << law.model << " T " << period;
        worst = std::max(worst, h.energy_balance_error);
        if (h.hysteretic_energy.back() > 0) ++yielded;
      }
    }
  }
  std::cout << "worst relative energy imbalance, deteriorating laws and P-Delta: " << worst << "\n";
  EXPECT_GT(yielded, 10) << "the histories yield";
  EXPECT_GT(standing, histories * 3 / 4) << "most histories keep standing";
  const auto r = el_centro();
  for (const SpringParameters& law : laws) {
    ResponseParameters coarse = at(0.5, 0.25, law), fine = coarse;
    coarse.nsub = 2;
    fine.nsub = 10;
    const double e2 = response_history(r.time, r.accel, coarse).energy_balance_error;
    const double e10 = response_history(r.time, r.accel, fine).energy_balance_error;
    EXPECT_GT(e2, 12.0 * e10) << law.model << ": " << e2 << " at nsub 2, " << e10;
  }
}

TEST(DeterioratingLaws, ParametersAreCheckedAgainstTheirEntry) {
  SpringParameters s{"imk", 0.05};
  s.law_parameters = {{"cap_ductility", 4}};
  EXPECT_NO_THROW(check_spring(s));
  EXPECT_EQ(law_parameter_values(s)[0], 4.0);
  EXPECT_TRUE(std::isinf(law_parameter_values(SpringParameters{"imk", 0.0})[0]));
  const std::vector<std::vector<LawParameterValue>> refused{
      {{"cap_ductility", 1.0}},      // the range is open at 1
      {{"cap_slope", 0.0}},          // a post-capping slope is negative
      {{"residual", 1.0}},           // below Fy
      {{"pinch_force", 0.5}},        // imk has no pinching
      {{"lambda_cap", std::nan("")}},
      {{"cap_ductility", 4}, {"cap_ductility", 5}}};
  for (const auto& given : refused) {
    s.law_parameters = given;
    EXPECT_THROW(check_spring(s), std::invalid_argument) << given[0].name;
  }
  SpringParameters bilinear{"bilinear", 0.05};
  bilinear.law_parameters = {{"cap_ductility", 4}};
  EXPECT_THROW(check_spring(bilinear), std::invalid_argument) << "bilinear takes none";
  for (const double theta : {-0.1, 1.0, std::numeric_limits<double>::infinity()}) {
    SpringParameters t{"clough", 0.05};
    t.pdelta = theta;
    EXPECT_THROW(check_spring(t), std::invalid_argument) << theta;
  }
  SpringParameters epp{"epp", 0.0};
  epp.pdelta = 0.1;
  EXPECT_THROW(check_spring(epp), std::invalid_argument) << "the routine's spring";
  EXPECT_EQ(parse_law_parameter("residual=0.2").value, 0.2);
  EXPECT_TRUE(std::isinf(parse_law_parameter("cap_ductility=inf").value));
  for (const char* bad : {"residual", "=0.2", "residual=", "residual=0.2x"})
    EXPECT_THROW(parse_law_parameter(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace torvek::hysteresis
