// The verified search: its rules on stand-in demand curves, published strengths, the lane path
// against the literal path, and the found rows of real records re-integrated.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/verified.hpp"
#include "analyses/verified/verified_search.hpp"

namespace torvek {
namespace {

using testing::bits;
using testing::supported_kernels;

// A batch that answers from a demand curve D(eta) instead of integrating: the elastic request
// (infinite strength) gets the peak that makes Fe = fe, every other request the peak that gives
// D(strength / fe). With `stop_early`, answers above their exit ratio come back incomplete, as a
// lane kernel's do.
class CurveBatch final : public TrialBatch {
 public:
  CurveBatch(double fe, std::function<double(double)> demand, bool stop_early = false,
             bool shares_passes = false)
      : fe_(fe),
        demand_(std::move(demand)),
        stop_early_(stop_early),
        shares_passes_(shares_passes) {}
  bool shares_passes() const override { return shares_passes_; }
  void run(std::span<const TrialRequest> requests, std::span<TrialAnswer> answers) override {
    exits_of_call.emplace_back();
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const TrialRequest& r = requests[i];
      exits_of_call.back().push_back(r.exit_ratio);
      if (std::isinf(r.strength)) {
        answers[i] = {fe_ / r.stiffness, true};
        continue;
      }
      const double d = demand_(r.strength / fe_);
      answers[i] = {d * (r.strength / r.stiffness), !(stop_early_ && d >= r.exit_ratio)};
      ++integrated;
    }
  }
  std::size_t integrated = 0;
  std::vector<std::vector<double>> exits_of_call;  // the exit ratios of each run's requests

