// The verified strength search with particular spring laws: Clough at alpha = 0 is not the epp
// search, bilinear at alpha = 0 finds nearly its strengths. What every law passes (strengths that
// give back their demand, Fe independent of the law, alpha refused outside its rule) is checked for
// each law of the registry in analyses/hysteresis/tests/spring_law_suite_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/verified/hysteretic_trial_batch.hpp"
#include "analyses/verified/verified_search.hpp"
#include "driver/prepare_record.hpp"
#include "testing/record_io.hpp"
#include "torvek/ductility.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

using testing::bits;

testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

const std::vector<double> kMus{2.0, 4.0, 8.0};
const std::vector<double> kPeriods{0.1, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0};

// Forwards every request with an infinite exit ratio: each trial integrated over the whole record.
class WholeRecordBatch final : public TrialBatch {
 public:
  explicit WholeRecordBatch(TrialBatch& inner) : inner_(inner) {}
  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    std::vector<TrialRequest> whole(requests.begin(), requests.end());
    for (TrialRequest& r : whole) r.exit_ratio = HUGE_VAL;
    inner_.run(whole, answers);
  }

 private:
  TrialBatch& inner_;
};

// The hysteretic trials stop once their demand passes the exit ratio, as the lanes do: the search
// decides the same, so every bit of the spectrum is that of trials run to the end of the record.
TEST(VerifiedSpring, StoppingTrialsEarlyChangesNoBit) {
  const auto r = el_centro();
  const PreparedRecord record = prepare_caller_record(r.time, r.accel, 2);
  std::vector<OscillatorProperties> oscillators;
  for (const double t : kPeriods) oscillators.push_back(oscillator_at_period(t, 0.05));
  for (const SpringParameters spring : {SpringParameters{"bilinear", 0.05},
                                        SpringParameters{"clough", 0.1}}) {
    const auto elastic = make_trial_batch(record, EngineOptions{});
    const auto early = make_hysteretic_trial_batch(record, spring, 2, *elastic);
    const auto inner = make_hysteretic_trial_batch(record, spring, 2, *elastic);
    WholeRecordBatch whole(*inner);
    VerifiedOptions options;
    options.spring = spring;
    const VerifiedSpectrum a = run_verified_search(oscillators, kMus, options, *early);
    const VerifiedSpectrum b = run_verified_search(oscillators, kMus, options, whole);
    const std::string law(spring_law(spring.model).name);
    EXPECT_GT(early->stats().settled_early, 0u) << law;
    EXPECT_EQ(inner->stats().settled_early, 0u) << law;
    EXPECT_LT(early->stats().steps, inner->stats().steps) << law;
    for (std::size_t m = 0; m < kMus.size(); ++m)
      for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        const VerifiedPoint &x = a.points[m][i], &y = b.points[m][i];
        EXPECT_EQ(x.status, y.status) << law << " mu " << kMus[m] << " T " << kPeriods[i];
        EXPECT_EQ(bits(x.strength), bits(y.strength))
            << law << " mu " << kMus[m] << " T " << kPeriods[i];
        EXPECT_EQ(bits(x.achieved), bits(y.achieved))
            << law << " mu " << kMus[m] << " T " << kPeriods[i];
        EXPECT_EQ(x.solutions, y.solutions) << law << " mu " << kMus[m] << " T " << kPeriods[i];
      }
  }
}

// Clough at alpha = 0 is not elastic-perfectly-plastic: it reloads toward the previous peak, so the
// strengths it finds differ from the epp search's at most points (the checks every law passes are
// in analyses/hysteresis/tests/spring_law_suite_test.cc).
TEST(VerifiedSpring, CloughAtAlphaZeroFindsOtherStrengthsThanEpp) {
  const auto r = el_centro();
  const VerifiedSpectrum epp = compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods);
  VerifiedOptions options;
  options.spring = {"clough", 0.0};
  const VerifiedSpectrum v =
      compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods, options);
  int found = 0, differs_from_epp = 0;
  for (std::size_t m = 0; m < kMus.size(); ++m) {
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
      const VerifiedPoint& vp = v.points[m][i];
      if (vp.status != VerifiedStatus::found) continue;
      ++found;
      if (epp.points[m][i].status != VerifiedStatus::found ||
          epp.points[m][i].strength != vp.strength)
        ++differs_from_epp;
    }
  }
  EXPECT_GE(found, 20);
  EXPECT_GE(differs_from_epp, found / 2);
}

// bilinear at alpha = 0 is exact elastic-perfectly-plastic solved to equilibrium in each step, the
// epp search's spring has a post-yield tangent of 0.001 per unit mass and no iteration: the
// strengths found for the same targets agree closely (on El Centro, 8 periods, mu = 2, 4, 8: see
// the figures printed).
TEST(VerifiedSpring, BilinearAtAlphaZeroFindsTheEppStrengths) {
  const auto r = el_centro();
  const VerifiedSpectrum epp = compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods);
  VerifiedOptions options;
  options.spring = {"bilinear", 0.0};
  const VerifiedSpectrum bl =
      compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods, options);
  double worst = 0, sum = 0;
  int count = 0;
  std::vector<double> all;
  for (std::size_t m = 0; m < kMus.size(); ++m) {
    for (std::size_t i = 0; i < kPeriods.size(); ++i) {
      const VerifiedPoint& a = epp.points[m][i];
      const VerifiedPoint& b = bl.points[m][i];
      ASSERT_EQ(a.status, b.status) << "mu " << kMus[m] << " T " << kPeriods[i];
      if (a.status != VerifiedStatus::found) continue;
      const double d = std::fabs(b.strength / a.strength - 1.0);
      all.push_back(d);
      worst = std::max(worst, d);
      sum += d;
      ++count;
    }
  }
  ASSERT_GE(count, 20);
  std::sort(all.begin(), all.end());
  std::cout << "verified search, bilinear alpha 0 against epp: strengths differ by " << sum / count
            << " on average, median " << all[all.size() / 2] << ", worst " << worst << " over "
            << count << " points\n";
  EXPECT_LT(sum / count, 0.01);
  EXPECT_LT(all[all.size() / 2], 0.005);
}

}  // namespace
}  // namespace torvek
