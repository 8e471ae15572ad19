// The step table: every step read from it carries, bit for bit, the seven values the literal
// integrator forms from the record at that step, on records chosen to break a table that keeps
// a step length's coefficients once (uneven steps, signed zeros, NaN and infinite times and
// accelerations); and a record sampled at a fixed interval keeps few lengths, so that the table
// costs its 16 bytes a step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "oscillator/newmark_epp.hpp"
#include "oscillator/step_coefficients.hpp"
#include "testing/record_io.hpp"

namespace torvek {
namespace {

using testing::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Step i (from point i to i + 1) as the literal integrator forms it.
StepCoefficients literal_step(const std::vector<double>& t, const std::vector<double>& ag,
                              std::size_t i) {
  const double gamma = kNewmarkGamma, beta = kNewmarkBeta;
  const double dt = t[i + 1] - t[i];
  return {ag[i] - ag[i + 1],
          ag[i + 1],
          0.0 - ag[i + 1],
          (gamma / beta) / dt,
          ((gamma / (beta * 2.0)) - 1.0) * dt,
          1.0 / (beta * dt),
          (1.0 / beta) / (dt * dt),
          0};
}

TEST(StepTable, EveryStepHasTheLiteralBits) {
  struct Case {
    std::string what;
    std::vector<double> time, accel;
  };
  std::vector<Case> cases = {
      {"two points", {0.0, 0.02}, {0.0, -0.5}},
      {"uneven steps that repeat", {0, 0.01, 0.03, 0.04, 0.06, 0.07}, {1, -2, 3, -4, 5, -6}},
      {"signed zeros", {0.0, -0.0, 0.0, 0.5, 0.5, 1.0}, {0.0, -0.0, 0.0, -0.0, 1e-300, -0.0}},
      {"NaN and infinite times", {0, 0.1, kNaN, 0.3, kInf, 0.5, 0.6}, {1, 2, 3, 4, 5, 6, 7}},
      {"NaN and infinite accelerations", {0, 0.1, 0.2, 0.3, 0.4}, {kNaN, 1, -kInf, kInf, 2}},
  };
  // A subdivided-looking record: its times formed from the start of each interval, as a prepared
  // record's are, so its differences vary in their last bits.
  Case fine{"times formed from each interval's start", {}, {}};
  for (int k = 0; k < 300; ++k)
    for (int j = 0; j < 7; ++j) {
      fine.time.push_back((0.02 / 7.0) * j + 0.02 * k);
      fine.accel.push_back(std::sin(0.37 * (7 * k + j)));
    }
  cases.push_back(fine);

  for (const Case& c : cases) {
    const RecordCoefficients table(c.time.data(), c.accel.data(),
                                   static_cast<std::int32_t>(c.time.size()));
    ASSERT_EQ(table.step_count(), static_cast<std::int32_t>(c.time.size()) - 1) << c.what;
    const StepRun steps = table.steps();
    for (std::int32_t i = 0; i < table.step_count(); ++i) {
      const StepCoefficients got = steps[i];
      const StepCoefficients want = literal_step(c.time, c.accel, static_cast<std::size_t>(i));
      const std::string where = c.what + ", step " + std::to_string(i);
      EXPECT_EQ(bits(got.dag), bits(want.dag)) << where;
      EXPECT_EQ(bits(got.ag), bits(want.ag)) << where;
      EXPECT_EQ(bits(got.minus_ag), bits(want.minus_ag)) << where;
      EXPECT_EQ(bits(got.r2), bits(want.r2)) << where;
      EXPECT_EQ(bits(got.h), bits(want.h)) << where;
      EXPECT_EQ(bits(got.inv_beta_dt), bits(want.inv_beta_dt)) << where;
      EXPECT_EQ(bits(got.stiff), bits(want.stiff)) << where;
      // The run of zero h from this step on, counted on the literal values.
      std::int32_t run = 0;
      for (std::int32_t j = i; j < table.step_count(); ++j, ++run)
        if (!(literal_step(c.time, c.accel, static_cast<std::size_t>(j)).h == 0.0)) break;
      EXPECT_EQ(got.zero_h_run, run) << where;
      // A run moved on reads the same step.
      EXPECT_EQ(bits((table.steps() + i)[0].dag), bits(want.dag)) << where;
    }
  }
}

TEST(StepTable, AFixedIntervalKeepsFewLengths) {
  // A 0.02 s interval subdivided 10 times over 30 s: 15,000 steps whose lengths differ only in
  // their last bits.
  std::vector<double> time, accel;
  for (int k = 0; k < 1500; ++k)
    for (int j = 0; j < 10; ++j) {
      time.push_back((0.02 / 10.0) * j + 0.02 * k);
      accel.push_back(0.0);
    }
  const RecordCoefficients table(time.data(), accel.data(), static_cast<std::int32_t>(time.size()));
  EXPECT_LT(table.length_count(), 100u);
  EXPECT_LE(table.bytes(), time.size() * sizeof(StoredStep) + 100 * sizeof(StepLength));
  EXPECT_EQ(sizeof(StoredStep), 16u);

  const RecordCoefficients none(time.data(), accel.data(), 1);
  EXPECT_EQ(none.step_count(), 0);
  EXPECT_EQ(none.bytes(), 0u);
}

}  // namespace
}  // namespace torvek
