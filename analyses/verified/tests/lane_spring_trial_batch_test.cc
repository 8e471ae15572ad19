// The verified search on the hysteretic laws' lane batch against the scalar batch, bit for bit,
// and which springs take the lanes. The kernels themselves are held to the scalar integrator in
// lane_spring_kernel_test.cc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyses/verified/hysteretic_trial_batch.hpp"
#include "analyses/verified/lane_spring_trial_batch.hpp"
#include "analyses/verified/verified_search.hpp"
#include "driver/prepare_record.hpp"
#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "testing/synthetic_record.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

using testing::bits;

const char* const kLaneLaws[] = {"bilinear"};

// The verified search on the lane batch gives every bit of the search on the scalar batch: the
// statuses, strengths, demands and counts of solutions, over periods where the trials stop early
// and where they run to the end, with the lane batch on every kernel this CPU runs.
TEST(LaneSpringTrialBatch, VerifiedSearchMatchesTheScalarBatch) {
  const testing::TwoColumnRecord r = testing::synthetic_record(11);
  const PreparedRecord record = prepare_caller_record(r.time, r.accel, 1);
  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);
  std::vector<OscillatorProperties> oscillators;
  const std::vector<double> periods{0.08, 0.2, 0.5, 1.0, 2.5};
  for (const double t : periods) oscillators.push_back(oscillator_at_period(t, 0.05));
  const std::vector<double> mus{1.0, 2.0, 6.0};
  for (const char* model : kLaneLaws)
    for (const double alpha : {0.0, 0.1}) {
      const SpringParameters spring{model, alpha};
      ASSERT_TRUE(lane_spring_law(spring).has_value());
      VerifiedOptions options;
      options.spring = spring;
      const auto elastic = make_trial_batch(record, steps, EngineOptions{});
      const auto scalar = make_hysteretic_trial_batch(record, spring, 1, *elastic, &steps);
      const VerifiedSpectrum want = run_verified_search(oscillators, mus, options, *scalar);
      for (const std::string& kernel : testing::supported_kernels()) {
        const auto lanes = make_lane_spring_trial_batch(spring, kernel, 2, *elastic, steps);
        const VerifiedSpectrum got = run_verified_search(oscillators, mus, options, *lanes);
        EXPECT_GT(lanes->stats().settled_early, 0u) << kernel;
        for (std::size_t m = 0; m < mus.size(); ++m)
          for (std::size_t i = 0; i < periods.size(); ++i) {
            const VerifiedPoint &x = got.points[m][i], &y = want.points[m][i];
            const std::string where = std::string(model) + " alpha " +
                                      std::to_string(alpha) + " " + kernel + " mu " +
                                      std::to_string(mus[m]) + " T " + std::to_string(periods[i]);
            EXPECT_EQ(x.status, y.status) << where;
            EXPECT_EQ(bits(x.strength), bits(y.strength)) << where;
            EXPECT_EQ(bits(x.achieved), bits(y.achieved)) << where;
            EXPECT_EQ(x.solutions, y.solutions) << where;
          }
      }
    }
}

// P-Delta wraps a law in what the lanes do not integrate; a law without a body has none.
TEST(LaneSpringTrialBatch, OnlyLawsWithALaneBodyTakeTheLanes) {
  SpringParameters with_pdelta{"bilinear", 0.05};
  with_pdelta.pdelta = 0.02;
  EXPECT_FALSE(lane_spring_law(with_pdelta).has_value());
  EXPECT_FALSE(lane_spring_law(SpringParameters{"flag", 0.05}).has_value());
  EXPECT_EQ(lane_spring_law(SpringParameters{"bilinear", 0.05}), LaneSpringLaw::bilinear);
}

}  // namespace
}  // namespace torvek
