// Constant-strength spectra: the elastic limit, agreement with the response history and with the
// strength search, and the bilinear law at alpha = 0 against the routine's spring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "testing/registered_springs.hpp"
#include "torvek/ductility.hpp"
#include "torvek/response.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

using testing::bits;

testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

// Every law of the registry, at alpha 0, 0.05 and 0.1 where it takes one.
const std::vector<SpringParameters> kModels = testing::registered_springs({0.0, 0.05, 0.1});

// Fy = Fe just reaches the yield displacement; a strength twice Fe stays elastic at half of it.
TEST(DuctilitySpectrum, ReductionFactorOneIsTheElasticLimit) {
  const auto r = el_centro();
  for (const SpringParameters& model : kModels) {
    DuctilityParameters p;
    p.spring = model;
    p.values = {1.0, 0.5};
    p.periods = {0.1, 0.35, 0.5, 1.2, 3.0};
    const DuctilitySpectrum s = ductility_spectrum(r.time, r.accel, p);
    ASSERT_EQ(s.points.size(), 10u);
    for (std::size_t i = 0; i < s.points.size(); i += 2) {
      const DuctilityPoint& at_fe = s.points[i];
      const DuctilityPoint& above = s.points[i + 1];
      EXPECT_NEAR(at_fe.ductility, 1.0, 1e-12) << model.model << " T " << at_fe.period;
      EXPECT_NEAR(above.ductility, 0.5, 1e-12) << model.model << " T " << above.period;
      EXPECT_EQ(above.yield_excursions, 0);
      EXPECT_NEAR(above.inelastic_ratio, 1.0, 1e-15);
      EXPECT_EQ(above.strength, 2.0 * above.elastic_strength);
    }
  }
}

// Each point of the spectrum is the summary of the response history at its strength.
TEST(DuctilitySpectrum, PointsAreTheirResponseHistories) {
  const auto r = el_centro();
  for (const SpringParameters& model : kModels) {
    DuctilityParameters p;
    p.spring = model;
    p.measure = StrengthMeasure::yield_coefficient;
    p.gravity = 2.0;  // a record in units of half a g
    p.values = {0.05, 0.1};
    p.periods = {0.3, 0.8};
    const DuctilitySpectrum s = ductility_spectrum(r.time, r.accel, p);
    for (const DuctilityPoint& d : s.points) {
      EXPECT_EQ(d.strength, d.value * 2.0);
      ResponseParameters rp;
      rp.period = d.period;
      rp.measure = StrengthMeasure::yield_coefficient;
      rp.value = d.value;
      rp.gravity = 2.0;
      rp.spring = model;
      const ResponseHistory h = response_history(r.time, r.accel, rp);
      EXPECT_EQ(h.yield_strength, d.strength);
      EXPECT_EQ(h.elastic_strength, d.elastic_strength);
      EXPECT_EQ(bits(d.ductility), bits(h.ductility)) << model.model;
      EXPECT_EQ(d.yield_excursions, h.yield_excursions);
      EXPECT_EQ(bits(d.residual_displacement), bits(h.residual_displacement));
      EXPECT_EQ(bits(d.hysteretic_energy), bits(h.hysteretic_energy.back()));
      EXPECT_EQ(bits(d.input_energy), bits(h.input_energy.back()));
      EXPECT_GT(d.yield_excursions, 0);
      EXPECT_GT(d.hysteretic_energy, 0.0);
    }
  }
}

