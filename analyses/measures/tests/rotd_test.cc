// RotD50, RotD100 and the geometric mean: against each rotated record integrated anew at every
// angle, a pair of equal components, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/elastic.hpp"
#include "torvek/rotd.hpp"

namespace torvek {
namespace {

const std::string kDir = TORVEK_DATA_DIR;

TEST(RotatedSpectrum, MatchesRotatedRecordsIntegratedAtEveryAngle) {
  // The bundled pair of one station (Chino Hills 2008, RSN 8883, 360 and 090).
  const auto h1 = testing::load_two_column(kDir + "/chinohills2008_rsn8883_360.txt");
  const auto h2 = testing::load_two_column(kDir + "/chinohills2008_rsn8883_090.txt");
  ASSERT_EQ(h1.time, h2.time);
  const std::vector<double> periods{0.05, 0.3, 1.0, 3.0};
  for (const double step : {1.0, 7.5}) {
    SCOPED_TRACE(::testing::Message() << "step " << step);
    const RotatedSpectrum r =
        compute_rotated_spectrum(h1.time, h1.accel, h2.accel, 0.05, periods, step);
    const std::vector<double> angles = rotation_angles(step);
    // Brute force: the record rotated sample by sample, a fresh elastic spectrum at each angle.
    std::vector<std::vector<double>> psa(periods.size());
    std::vector<double> rotated(h1.accel.size());
    for (const double theta : angles) {
      const double c = std::cos(theta * std::numbers::pi / 180),
                   s = std::sin(theta * std::numbers::pi / 180);
      for (std::size_t i = 0; i < rotated.size(); ++i)
        rotated[i] = c * h1.accel[i] + s * h2.accel[i];
      const ElasticSpectrum e = compute_elastic_spectrum(h1.time, rotated, 0.05, periods);
      for (std::size_t p = 0; p < periods.size(); ++p) psa[p].push_back(e.psa[p]);
    }
    const ElasticSpectrum e1 = compute_elastic_spectrum(h1.time, h1.accel, 0.05, periods);
    const ElasticSpectrum e2 = compute_elastic_spectrum(h1.time, h2.accel, 0.05, periods);
    for (std::size_t p = 0; p < periods.size(); ++p) {
      SCOPED_TRACE(::testing::Message() << "period " << periods[p]);
      const auto top = std::max_element(psa[p].begin(), psa[p].end());
      EXPECT_NEAR(r.rotd100[p], *top, 1e-10 * *top);
      EXPECT_NEAR(r.rotd100_angle[p], angles[static_cast<std::size_t>(top - psa[p].begin())],
                  1e-12);
      std::vector<double> sorted = psa[p];
      std::sort(sorted.begin(), sorted.end());
      const std::size_t m = sorted.size();
      const double median = m % 2 ? sorted[m / 2] : (sorted[m / 2 - 1] + sorted[m / 2]) / 2;
      EXPECT_NEAR(r.rotd50[p], median, 1e-10 * median);
      // Each component is the elastic spectrum's own value, bit for bit, and the mean exact.
      EXPECT_EQ(r.psa_h1[p], e1.psa[p]);
      EXPECT_EQ(r.psa_h2[p], e2.psa[p]);
      EXPECT_EQ(r.geometric_mean[p], std::sqrt(e1.psa[p] * e2.psa[p]));
      EXPECT_LE(r.rotd50[p], r.rotd100[p]);
      EXPECT_GE(r.rotd100[p], std::max(r.psa_h1[p], r.psa_h2[p]) * (1 - 1e-12));
    }
  }
}

TEST(RotatedSpectrum, EqualComponentsPeakAtFortyFiveDegrees) {
  // h2 = h1: the rotated record is (cos + sin) h1, so RotD100 = sqrt(2) PSA at 45 degrees and
  // RotD50 is PSA times the median of |cos + sin| over the angles.
  const auto h = testing::load_two_column(kDir + "/elcentro1940_ns_dt002.txt");
  const std::vector<double> periods{0.2, 1.5};
  const RotatedSpectrum r = compute_rotated_spectrum(h.time, h.accel, h.accel, 0.02, periods, 1);
  std::vector<double> gains;
  for (const double theta : rotation_angles(1)) {
    const double x = theta * std::numbers::pi / 180;
    gains.push_back(std::abs(std::cos(x) + std::sin(x)));
  }
  std::sort(gains.begin(), gains.end());
  const double median_gain = (gains[89] + gains[90]) / 2;
  for (std::size_t p = 0; p < periods.size(); ++p) {
    EXPECT_NEAR(r.rotd100[p], std::sqrt(2.0) * r.psa_h1[p], 1e-12 * r.rotd100[p]);
    EXPECT_EQ(r.rotd100_angle[p], 45.0);
    EXPECT_NEAR(r.rotd50[p], median_gain * r.psa_h1[p], 1e-12 * r.rotd50[p]);
    EXPECT_EQ(r.geometric_mean[p], r.psa_h1[p]);
  }
  EXPECT_EQ(rotation_angles(1).size(), 180u);
  EXPECT_EQ(rotation_angles(7).size(), 26u);  // 0, 7, ..., 175
}

TEST(RotatedSpectrum, RefusesMismatchedComponentsAndBadSteps) {
  const std::vector<double> t{0, 0.01, 0.02}, a{0, 0.1, 0}, p{0.5}, short_a{0, 0.1},
      short_t{0, 0.01};
  EXPECT_THROW(compute_rotated_spectrum(t, a, short_a, 0.05, p), std::invalid_argument);
  EXPECT_THROW(compute_rotated_spectrum(short_t, a, a, 0.05, p), std::invalid_argument);
  for (const double step : {0.0, -1.0, 91.0, std::nan("")}) {
    EXPECT_THROW(compute_rotated_spectrum(t, a, a, 0.05, p, step), std::invalid_argument);
  }
  EXPECT_THROW(compute_rotated_spectrum(t, a, a, 1.0, p), std::invalid_argument);
  // Components read from two files: same count, same times (to 1e-6 of the interval).
  const std::vector<double> late{0, 0.01, 0.0201}, near{0, 0.01, 0.02 + 1e-9};
  EXPECT_EQ(pair_problem(t, t), "");
  EXPECT_EQ(pair_problem(t, near), "");
  EXPECT_NE(pair_problem(t, short_t).find("differ in length (3 and 2"), std::string::npos);
  EXPECT_NE(pair_problem(t, late).find("sample 2"), std::string::npos);
}

}  // namespace
}  // namespace torvek
