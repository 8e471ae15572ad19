// The elastic strength Fe: closed-form step responses, what Fe means to the spring, scale
// invariance, and the lane kernels against the literal integrator.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "oscillator/fast/lane_kernels.hpp"
#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "torvek/elastic_strength.hpp"

namespace torvek {
namespace {

using testing::bits;
using testing::supported_kernels;

// A ground acceleration that is ag from the first sample on. The integrator starts the relative
// acceleration at 0, so the oscillator is released from rest at the second sample with acceleration
// -ag: a step load, whose first peak is (ag / omega^2) (1 + exp(-pi xi / sqrt(1 - xi^2))).
struct StepRecord {
  std::vector<double> time, accel;
};
StepRecord step_record(double ag, double period, int steps_per_period, double periods_long) {
  StepRecord r;
  const double dt = period / steps_per_period;
  const int n = static_cast<int>(periods_long * steps_per_period) + 2;
  for (int i = 0; i < n; ++i) {
    r.time.push_back(i * dt);
    r.accel.push_back(ag);
  }
  return r;
}

TEST(ElasticStrength, StepLoadMatchesTheDampedClosedForm) {
  struct Case {
    double period, damping, ag;
  };
  const Case cases[] = {{0.2, 0.0, 1.0},  {0.5, 0.02, 0.3}, {1.0, 0.05, 0.3},
                        {2.0, 0.05, 2.5}, {3.0, 0.2, 9.8},  {1.0, 0.5, 0.1}};
  for (const Case& c : cases) {
    const StepRecord r = step_record(c.ag, c.period, 2000, 3.0);
    const double periods[] = {c.period};
    const double fe = elastic_strengths(r.time, r.accel, 1, c.damping, periods)[0];
    const double overshoot =
        std::exp(-std::numbers::pi * c.damping / std::sqrt(1.0 - c.damping * c.damping));
    const double expected = c.ag * (1.0 + overshoot);
    EXPECT_NEAR(fe / expected, 1.0, 1e-5) << "T " << c.period << " xi " << c.damping;
  }
}

// Fe is the strength at which the spring just reaches its yield displacement: the demand there is 1
// to rounding, and a strength a little lower makes it yield.
TEST(ElasticStrength, IsTheStrengthWithUnitDemand) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  const std::vector<double> periods = {0.05, 0.3, 1.0, 2.7, 4.0, 6.5};
  for (const std::int32_t nsub : {1, 5}) {
    std::vector<OscillatorProperties> osc;
    for (const double t : periods) osc.push_back(oscillator_at_period(t, 0.05));
    const std::vector<double> fe = elastic_strengths(r.time, r.accel, nsub, osc);
    std::vector<double> lower;
    for (const double f : fe) lower.push_back(f * 0.97);
    const std::vector<double> at_fe = ductility_demands(r.time, r.accel, nsub, osc, fe);
    const std::vector<double> below = ductility_demands(r.time, r.accel, nsub, osc, lower);
    for (std::size_t i = 0; i < periods.size(); ++i) {
      EXPECT_NEAR(at_fe[i], 1.0, 1e-12) << "T " << periods[i] << " nsub " << nsub;
      EXPECT_GT(below[i], 1.0) << "T " << periods[i] << " nsub " << nsub;
    }
  }
}

// The response is linear in the record, so Fe of a record in m/s^2 is 9.80665 times Fe in g, to
// rounding.
TEST(ElasticStrength, ScalesWithTheRecord) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/northridge1994_sylmar_360.txt");
  std::vector<double> scaled;
  for (const double a : r.accel) scaled.push_back(a * 9.80665);
  std::vector<double> periods;
  for (int k = 1; k <= 400; k += 7) periods.push_back(k / 100.0);
  const std::vector<double> g = elastic_strengths(r.time, r.accel, 10, 0.05, periods);
  const std::vector<double> si = elastic_strengths(r.time, scaled, 10, 0.05, periods);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    ASSERT_GT(g[i], 0.0);
    EXPECT_NEAR(si[i] / (g[i] * 9.80665), 1.0, 1e-12) << "T " << periods[i];
  }
}

TEST(ElasticStrength, LaneKernelsGiveTheLiteralBits) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/chichi1999_tcu052_n.txt");
  // Every routine grid period (odd counts leave spare lanes in the last pass), and a few long ones.
  std::vector<OscillatorProperties> osc;
  for (int k = 1; k <= 400; k += 3) osc.push_back(routine_oscillator(k, 0.02));
  for (const double t : {5.0, 8.0, 10.0}) osc.push_back(oscillator_at_period(t, 0.02));
  const std::vector<double> ref = elastic_strengths(r.time, r.accel, 2, osc, {Engine::reference});
  for (const std::string& kernel : supported_kernels()) {
    const std::vector<double> fast =
        elastic_strengths(r.time, r.accel, 2, osc, {Engine::fast, kernel});
    for (std::size_t i = 0; i < osc.size(); ++i)
      ASSERT_EQ(bits(ref[i]), bits(fast[i])) << "T " << osc[i].period << " kernel " << kernel;
  }
}