// The verified search and the constant-strength analyses agree: the strength the search reports for
// a target ductility, handed back as a constant strength on the epp model, gives exactly the demand
// the search achieved (same oscillator, Fe, prepared record and integrator); given as R = Fe / Fy
// it gives that demand to the rounding of Fe / (Fe / Fy), which stays inside the search's 1 % band.
TEST(DuctilitySpectrum, VerifiedSearchStrengthGivesBackItsDemand) {
  const auto r = el_centro();
  const std::vector<double> mus{2.0, 4.0, 8.0};
  const std::vector<double> periods{0.1, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0};
  const VerifiedSpectrum v = compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods);
  int checked = 0;
  double worst_r = 0;
  for (std::size_t m = 0; m < mus.size(); ++m) {
    for (std::size_t i = 0; i < periods.size(); ++i) {
      const VerifiedPoint& vp = v.points[m][i];
      if (vp.status != VerifiedStatus::found) continue;
      DuctilityParameters p;
      p.measure = StrengthMeasure::yield_strength;
      p.values = {vp.strength};
      p.periods = {periods[i]};
      const DuctilityPoint d = ductility_spectrum(r.time, r.accel, p).points[0];
      EXPECT_EQ(bits(d.ductility), bits(vp.achieved)) << "mu " << mus[m] << " T " << periods[i];
      EXPECT_EQ(bits(d.elastic_strength), bits(vp.elastic_strength));
      p.measure = StrengthMeasure::reduction_factor;
      p.values = {vp.elastic_strength / vp.strength};
      const double by_r = ductility_spectrum(r.time, r.accel, p).points[0].ductility;
      EXPECT_NEAR(by_r / mus[m], 1.0, 0.0101) << "mu " << mus[m] << " T " << periods[i];
      worst_r = std::max(worst_r, std::fabs(by_r / vp.achieved - 1.0));
      ++checked;
    }
    // The extras of the search's strengths, all periods at once: the same demands, and none where
    // the search found nothing.
    std::vector<double> strengths;
    for (const VerifiedPoint& vp : v.points[m]) strengths.push_back(vp.strength);
    DuctilityParameters p;
    p.periods = periods;
    const DuctilitySpectrum extras = demands_at_strengths(r.time, r.accel, p, strengths);
    ASSERT_EQ(extras.points.size(), periods.size());
    for (std::size_t i = 0; i < periods.size(); ++i) {
      const VerifiedPoint& vp = v.points[m][i];
      if (vp.status == VerifiedStatus::found) {
        EXPECT_EQ(bits(extras.points[i].ductility), bits(vp.achieved));
        EXPECT_GT(extras.points[i].hysteretic_energy, 0.0);
      } else {
        EXPECT_TRUE(std::isnan(extras.points[i].ductility));
      }
    }
  }
  std::cout << "verified strengths given back as R: worst relative change of the demand " << worst_r
            << " over " << checked << " points\n";
  EXPECT_GE(checked, 20);
}

// --ductility on a response history: the history of each spring law reaches the target within the
// search's band, because the strength is searched with that law.
TEST(DuctilitySpectrum, ResponseAtATargetDuctilityReachesIt) {
  const auto r = el_centro();
  const SpringParameters springs[] = {
      {"epp", 0.0}, {"bilinear", 0.05}, {"clough", 0.05}};
  for (const SpringParameters& spring : springs) {
    for (double mu : {2.0, 5.0}) {
      ResponseParameters p;
      p.period = 0.7;
      p.measure = StrengthMeasure::target_ductility;
      p.value = mu;
      p.spring = spring;
      const ResponseHistory h = response_history(r.time, r.accel, p);
      EXPECT_NEAR(h.ductility / mu, 1.0, 0.01) << spring.model << ", mu " << mu;
    }
  }
}

// bilinear with alpha = 0 is exact elastic-perfectly-plastic, solved to equilibrium in each step;
// the routine's spring has a post-yield tangent of 0.001 per unit mass and no equilibrium
// iteration. Over the bundled records (5 periods from 0.2 to 3 s, R = 2, 4, 8) the demands agree to
// 0.04 % on average and 0.7 % at worst.
TEST(DuctilitySpectrum, BilinearAtAlphaZeroAgreesWithTheRoutineSpring) {
  double worst = 0, sum = 0;
  int count = 0;
  std::string where;
  for (const auto& entry : std::filesystem::directory_iterator(TORVEK_DATA_DIR)) {
    if (entry.path().extension() != ".txt") continue;
    const auto r = testing::load_two_column(entry.path().string());
    DuctilityParameters p;
    p.values = {2.0, 4.0, 8.0};
    p.periods = {0.2, 0.5, 1.0, 2.0, 3.0};
    const DuctilitySpectrum epp = ductility_spectrum(r.time, r.accel, p);
    p.spring = {"bilinear", 0.0};
    const DuctilitySpectrum bilinear = ductility_spectrum(r.time, r.accel, p);
    for (std::size_t i = 0; i < epp.points.size(); ++i) {
      const double d = std::fabs(bilinear.points[i].ductility / epp.points[i].ductility - 1.0);
      sum += d;
      ++count;
      if (d > worst) {
        worst = d;
        where = entry.path().stem().string() + " T " + std::to_string(epp.points[i].period) +
                " R " + std::to_string(epp.points[i].value);
      }
    }
  }
  std::cout << "bilinear alpha 0 against epp: worst relative ductility difference " << worst << " ("
            << where << "), mean " << sum / count << " over " << count << " points\n";
  EXPECT_LT(sum / count, 0.002);
  EXPECT_LT(worst, 0.02);
}

}  // namespace
}  // namespace torvek
