// The verified search's promise at its resolution, held against a brute-force scan: above every
// strength it reports as found, a scan of strengths spaced a quarter of the resolution apart finds
// no range of strengths at least the resolution wide whose demands all lie inside the band, except
// the range holding the reported strength, whose top lies within the resolution above it, and
// ranges entered by a jump: where the demand changes by more than the band's width between two
// neighbouring strengths of the scan, it is not continuous at the resolution, and no rate of change
// bounds what lies between two strengths the search integrated (short periods integrated in coarse
// steps). The records are synthetic (testing/synthetic_record.hpp), so the property is checked on
// demand curves nobody chose, and bundled records the search was not tuned on.
//
// TORVEK_LONG_SWEEP (the `long` suite) sweeps many synthetic records and five bundled ones, 40
// periods, five targets and both nsub; the default run checks two synthetic periods where the
// demand hovers under the band and re-enters it between two grid strengths, far above the strength
// a search refining only its grid crossing reports, and one such period of a bundled record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "testing/synthetic_record.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

// A synthetic record by its seed, or a bundled record by its name.
struct SweepCase {
  std::uint64_t seed;
  std::string record;  // empty: the synthetic record of `seed`
  std::int32_t nsub;
  std::vector<double> periods;
  std::vector<double> ductilities;
};

// Periods k of the 40 spaced evenly in log from 0.05 s to 6 s.
double log_period(int k) { return 0.05 * std::pow(6.0 / 0.05, k / 39.0); }

// Every failure of the promise on one record, one line each.
std::string name_of(const SweepCase& c) {
  return c.record.empty() ? "seed " + std::to_string(c.seed) : c.record;
}

std::vector<std::string> broken_promises(const SweepCase& c, const VerifiedOptions& options) {
  const testing::TwoColumnRecord r =
      c.record.empty()
          ? testing::synthetic_record(c.seed)
          : testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + c.record + ".txt");
  const VerifiedSpectrum v =
      compute_verified_spectrum(r.time, r.accel, c.nsub, 0.05, c.ductilities, c.periods, options);
  const double step = 1.0 - options.resolution / 4;
  std::vector<std::string> broken;
  for (std::size_t p = 0; p < c.periods.size(); ++p) {
    double lowest = 1.0;
    for (const std::vector<VerifiedPoint>& row : v.points)
      if (row[p].status == VerifiedStatus::found) lowest = std::min(lowest, row[p].strength_ratio);
    std::vector<double> etas, strengths;
    for (double eta = 1.0; eta >= lowest; eta *= step) {
      etas.push_back(eta);
      strengths.push_back(eta * v.elastic_strengths[p]);
    }
    const std::vector<OscillatorProperties> oscillators(etas.size(),
                                                        oscillator_at_period(c.periods[p], 0.05));
    const std::vector<double> demand =
        ductility_demands(r.time, r.accel, c.nsub, oscillators, strengths);
    for (std::size_t d = 0; d < c.ductilities.size(); ++d) {
      const VerifiedPoint& pt = v.points[d][p];
      // mu = 1 is Fe by definition; a strength above Fe has nothing above it to scan.
      if (pt.status != VerifiedStatus::found || pt.strength_ratio >= 1.0) continue;
      const double lower = c.ductilities[d] * (1 - options.tolerance);
      const double upper = c.ductilities[d] * (1 + options.tolerance);
      const auto in_band = [&](std::size_t i) { return demand[i] >= lower && demand[i] <= upper; };
      for (std::size_t i = 0; i < etas.size() && etas[i] > pt.strength_ratio;) {
        if (!in_band(i)) {
          ++i;
          continue;
        }
        std::size_t j = i;
        while (j + 1 < etas.size() && in_band(j + 1)) ++j;
        // A run of in-band strengths at least the resolution wide (its ends are scan strengths,
        // so the ratio carries the scan's rounding) reaching above the reported strength by more
        // than the resolution.
        const bool wide = etas[i] / etas[j] - 1 >= options.resolution * (1 - 1e-9);
        const auto jumps = [&](std::size_t a, std::size_t b) {
          return b < etas.size() && std::fabs(demand[a] - demand[b]) > upper - lower;
        };
        const bool entered_by_a_jump = (i > 0 && jumps(i - 1, i)) || jumps(j, j + 1);
        if (wide && !entered_by_a_jump && etas[i] > pt.strength_ratio * (1 + options.resolution))
          broken.push_back(name_of(c) + " nsub " + std::to_string(c.nsub) + " T " +
                           std::to_string(c.periods[p]) + " mu " +
                           std::to_string(c.ductilities[d]) + ": reported eta " +
                           std::to_string(pt.strength_ratio) + ", in the band from " +
                           std::to_string(etas[j]) + " to " + std::to_string(etas[i]));
        i = j + 1;
      }
    }
  }
  return broken;
}

// Bundled records the search was not developed on: firm and soft sites, near and far from the
// fault, 2,060 to 8,171 samples.
const char* const kBundled[] = {"coalinga1983_parkfieldfz14_090", "northridge1994_castaic_090",
                                "lomaprieta1989_corralitos_000", "anza1980_anzafirestation_225",
                                "michoacan1985_sct_ew"};

std::vector<SweepCase> sweep_cases() {
#ifdef TORVEK_LONG_SWEEP
  std::vector<double> periods;
  for (int k = 0; k < 40; ++k) periods.push_back(log_period(k));
  std::vector<SweepCase> out;
  for (std::uint64_t seed = 1; seed <= 12; ++seed)
    for (const std::int32_t nsub : {1, 10})
      out.push_back({seed, "", nsub, periods, {1.5, 2, 4, 6, 8}});
  for (const char* record : kBundled)
    for (const std::int32_t nsub : {1, 10})
      out.push_back({0, record, nsub, periods, {1.5, 2, 4, 6, 8}});
  return out;
#else
  // Seed 2 at 1.99 s, mu 1.5: in the band from 0.662 to 0.696 Fe, between grid strengths 0.656 and
  // 0.729 whose demands lie below it; the grid's own crossing is at 0.623. Seed 3 at 5.31 s,
  // mu 1.5: a window at 0.637 Fe above a crossing at 0.409. Coalinga at 0.582 s, nsub 1, mu 2: a
  // window at 0.539 Fe above the grid's crossing at 0.349.
  return {{2, "", 1, {log_period(30)}, {1.5, 2}},
          {3, "", 1, {log_period(38)}, {1.5, 2}},
          {0, kBundled[0], 1, {log_period(20)}, {2}}};
#endif
}

TEST(VerifiedResolution, NoWiderRangeInsideTheBandAboveTheReportedStrength) {
  for (const double resolution : {1e-3, 1e-2}) {
    VerifiedOptions options;
    options.resolution = resolution;
    for (const SweepCase& c : sweep_cases())
      for (const std::string& line : broken_promises(c, options))
        ADD_FAILURE() << "resolution " << resolution << ", " << line;
  }
}

}  // namespace
}  // namespace torvek
