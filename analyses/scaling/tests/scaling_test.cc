// Scaling to a target against closed forms: the code spectra's values at their corner periods,
// a record scaled by a known factor recovered exactly by the least-squares fit, the suite mean
// touching the target at the ratio asked for, and table targets read log-log.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "torvek/scaling.hpp"

namespace torvek {
namespace {

TEST(CodeSpectra, Asce7AtItsCornerPeriods) {
  const double sds = 1.2, sd1 = 0.6, tl = 8;
  const double ts = sd1 / sds, t0 = 0.2 * ts;
  const TargetSpectrum t = asce7_target(sds, sd1, tl);
  const struct {
    double period, sa;
  } cases[] = {{0, 0.4 * sds}, {t0 / 2, 0.7 * sds},     {t0, sds}, {ts, sds}, {1.0, sd1},
               {tl, sd1 / tl}, {2 * tl, sd1 / (4 * tl)}};
  for (const auto& c : cases) EXPECT_NEAR(target_value(t, c.period), c.sa, 1e-15) << c.period;
  // Continuous at every corner: the branches meet.
  for (double corner : {t0, ts, tl}) {
    EXPECT_NEAR(target_value(t, corner * (1 - 1e-12)), target_value(t, corner * (1 + 1e-12)),
                1e-10);
  }
  EXPECT_THROW(asce7_target(1.0, 0.6, 0.3), std::invalid_argument);  // TL below TS
  EXPECT_THROW(asce7_target(0, 0.6, 8), std::invalid_argument);
}

TEST(CodeSpectra, Eurocode8Type1AtItsCornerPeriods) {
  const double ag = 0.25;
  const struct {
    char ground;
    double s, tb, tc, td;
  } types[] = {{'A', 1.0, 0.15, 0.4, 2.0},
               {'B', 1.2, 0.15, 0.5, 2.0},
               {'C', 1.15, 0.2, 0.6, 2.0},
               {'D', 1.35, 0.2, 0.8, 2.0},
               {'E', 1.4, 0.15, 0.5, 2.0}};
  for (const auto& g : types) {
    SCOPED_TRACE(std::string(1, g.ground));
    const TargetSpectrum t = ec8_type1_target(ag, g.ground, 0.05);
    EXPECT_EQ(t.eta, 1.0);
    const double plateau = 2.5 * ag * g.s;
    EXPECT_NEAR(target_value(t, 0), ag * g.s, 1e-15);  // the ground acceleration at T = 0
    EXPECT_NEAR(target_value(t, g.tb), plateau, 1e-15);
    EXPECT_NEAR(target_value(t, g.tc), plateau, 1e-15);
    EXPECT_NEAR(target_value(t, g.td), plateau * g.tc / g.td, 1e-15);
    EXPECT_NEAR(target_value(t, 4.0), plateau * g.tc * g.td / 16.0, 1e-15);
  }
  // The damping correction and its floor; a soil factor given replaces the table's.
  EXPECT_NEAR(ec8_type1_target(ag, 'b', 0.10).eta, std::sqrt(10.0 / 15.0), 1e-15);
  EXPECT_EQ(ec8_type1_target(ag, 'B', 0.30).eta, 0.55);
  EXPECT_NEAR(target_value(ec8_type1_target(ag, 'C', 0.05, 1.5), 0.3), 2.5 * ag * 1.5, 1e-15);
  EXPECT_THROW(ec8_type1_target(ag, 'F', 0.05), std::invalid_argument);
}

TEST(Scaling, LeastSquaresRecoversAKnownFactor) {
  // Each record is the target's shape times a wiggle, divided by a known factor: the fit gives
  // the factor back exactly when the wiggle's logs average to zero over the range, and the misfit
  // is the wiggle's RMS.
  std::vector<double> periods;
  for (int k = 0; k < 40; ++k) periods.push_back(0.1 * std::pow(1.1, k));
  const TargetSpectrum target = asce7_target(1.0, 0.6, 8);
  const double factors[] = {0.5, 2.0, 3.7};
  std::vector<std::vector<double>> sa;
  for (double f : factors) {
    std::vector<double> s;
    for (std::size_t k = 0; k < periods.size(); ++k) {
      const double wiggle = std::exp(k % 2 == 0 ? 0.1 : -0.1);  // log +/- 0.1, 20 of each
      s.push_back(target_value(target, periods[k]) * wiggle / f);
    }
    sa.push_back(s);
  }
  ScaleOptions o;
  o.range_min = periods.front();
  o.range_max = periods.back();
  const SuiteScale r = scale_to_target(periods, sa, target, o);
  for (std::size_t i = 0; i < sa.size(); ++i) {
    EXPECT_NEAR(r.records[i].individual / factors[i], 1.0, 1e-13) << i;
    EXPECT_EQ(r.records[i].scale, r.records[i].individual);
    EXPECT_NEAR(r.records[i].misfit, 0.1, 1e-13);
    EXPECT_NEAR(r.records[i].max_ratio, std::exp(0.1), 1e-12);
  }
  EXPECT_EQ(r.suite_factor, 1.0);

  // Matching at one period gives that period's ratio, whatever the rest.
  o.method = ScaleMethod::at_period;
  o.at_period = periods[7];
  const SuiteScale p = scale_to_target(periods, sa, target, o);
  for (std::size_t i = 0; i < sa.size(); ++i) {
    EXPECT_NEAR(p.records[i].scale * sa[i][7], target_value(target, periods[7]), 1e-14);
  }
  o.at_period = 0.123;
  EXPECT_THROW(scale_to_target(periods, sa, target, o), std::invalid_argument);
}

TEST(Scaling, SuiteMeanTouchesTheRatioOfTheTarget) {
  const std::vector<double> periods{0.1, 0.2, 0.5, 1.0, 2.0, 4.0};
  const TargetSpectrum target = table_target(periods, {0.8, 1.0, 1.0, 0.6, 0.3, 0.1}, "t");
  // Two records of different shapes; the suite is scaled over 0.2 to 2 s only.
  const std::vector<std::vector<double>> sa{{0.5, 0.9, 0.4, 0.2, 0.2, 0.9},
                                            {0.3, 0.3, 0.6, 0.5, 0.1, 0.05}};
  ScaleOptions o;
  o.range_min = 0.2;
  o.range_max = 2.0;
  o.suite_ratio = 0.9;
  const SuiteScale r = scale_to_target(periods, sa, target, o);
  EXPECT_NEAR(r.min_mean_ratio, 0.9, 1e-14);
  double lowest = INFINITY;
  for (std::size_t k = 1; k <= 4; ++k) {
    const double mean = (r.records[0].scale * sa[0][k] + r.records[1].scale * sa[1][k]) / 2;
    EXPECT_NEAR(mean, r.mean[k], 1e-15);
    EXPECT_GE(mean / target_value(target, periods[k]), 0.9 - 1e-14);
    lowest = std::min(lowest, mean / target_value(target, periods[k]));
  }
  EXPECT_NEAR(lowest, 0.9, 1e-14);
  for (const RecordScale& s : r.records) EXPECT_EQ(s.scale, s.individual * r.suite_factor);
  EXPECT_FALSE(r.in_range[0]);
  EXPECT_FALSE(r.in_range[5]);
}

TEST(TargetTable, ReadLogLogWithHeadingAndComments) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("torvek-target-" + std::to_string(::getpid()) + ".csv");
  std::ofstream(path) << "period,sa\n# a power law: Sa = 0.5 / T\n0.1,5\n1,0.5\n10,0.05\n";
  const TargetSpectrum t = parse_target(path.string(), 0.05);
  EXPECT_NEAR(target_value(t, 0.37), 0.5 / 0.37, 1e-14);
  EXPECT_EQ(target_value(t, 1.0), 0.5);
  EXPECT_THROW(target_value(t, 20), std::invalid_argument);
  std::ofstream(path) << "period,sa\n0.1,5\n0.05,0.5\n";
  try {
    parse_target(path.string(), 0.05);
    ADD_FAILURE() << "decreasing periods accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(":3: periods must increase"), std::string::npos)
        << e.what();
  }
  std::filesystem::remove(path);
  const struct {
    const char* text;
    const char* words;
  } bad[] = {{"asce7:1:0.6", "three numbers"},
             {"asce7:1:x:8", "SD1"},
             {"ec8:0.3:Z", "A to E"},
             {"ec8:0.3", "ground type"},
             {"no-such-target.csv", "cannot open"}};
  for (const auto& b : bad) {
    try {
      parse_target(b.text, 0.05);
      ADD_FAILURE() << b.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.words), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(parse_target("asce7:1:0.6:8", 0.05).sd1, 0.6);
  EXPECT_EQ(parse_target("ec8:0.3:C:1.3", 0.05).soil, 1.3);
}

}  // namespace
}  // namespace torvek
