// The library's bilinear and Clough demands held against an integration written apart from it
// (analyses/tests/newmark_reference.hpp: textbook Newmark with Newton-Raphson iterations and its
// own spring laws). Both integrate the same prepared record with the same steps, so they solve the
// same discrete equations and must agree to rounding; a fault in a spring law's path or in the
// step's equilibrium shows as a demand that differs far beyond it.
//
// TORVEK_LONG_REFERENCE (the `long` suite) runs the whole grid: three bundled records, nsub 10 and
// 1, 15 periods from 0.1 s to 3 s, R 2 to 8, alpha 0, 0.05 and 0.2 for both laws. The default run
// takes one record and a few periods, the short period where Clough's unloading once went wrong
// among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "analyses/tests/newmark_reference.hpp"
#include "driver/prepare_record.hpp"
#include "testing/record_io.hpp"
#include "torvek/ductility.hpp"
#include "torvek/response.hpp"

namespace torvek {
namespace {

constexpr double kDamping = 0.05;
// Demands agree within this (absolute); the elastic strengths within kFeTolerance (relative).
constexpr double kDemandTolerance = 1e-6;
constexpr double kFeTolerance = 1e-12;

struct Grid {
  std::vector<std::string> records;
  std::vector<std::int32_t> nsubs;
  std::vector<double> periods;
  std::vector<double> reductions;
};

Grid grid() {
#ifdef TORVEK_LONG_REFERENCE
  Grid g{
      {"elcentro1940_ns_dt002", "northridge1994_sylmar_360", "lomaprieta1989_treasureisland_000"},
      {10, 1},
      {},
      {2, 3, 4, 6, 8}};
  for (int i = 0; i < 15; ++i) g.periods.push_back(0.1 * std::pow(30.0, i / 14.0));
  return g;
#else
  return {{"northridge1994_sylmar_360"}, {10}, {0.1, 0.3, 1.0, 3.0}, {2, 4, 8}};
#endif
}

struct Law {
  const char* model;
  double alpha;
};
constexpr Law kLaws[] = {{"bilinear", 0.0}, {"bilinear", 0.05}, {"bilinear", 0.2},
                         {"clough", 0.0},   {"clough", 0.05},   {"clough", 0.2}};

reference::Oscillator oscillator(double period) {
  const double omega = 2 * std::numbers::pi / period;
  return {omega * omega, 2 * kDamping * omega};
}

double reference_demand(const PreparedRecord& rec, const Law& law, double period, double fy) {
  const reference::Oscillator o = oscillator(period);
  double peak = 0;
  if (std::string(law.model) == "bilinear") {
    reference::ReferenceBilinear spring(o.k, fy, law.alpha);
    peak = reference::peak_displacement(rec.time(), rec.accel(), rec.rec_npts, o, spring);
  } else {
    reference::ReferenceClough spring(o.k, fy, law.alpha);
    peak = reference::peak_displacement(rec.time(), rec.accel(), rec.rec_npts, o, spring);
  }
  return peak / (fy / o.k);
}

double reference_fe(const PreparedRecord& rec, double period) {
  const reference::Oscillator o = oscillator(period);
  reference::ReferenceElastic spring(o.k);
  return o.k * reference::peak_displacement(rec.time(), rec.accel(), rec.rec_npts, o, spring);
}

TEST(NewmarkReference, DuctilityDemandsAgreeWithAnIndependentIntegration) {
  const Grid g = grid();
  double worst = 0;
  std::size_t compared = 0;
  for (const std::string& name : g.records) {
    const auto r = testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + name + ".txt");
    for (const std::int32_t nsub : g.nsubs) {
      const PreparedRecord rec = prepare_caller_record(r.time, r.accel, nsub);
      std::vector<double> fe;
      for (const double t : g.periods) fe.push_back(reference_fe(rec, t));
      for (const Law& law : kLaws) {
        DuctilityParameters p;
        p.nsub = nsub;
        p.damping_ratio = kDamping;
        p.spring = {law.model, law.alpha};
        p.measure = StrengthMeasure::reduction_factor;
        p.values = g.reductions;
        p.periods = g.periods;
        const DuctilitySpectrum s = ductility_spectrum(r.time, r.accel, p);
        ASSERT_EQ(s.points.size(), g.periods.size() * g.reductions.size());
        for (std::size_t i = 0; i < s.points.size(); ++i) {
          const DuctilityPoint& pt = s.points[i];
          const std::size_t period = i / g.reductions.size();
          const std::string what = name + " nsub " + std::to_string(nsub) + " " + law.model +
                                   " alpha " + std::to_string(law.alpha) + " T " +
                                   std::to_string(pt.period) + " R " + std::to_string(pt.value);
          ASSERT_NEAR(pt.elastic_strength / fe[period], 1.0, kFeTolerance) << what;
          const double demand = reference_demand(rec, law, pt.period, pt.strength);
          EXPECT_NEAR(pt.ductility, demand, kDemandTolerance) << what;
          // R >= 2 must yield (unyielding, it would follow the elastic history up to Fe > Fy), so
          // every case compares inelastic histories.
          EXPECT_GT(demand, 1.0) << what;
          worst = std::max(worst, std::fabs(pt.ductility - demand));
          ++compared;
        }
      }
    }
  }
  std::cout << "largest demand difference over " << compared << " cases: " << worst << "\n";
}

// A response history's demand is the same integration: checked against the reference at the short
// period and R where the documented Clough unloading matters (a drift far beyond the yield
// displacement, then unloading while the force keeps its sign).
TEST(NewmarkReference, ResponseHistoryDemandAgrees) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/northridge1994_sylmar_360.txt");
  const PreparedRecord rec = prepare_caller_record(r.time, r.accel, 10);
  for (const Law& law : kLaws) {
    ResponseParameters p;
    p.period = 0.1;
    p.damping_ratio = kDamping;
    p.measure = StrengthMeasure::reduction_factor;
    p.value = 4;
    p.nsub = 10;
    p.spring = {law.model, law.alpha};
    const ResponseHistory h = response_history(r.time, r.accel, p);
    EXPECT_NEAR(h.ductility, reference_demand(rec, law, p.period, h.yield_strength),
                kDemandTolerance)
        << law.model << " alpha " << law.alpha;
  }
}

}  // namespace
}  // namespace torvek