 private:
  double fe_;
  std::function<double(double)> demand_;
  bool stop_early_;
  bool shares_passes_;
};

VerifiedPoint search_curve(double mu, double fe, const std::function<double(double)>& demand,
                           bool stop_early = false, VerifiedOptions options = {}) {
  const std::vector<OscillatorProperties> osc = {oscillator_at_period(1.0, 0.05)};
  const double mus[] = {mu};
  CurveBatch batch(fe, demand, stop_early);
  return run_verified_search(osc, mus, options, batch).points[0][0];
}

TEST(VerifiedSearch, RulesOnStandInDemandCurves) {
  struct Case {
    const char* what;
    double mu;
    double fe;
    std::function<double(double)> demand;
    VerifiedStatus status;
    int solutions;
    double eta_low, eta_high;  // where the reported eta must lie (found rows)
  };
  const auto equal_displacement = [](double eta) { return 1.0 / eta; };
  const auto yields_at_fe = [](double eta) { return eta > 1 ? 1.0 / eta : 1e5; };
  // Reaches 4 near eta 0.6, falls back to 3 around 0.4, reaches 4 again near 0.3.
  const auto two_humps = [](double eta) {
    if (eta >= 0.7) return 1.0 / eta;
    if (eta >= 0.5) return 1.0 / 0.7 + (0.7 - eta) * 20.0;  // 1.43 .. 5.43
    if (eta >= 0.4) return 5.43 - (0.5 - eta) * 24.3;       // down to 3.0
    return 3.0 + (0.4 - eta) * 20.0;                        // up again
  };
  const auto jump = [](double eta) { return eta > 0.5 ? 1.0 : 100.0; };
  // Hovers just under the band of 4 from 0.5 to 0.8 (grid strengths 0.729 .. 0.531), inside it on
  // [0.615, 0.63] only, between grid strengths 0.656 and 0.590, and crosses it again near 0.475.
  const auto window_between_grid_strengths = [](double eta) {
    if (eta >= 0.8) return 3.04 / eta;
    if (eta >= 0.5) return eta >= 0.615 && eta <= 0.63 ? 4.0 : 3.8;
    return 1.9 / eta;
  };
  const Case cases[] = {
      {"equal displacement, mu 4", 4.0, 0.3, equal_displacement, VerifiedStatus::found, 1,
       0.25 / 1.01, 0.25 / 0.99},
      {"equal displacement, mu 1 gives Fe", 1.0, 0.3, equal_displacement, VerifiedStatus::found, 1,
       1.0, 1.0},
      {"two crossings, the highest is taken", 4.0, 0.3, two_humps, VerifiedStatus::found, 2, 0.55,
       0.65},
      {"a jump across the band", 4.0, 0.3, jump, VerifiedStatus::unresolved, 1, 0, 0},
      {"a window between grid strengths below the band, its top located", 4.0, 0.3,
       window_between_grid_strengths, VerifiedStatus::found, 2, 0.63 / 1.001, 0.63},
      {"never reaches the target", 4.0, 0.3, [](double) { return 1.0; },
       VerifiedStatus::not_reachable, 0, 0, 0},
      {"beyond the lowest strength scanned", 80.0, 0.3, equal_displacement,
       VerifiedStatus::not_reachable, 0, 0, 0},
      {"target below 1: elastic, above Fe", 0.5, 0.3, equal_displacement, VerifiedStatus::found, 1,
       2.0, 2.0},
      {"mu 1 where the demand jumps at Fe is still Fe", 1.0, 0.3, yields_at_fe,
       VerifiedStatus::found, 1, 1.0, 1.0},
      {"target below 1 not met above Fe either", 0.5, 0.3, [](double) { return 1.0; },
       VerifiedStatus::above_fe, 1, 0, 0},
      {"a jump at Fe itself, mu 4", 4.0, 0.3, yields_at_fe, VerifiedStatus::unresolved, 1, 0, 0},
      {"a record without motion", 4.0, 0.0, equal_displacement, VerifiedStatus::invalid_record, 0,
       0, 0},
      {"an overflowing record", 4.0, std::numeric_limits<double>::infinity(), equal_displacement,
       VerifiedStatus::invalid_record, 0, 0, 0},
  };
  for (const Case& c : cases) {
    for (const bool stop_early : {false, true}) {
      const VerifiedPoint p = search_curve(c.mu, c.fe, c.demand, stop_early);
      const std::string what = std::string(c.what) + (stop_early ? ", answers stopping early" : "");
      EXPECT_EQ(verified_status_name(p.status), verified_status_name(c.status)) << what;
      EXPECT_EQ(p.solutions, c.solutions) << what;
      if (c.status != VerifiedStatus::found) {
        EXPECT_TRUE(std::isnan(p.strength) && std::isnan(p.achieved)) << what;
        continue;
      }
      EXPECT_GE(p.strength_ratio, c.eta_low) << what;
      EXPECT_LE(p.strength_ratio, c.eta_high) << what;
      // The reported strength is one that was asked for, and its demand is the one reported: for
      // mu = 1 that of the elastic history at Fe, whatever a trial at Fe itself would give.
      EXPECT_NEAR(p.strength / (p.strength_ratio * c.fe), 1.0, 1e-15) << what;
      EXPECT_NEAR(p.achieved / (c.mu == 1.0 ? 1.0 : c.demand(p.strength / c.fe)), 1.0, 1e-12)
          << what;
      EXPECT_GE(p.achieved, c.mu * 0.99) << what;
      EXPECT_LE(p.achieved, c.mu * 1.01) << what;
    }
  }
}

// A steep demand curve needs several rounds, and the answer stays the highest strength inside the
// band: just below the strength where the demand enters it.
TEST(VerifiedSearch, RefinesToTheTopOfTheBand) {
  const auto steep = [](double eta) {
    return eta >= 1 ? 1.0 : 1.0 + (1.0 - eta) * 400.0;
  };  // 4 at eta 0.9925
  for (const double tolerance : {0.01, 0.001}) {
    VerifiedOptions o;
    o.tolerance = tolerance;
    const VerifiedPoint p = search_curve(4.0, 1.0, steep, false, o);
    ASSERT_EQ(p.status, VerifiedStatus::found) << tolerance;
    const double entry =
        1.0 - (4.0 * (1.0 - tolerance) - 1.0) / 400.0;  // eta where D = mu (1 - tol)
    EXPECT_LE(p.strength_ratio, entry) << tolerance;
    EXPECT_GE(p.strength_ratio, entry - (4.0 * 2.0 * tolerance / 400.0)) << tolerance;
    // Located to the resolution below the entry.
    EXPECT_GE(p.strength_ratio * (1 + o.resolution), entry) << tolerance;
  }
}

// A refinement round runs the middles it expects to stop early (the demands at the bracket's ends
// well above the band) apart from those it expects to run to the end of the record, so that a pass
// of the first kind is not held to the end by one of the second. The expectation follows each
// bracket as it narrows. A batch that does not share passes gets each round in one call. Each case
// lists, call by call from the first round on, the targets whose middles the call holds. The
// resolution is coarser than the grid, so that only the crossings are refined (no window is looked
// for between grid strengths, and a strength inside the band ends its target's search).
TEST(VerifiedSearch, RefinementRunsExpectedEarlyStopsApart) {
  struct Case {
    const char* what;
    std::function<double(double)> demand;
    bool shares_passes;
    std::vector<double> mus;
    std::vector<std::vector<double>> targets_of_call;
    std::vector<VerifiedStatus> statuses;
  };
  // Grid strengths 0.531 and 0.478 around each crossing; the first middle is 0.505.
  const auto step_up = [](double eta) { return eta >= 0.5 ? 1.0 / eta : 5.0; };
  const Case cases[] = {
      {"one bracket, its middle inside the band of mu 2 and below that of mu 4",
       step_up,
       true,
       {2.0, 4.0},
       {{4.0}, {2.0}},
       {VerifiedStatus::found, VerifiedStatus::unresolved}},
      {"the same on a batch without shared passes",
       step_up,
       false,
       {2.0, 4.0},
       {{4.0, 2.0}, {4.0}},
       {VerifiedStatus::found, VerifiedStatus::unresolved}},
      {"the middle below mu 2's band becomes its bracket's top, and then mu 2 expects an early "
       "stop",
       [](double eta) { return eta > 0.52   ? 1.0
                               : eta >= 0.5 ? 1.9
                                            : 3.0; },
       true,
       {1.5, 2.0},
       {{1.5, 2.0}, {1.5}, {2.0}},
       {VerifiedStatus::unresolved, VerifiedStatus::unresolved}},
  };
  for (const Case& c : cases) {
    const std::vector<OscillatorProperties> osc = {oscillator_at_period(1.0, 0.05)};
    CurveBatch batch(1.0, c.demand, false, c.shares_passes);
    VerifiedOptions crossings_only;
    crossings_only.resolution = 0.5;
    const VerifiedSpectrum out = run_verified_search(osc, c.mus, crossings_only, batch);
    for (std::size_t d = 0; d < c.mus.size(); ++d)
      EXPECT_EQ(verified_status_name(out.points[d][0].status), verified_status_name(c.statuses[d]))
          << c.what;
    // Calls 0 and 1 are Fe and the scan.
    ASSERT_GE(batch.exits_of_call.size(), 2 + c.targets_of_call.size()) << c.what;
    for (std::size_t k = 0; k < c.targets_of_call.size(); ++k) {
      const std::vector<double>& exits = batch.exits_of_call[2 + k];
      ASSERT_EQ(exits.size(), c.targets_of_call[k].size()) << c.what << ", call " << k;
      for (std::size_t i = 0; i < exits.size();
           ++i)  // a target's exit ratio lies just above mu (1 + tolerance)
        EXPECT_NEAR(exits[i], c.targets_of_call[k][i] * 1.01, 1e-12) << c.what << ", call " << k;
    }
  }
}

// Grids and tolerance are the caller's: a coarser grid misses the lower hump's separate crossing,
// a finer one finds it.
TEST(VerifiedSearch, GridRatioDecidesWhatTheScanSees) {
  // The demand reaches 4 for eta in [0.60, 0.62] only, then again from 0.25 down.
  const auto narrow = [](double eta) {
    if (eta >= 0.60 && eta <= 0.62) return 4.0;
    return eta > 0.3 ? 2.0 : 2.0 + (0.3 - eta) * 40.0;
  };
  VerifiedOptions fine;
  fine.grid_ratio = 0.99;
  const VerifiedPoint seen = search_curve(4.0, 1.0, narrow, false, fine);
  EXPECT_EQ(seen.status, VerifiedStatus::found);
  EXPECT_EQ(seen.solutions, 2);
  EXPECT_NEAR(seen.strength_ratio, 0.61, 0.011);
  VerifiedOptions coarse;
  coarse.grid_ratio = 0.8;  // 0.64, 0.512: steps over [0.60, 0.62]
  const VerifiedPoint missed = search_curve(4.0, 1.0, narrow, false, coarse);
  EXPECT_EQ(missed.solutions, 1);
  EXPECT_LT(missed.strength_ratio, 0.3);
}

TEST(VerifiedSearch, RefusesArgumentsWithoutMeaning) {
  const std::vector<double> time = {0.0, 0.01, 0.02}, accel = {0.0, 0.1, 0.0};
  const double periods[] = {1.0};
  const double mus[] = {2.0};
  const auto run = [&](VerifiedOptions o, std::span<const double> m, std::span<const double> t,
                       double xi = 0.05) {
    return compute_verified_spectrum(time, accel, 1, xi, m, t, o);
  };
  VerifiedOptions o;
  EXPECT_NO_THROW(run(o, mus, periods));
  for (const double tol : {0.0, -0.01, 0.5, std::nan("")}) {
    VerifiedOptions bad;
    bad.tolerance = tol;
    EXPECT_THROW(run(bad, mus, periods), std::invalid_argument) << tol;
  }
  for (const double r : {0.0, 1.0, 1.5}) {
    VerifiedOptions bad;
    bad.grid_ratio = r;
    EXPECT_THROW(run(bad, mus, periods), std::invalid_argument) << r;
  }
  for (const double l : {0.0, 1.5}) {
    VerifiedOptions bad;
    bad.lowest_ratio = l;
    EXPECT_THROW(run(bad, mus, periods), std::invalid_argument) << l;
  }
  for (const double mu : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    const double m[] = {mu};
    EXPECT_THROW(run(o, m, periods), std::invalid_argument) << mu;
  }
  EXPECT_THROW(run(o, {}, periods), std::invalid_argument);
  const double bad_period[] = {0.0};
  EXPECT_THROW(run(o, mus, bad_period), std::invalid_argument);
  EXPECT_THROW(run(o, mus, periods, -0.1), std::invalid_argument);
}

testing::TwoColumnRecord bundled(const std::string& name) {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + name + ".txt");
}

