// The collapse capacity against what the criterion says independently of the search: with a law
// whose only way to fail is its ultimate displacement, an oscillator collapses exactly when its
// ductility demand (a separate integration, which carries on past the failure) reaches the
// ultimate ductility; the bracket the search reports must straddle that, at the resolution it
// states, with every grid strength above it standing. And the laws that cannot fail never do.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/collapse.hpp"
#include "torvek/ductility.hpp"

namespace torvek {
namespace {

testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

constexpr double kUltimate = 8;

SpringParameters fails_at_ultimate() {
  SpringParameters s{"imk", 0.05};
  s.law_parameters = {{"ultimate_ductility", kUltimate}};
  return s;
}

std::vector<double> demands(const testing::TwoColumnRecord& r, const SpringParameters& spring,
                            double period, std::vector<double> R) {
  DuctilityParameters p;
  p.spring = spring;
  p.periods = {period};
  p.values = std::move(R);
  std::vector<double> out;
  for (const DuctilityPoint& d : ductility_spectrum(r.time, r.accel, p).points)
    out.push_back(d.ductility);
  return out;
}

TEST(CollapseSpectrum, BracketStraddlesTheUltimateDuctility) {
  const auto r = el_centro();
  CollapseParameters p;
  p.spring = fails_at_ultimate();
  p.periods = {0.2, 0.5, 1.0, 2.0};
  p.resolution = 0.002;
  const CollapseSpectrum s = collapse_spectrum(r.time, r.accel, p);
  ASSERT_EQ(s.points.size(), p.periods.size());
  int found = 0;
  for (const CollapsePoint& c : s.points) {
    const std::string at = "T " + std::to_string(c.period);
    if (c.status != CollapseStatus::found) continue;
    ++found;
    EXPECT_GT(c.collapsing_R, c.R) << at;
    EXPECT_LE(c.collapsing_R / c.R - 1.0, p.resolution * (1 + 1e-12)) << at;
    EXPECT_DOUBLE_EQ(c.strength, c.elastic_strength / c.R) << at;
    // Every grid R up to the standing one stands: demands below the ultimate ductility.
    std::vector<double> grid_R;
    for (double eta = 1.0; 1.0 / eta < c.R; eta *= 0.9) grid_R.push_back(1.0 / eta);
    grid_R.push_back(c.R);
    const std::vector<double> standing = demands(r, p.spring, c.period, grid_R);
    for (std::size_t i = 0; i < grid_R.size(); ++i)
      EXPECT_LT(standing[i], kUltimate) << at << " R " << grid_R[i];
    EXPECT_DOUBLE_EQ(standing.back(), c.ductility) << at;
    EXPECT_GE(demands(r, p.spring, c.period, {c.collapsing_R})[0], kUltimate) << at;
  }
  EXPECT_GE(found, 3);
}

TEST(CollapseSpectrum, OnlyLawsThatCanLoseTheirStrengthCollapse) {
  const auto r = el_centro();
  CollapseParameters p;
  p.periods = {0.3, 1.0};
  p.highest_R = 12;
  struct Case {
    SpringParameters spring;
    bool collapses;
  };
  SpringParameters leaning{"bilinear", 0.0};
  leaning.pdelta = 0.1;
  SpringParameters capped{"imk-pinching", 0.05};
  capped.law_parameters = {{"cap_ductility", 2}, {"cap_slope", -0.3}};
  const std::vector<Case> cases{{{"epp", 0.0}, false},
                                {{"bilinear", 0.05}, false},
                                {{"clough", 0.0}, false},
                                {leaning, true},
                                {capped, true}};
  for (const Case& c : cases) {
    p.spring = c.spring;
    const CollapseSpectrum s = collapse_spectrum(r.time, r.accel, p);
    for (const CollapsePoint& point : s.points) {
      const std::string at = c.spring.model + " T " + std::to_string(point.period);
      if (c.collapses) {
        EXPECT_EQ(point.status, CollapseStatus::found) << at;
        EXPECT_LT(point.R, p.highest_R) << at;
      } else {
        EXPECT_EQ(point.status, CollapseStatus::standing) << at;
        EXPECT_LE(point.R, p.highest_R) << at;
        EXPECT_GT(point.R, p.highest_R * 0.9) << at << ": the whole grid was scanned";
        EXPECT_TRUE(std::isnan(point.collapsing_R)) << at;
      }
    }
  }
}

TEST(CollapseSpectrum, ArgumentsOutOfRangeAreRefused) {
  const auto r = el_centro();
  for (const auto& change : std::vector<void (*)(CollapseParameters&)>{
           [](CollapseParameters& p) { p.highest_R = 1.0; },
           [](CollapseParameters& p) { p.resolution = 0.0; },
           [](CollapseParameters& p) { p.resolution = 0.2; },
           [](CollapseParameters& p) { p.periods = {-1.0}; },
           [](CollapseParameters& p) { p.spring.pdelta = 1.5; }}) {
    CollapseParameters p;
    p.spring = fails_at_ultimate();
    p.periods = {0.5};
    change(p);
    EXPECT_THROW(collapse_spectrum(r.time, r.accel, p), std::invalid_argument);
  }
}

}  // namespace
}  // namespace torvek
