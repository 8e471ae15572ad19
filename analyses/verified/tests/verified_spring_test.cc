// The verified strength search with the bilinear and Clough springs: every strength it finds,
// integrated again by the constant-strength analysis with the same law, gives back the demand it
// reported, inside the band; Fe does not depend on the law; bilinear at alpha = 0 finds nearly the
// strengths of the epp search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/ductility.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

using testing::bits;

testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

const std::vector<double> kMus{2.0, 4.0, 8.0};
const std::vector<double> kPeriods{0.1, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0};

TEST(VerifiedSpring, FoundStrengthsGiveBackTheirDemandWithTheirLaw) {
  const auto r = el_centro();
  const VerifiedSpectrum epp = compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods);
  for (const SpringParameters spring : {SpringParameters{SpringModel::bilinear, 0.1},
                                        SpringParameters{SpringModel::clough, 0.05},
                                        SpringParameters{SpringModel::clough, 0.0}}) {
    const std::string law = std::string(model_name(spring.model)) + " alpha " + std::to_string(spring.alpha);
    VerifiedOptions options;
    options.spring = spring;
    const VerifiedSpectrum v = compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods, options);
    ASSERT_EQ(v.elastic_strengths.size(), kPeriods.size());
    for (std::size_t i = 0; i < kPeriods.size(); ++i)
      EXPECT_EQ(bits(v.elastic_strengths[i]), bits(epp.elastic_strengths[i])) << law << " T " << kPeriods[i];
    int found = 0, differs_from_epp = 0;
    for (std::size_t m = 0; m < kMus.size(); ++m) {
      std::vector<double> strengths;
      for (const VerifiedPoint& vp : v.points[m]) strengths.push_back(vp.strength);
      DuctilityParameters p;
      p.periods = kPeriods;
      p.spring = spring;
      const DuctilitySpectrum again = demands_at_strengths(r.time, r.accel, p, strengths);
      ASSERT_EQ(again.points.size(), kPeriods.size());
      for (std::size_t i = 0; i < kPeriods.size(); ++i) {
        const VerifiedPoint& vp = v.points[m][i];
        if (vp.status != VerifiedStatus::found) continue;
        ++found;
        const double d = again.points[i].ductility;
        EXPECT_EQ(bits(d), bits(vp.achieved)) << law << " mu " << kMus[m] << " T " << kPeriods[i];
        EXPECT_GE(d, kMus[m] * 0.99) << law << " mu " << kMus[m] << " T " << kPeriods[i];
        EXPECT_LE(d, kMus[m] * 1.01) << law << " mu " << kMus[m] << " T " << kPeriods[i];
        EXPECT_EQ(bits(vp.strength_ratio * vp.elastic_strength), bits(vp.strength)) << law;
        if (epp.points[m][i].status != VerifiedStatus::found || epp.points[m][i].strength != vp.strength)
          ++differs_from_epp;
      }
    }
    // Nearly every point is found, and the law changes the answer (it is really integrated with it).
    EXPECT_GE(found, 20) << law;
    EXPECT_GE(differs_from_epp, found / 2) << law;
  }
}

// bilinear at alpha = 0 is exact elastic-perfectly-plastic solved to equilibrium in each step, the epp
// search's spring has a post-yield tangent of 0.001 per unit mass and no iteration: the strengths
// found for the same targets agree closely (on El Centro, 8 periods, mu = 2, 4, 8: see the figures
// printed).
TEST(VerifiedSpring, BilinearAtAlphaZeroFindsTheEppStrengths) {
  const auto r = el_centro();
  const VerifiedSpectrum epp = compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods);
  VerifiedOptions options;
  options.spring = {SpringModel::bilinear, 0.0};
  const VerifiedSpectrum bl = compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, kPeriods, options);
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
            << " on average, median " << all[all.size() / 2] << ", worst " << worst << " over " << count
            << " points\n";
  EXPECT_LT(sum / count, 0.01);
  EXPECT_LT(all[all.size() / 2], 0.005);
}

TEST(VerifiedSpring, SpringParametersOutOfRangeAreRefused) {
  const auto r = el_centro();
  const std::vector<double> periods{1.0};
  for (const SpringParameters spring : {SpringParameters{SpringModel::epp, 0.1},
                                        SpringParameters{SpringModel::bilinear, 1.0},
                                        SpringParameters{SpringModel::clough, -0.1},
                                        SpringParameters{SpringModel::bilinear, std::nan("")}}) {
    VerifiedOptions options;
    options.spring = spring;
    EXPECT_THROW(compute_verified_spectrum(r.time, r.accel, 10, 0.05, kMus, periods, options), std::invalid_argument)
        << model_name(spring.model) << " alpha " << spring.alpha;
  }
}

}  // namespace
}  // namespace torvek