// Chopra's El Centro example (Tn 0.5 s, 5 % damping): f0 = 0.919 w, and strengths of 37 %, 19.5 %
// and 12 % of it for ductilities 2, 4 and 8, read from his figures to two digits.
TEST(VerifiedSearch, MatchesChoprasElCentroStrengths) {
  const auto r = bundled("elcentro1940_ns_dt002");
  const double periods[] = {0.5};
  const double mus[] = {1, 2, 4, 8};
  const double published[] = {1.0, 0.37, 0.195, 0.12};
  const VerifiedSpectrum s = compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods);
  EXPECT_NEAR(s.elastic_strengths[0], 0.919, 0.005);
  for (int d = 0; d < 4; ++d) {
    const VerifiedPoint& p = s.points[d][0];
    ASSERT_EQ(p.status, VerifiedStatus::found) << mus[d];
    EXPECT_NEAR(p.strength_ratio / published[d], 1.0, 0.03) << "mu " << mus[d];
  }
}

// Where several strengths give the target, the scan sees them and the highest is reported. The
// reference values come from an independent scratch implementation that takes the largest strength
// (El Centro, 5 %, DT/10).
TEST(VerifiedSearch, ReportsTheHighestOfSeveralStrengths) {
  const auto r = bundled("elcentro1940_ns_dt002");
  struct Case {
    double period, mu, eta;
  };
  const Case cases[] = {{1.0, 1.5, 0.685}, {1.5, 1.5, 0.705}, {0.2, 8.0, 0.266}};
  for (const Case& c : cases) {
    const double periods[] = {c.period};
    const double mus[] = {c.mu};
    VerifiedOptions o;
    o.grid_ratio = 0.98;  // fine enough to see crossings a few per cent apart
    const VerifiedPoint p =
        compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods, o).points[0][0];
    ASSERT_EQ(p.status, VerifiedStatus::found) << c.period;
    EXPECT_GE(p.solutions, 2) << c.period;
    EXPECT_NEAR(p.strength_ratio / c.eta, 1.0, 0.02) << c.period;
  }
}