// strength_checks gives the two calls' bits on both engines: Fe everywhere, the demand where a
// strength is given (some at Fe, where the spring only just reaches its yield displacement, some
// well below it), NaN where none is.
TEST(ElasticStrength, StrengthChecksAreTheTwoCallsBits) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  std::vector<OscillatorProperties> osc;
  for (int k = 1; k <= 400; k += 7) osc.push_back(routine_oscillator(k, 0.05));
  const std::vector<double> fe = elastic_strengths(r.time, r.accel, 1, osc);
  std::vector<double> strengths;
  std::vector<OscillatorProperties> given;
  std::vector<double> given_strengths;
  for (std::size_t i = 0; i < osc.size(); ++i) {
    const double s = i % 3 == 0 ? std::nan("") : fe[i] * (i % 3 == 1 ? 1.0 : 0.3);
    strengths.push_back(s);
    if (std::isnan(s)) continue;
    given.push_back(osc[i]);
    given_strengths.push_back(s);
  }
  const std::vector<double> demands = ductility_demands(r.time, r.accel, 1, given, given_strengths);
  for (const Engine engine : {Engine::fast, Engine::reference}) {
    const StrengthChecks c = strength_checks(r.time, r.accel, 1, osc, strengths, {engine});
    ASSERT_EQ(c.elastic.size(), osc.size());
    ASSERT_EQ(c.achieved.size(), osc.size());
    for (std::size_t i = 0, n = 0; i < osc.size(); ++i) {
      EXPECT_EQ(bits(c.elastic[i]), bits(fe[i])) << "T " << osc[i].period;
      if (std::isnan(strengths[i])) {
        EXPECT_TRUE(std::isnan(c.achieved[i])) << "T " << osc[i].period;
      } else {
        EXPECT_EQ(bits(c.achieved[i]), bits(demands[n++])) << "T " << osc[i].period;
      }
    }
  }
  const double one[] = {1.0};
  EXPECT_THROW(strength_checks(r.time, r.accel, 1, osc, one), std::invalid_argument);
}

TEST(ElasticStrength, RecordWithoutMotionOrSteps) {
  const double periods[] = {0.1, 1.0};
  const std::vector<double> time = {0.0, 0.01, 0.02, 0.03};
  const std::vector<double> still = {0.0, 0.0, 0.0, 0.0};
  for (const double fe : elastic_strengths(time, still, 1, 0.05, periods)) EXPECT_EQ(fe, 0.0);
  const std::vector<double> one_time = {0.0}, one_accel = {1.0};
  for (const double fe : elastic_strengths(one_time, one_accel, 1, 0.05, periods))
    EXPECT_EQ(fe, 0.0);
}

TEST(ElasticStrength, RefusesWhatHasNoMeaning) {
  const std::vector<double> time = {0.0, 0.01}, accel = {0.0};
  const double periods[] = {1.0};
  EXPECT_THROW(elastic_strengths(time, accel, 1, 0.05, periods), std::invalid_argument);
  for (const double t : {0.0, -1.0, std::nan(""), HUGE_VAL})
    EXPECT_THROW(oscillator_at_period(t, 0.05), std::invalid_argument);
  EXPECT_THROW(routine_oscillator(0, 0.05), std::invalid_argument);
  EXPECT_THROW(routine_oscillator(401, 0.05), std::invalid_argument);
  const std::vector<OscillatorProperties> one = {oscillator_at_period(1.0, 0.05)};
  const double two[] = {1.0, 2.0};
  const std::vector<double> t2 = {0.0, 0.01}, a2 = {0.0, 1.0};
  EXPECT_THROW(ductility_demands(t2, a2, 1, one, two), std::invalid_argument);
}

// The routine's grid period k is k / 100 s held in single precision, as the routine stores it.
TEST(ElasticStrength, RoutineOscillatorUsesTheRoutinePeriod) {
  EXPECT_EQ(routine_oscillator(1, 0.05).period, static_cast<double>(0.01f));
  EXPECT_EQ(routine_oscillator(100, 0.05).period, 1.0);
  EXPECT_EQ(routine_oscillator(100, 0.05).omega_squared, 6.283184051513672 * 6.283184051513672);
  // The same period through oscillator_at_period uses the double-precision 2 pi: close, not equal.
  EXPECT_NE(routine_oscillator(100, 0.05).omega_squared,
            oscillator_at_period(1.0, 0.05).omega_squared);
  EXPECT_NEAR(
      routine_oscillator(100, 0.05).omega_squared / oscillator_at_period(1.0, 0.05).omega_squared,
      1.0, 1e-6);
}

}  // namespace
}  // namespace torvek