::testing::AssertionResult same_points(const VerifiedSpectrum& a, const VerifiedSpectrum& b) {
  for (std::size_t p = 0; p < a.periods.size(); ++p)
    if (bits(a.elastic_strengths[p]) != bits(b.elastic_strengths[p]))
      return ::testing::AssertionFailure() << "Fe differs at " << a.periods[p] << " s";
  for (std::size_t d = 0; d < a.points.size(); ++d)
    for (std::size_t p = 0; p < a.periods.size(); ++p) {
      const VerifiedPoint &x = a.points[d][p], &y = b.points[d][p];
      if (bits(x.strength) != bits(y.strength) ||
          bits(x.strength_ratio) != bits(y.strength_ratio) ||
          bits(x.achieved) != bits(y.achieved) || x.solutions != y.solutions ||
          x.status != y.status)
        return ::testing::AssertionFailure()
               << "mu " << a.ductilities[d] << " at " << a.periods[p] << " s: " << x.strength << " "
               << verified_status_name(x.status) << " " << x.solutions << " against " << y.strength
               << " " << verified_status_name(y.status) << " " << y.solutions;
    }
  return ::testing::AssertionSuccess();
}

// The lane kernels stop lanes early and mix periods in a pass; the literal path integrates every
// strength alone over the whole record. The decisions, and so every bit, must agree.
TEST(VerifiedSearch, LaneKernelsGiveTheLiteralBits) {
  struct Case {
    const char* record;
    std::int32_t nsub;
    double damping;
  };
  const Case cases[] = {{"elcentro1940_ns_dt002", 1, 0.05},
                        {"northridge1994_sylmar_360", 2, 0.02},
                        {"anza1980_anzafirestation_225", 1, 0.0}};
  std::vector<double> periods;
  for (int k = 1; k <= 400; k += 9) periods.push_back(k / 100.0);
  periods.push_back(6.0);
  const double mus[] = {1, 1.5, 4, 8};
  for (const Case& c : cases) {
    const auto r = bundled(c.record);
    VerifiedOptions literal;
    literal.engine.engine = Engine::reference;
    const VerifiedSpectrum ref =
        compute_verified_spectrum(r.time, r.accel, c.nsub, c.damping, mus, periods, literal);
    for (const std::string& kernel : supported_kernels()) {
      VerifiedOptions lanes;
      lanes.engine = {Engine::fast, kernel};
      const VerifiedSpectrum fast =
          compute_verified_spectrum(r.time, r.accel, c.nsub, c.damping, mus, periods, lanes);
      EXPECT_EQ(fast.stats.kernel, kernel);
      EXPECT_TRUE(same_points(ref, fast)) << c.record << " kernel " << kernel;
    }
  }
}

// A record in m/s^2 is the record in g times 9.80665: eta, the status and the number of crossings
// are the same (the decisions see only rounding differences), and the strengths scale.
TEST(VerifiedSearch, RecordUnitDoesNotChangeTheResult) {
  const auto r = bundled("elcentro1940_ns_dt002");
  std::vector<double> si;
  for (const double a : r.accel) si.push_back(a * 9.80665);
  std::vector<double> periods;
  for (int k = 1; k <= 400; ++k) periods.push_back(k / 100.0);
  const double mus[] = {1, 2, 4, 8};
  const VerifiedSpectrum g = compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods);
  const VerifiedSpectrum m = compute_verified_spectrum(r.time, si, 10, 0.05, mus, periods);
  for (std::size_t d = 0; d < 4; ++d)
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const VerifiedPoint &a = g.points[d][p], &b = m.points[d][p];
      ASSERT_EQ(a.status, b.status) << "mu " << mus[d] << " T " << periods[p];
      if (a.status != VerifiedStatus::found) continue;
      EXPECT_NEAR(b.strength / (a.strength * 9.80665), 1.0, 0.01)
          << "mu " << mus[d] << " T " << periods[p];
    }
}

}  // namespace
}  // namespace torvek
