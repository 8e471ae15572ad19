// Every row the verified search reports as found, on real records, integrated once more at its
// strength: the demand must be the one reported and inside the band. And the same record in g and
// in m/s^2 must give the same spectrum within the tolerance.
//
// TORVEK_ALL_RECORDS (the `long` suite) runs every bundled record; otherwise a quick subset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/periods.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

using testing::bits;

struct RecordCase {
  std::string name;
  std::int32_t nsub;
};

std::vector<RecordCase> record_cases() {
#ifdef TORVEK_ALL_RECORDS
  std::vector<RecordCase> out;
  for (const auto& e : std::filesystem::directory_iterator(TORVEK_DATA_DIR))
    if (e.path().extension() == ".txt")
      for (const std::int32_t nsub : {1, 10}) out.push_back({e.path().stem().string(), nsub});
  std::sort(out.begin(), out.end(),
            [](const RecordCase& a, const RecordCase& b) { return a.name < b.name; });
  return out;
#else
  return {{"elcentro1940_ns_dt002", 10}, {"northridge1994_sylmar_360", 1}};
#endif
}

testing::TwoColumnRecord load(const std::string& name) {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + name + ".txt");
}

TEST(VerifiedRecords, FoundRowsReintegrateInsideTheBand) {
  const double mus[] = {1, 2, 4, 8};
  const std::vector<double> periods = routine_periods();
  for (const RecordCase& c : record_cases()) {
    const auto r = load(c.name);
    const VerifiedSpectrum s =
        compute_verified_spectrum(r.time, r.accel, c.nsub, 0.05, mus, periods);
    for (std::size_t d = 0; d < 4; ++d) {
      std::vector<OscillatorProperties> osc;
      std::vector<double> strengths, achieved;
      std::size_t found = 0;
      for (const VerifiedPoint& p : s.points[d]) {
        if (p.status != VerifiedStatus::found) continue;
        ++found;
        // mu = 1 is Fe itself, with the elastic history's demand (MuOneIsFeInEveryUnit): a trial at
        // Fe may yield by a rounding, so it is not integrated again.
        if (mus[d] == 1.0) {
          EXPECT_EQ(p.strength_ratio, 1.0) << c.name << " T " << p.period;
          EXPECT_NEAR(p.achieved, 1.0, 1e-15) << c.name << " T " << p.period;
          continue;
        }
        osc.push_back(oscillator_at_period(p.period, 0.05));
        strengths.push_back(p.strength);
        achieved.push_back(p.achieved);
      }
      // Re-integrated with the literal integrator, not the lanes that found them.
      const std::vector<double> again =
          ductility_demands(r.time, r.accel, c.nsub, osc, strengths, {Engine::reference});
      for (std::size_t i = 0; i < again.size(); ++i) {
        ASSERT_EQ(bits(again[i]), bits(achieved[i]))
            << c.name << " nsub " << c.nsub << " mu " << mus[d] << " T " << osc[i].period;
        EXPECT_GE(again[i], mus[d] * 0.99) << c.name << " mu " << mus[d] << " T " << osc[i].period;
        EXPECT_LE(again[i], mus[d] * 1.01) << c.name << " mu " << mus[d] << " T " << osc[i].period;
      }
      // At nsub 10 nearly every period is found; at nsub 1 short periods integrated in coarse steps
      // can make the demand jump across the band.
      EXPECT_GE(found, c.nsub == 10 ? 396u : 360u)
          << c.name << " nsub " << c.nsub << " mu " << mus[d];
    }
  }
}

TEST(VerifiedRecords, GAndMetresPerSecondSquaredAgree) {
  const double mus[] = {1, 2, 4, 8};
  const std::vector<double> periods = routine_periods();
  for (const RecordCase& c : record_cases()) {
    const auto r = load(c.name);
    std::vector<double> si;
    for (const double a : r.accel) si.push_back(a * 9.80665);
    const VerifiedSpectrum g =
        compute_verified_spectrum(r.time, r.accel, c.nsub, 0.05, mus, periods);
    const VerifiedSpectrum m = compute_verified_spectrum(r.time, si, c.nsub, 0.05, mus, periods);
    for (std::size_t d = 0; d < 4; ++d)
      for (std::size_t p = 0; p < periods.size(); ++p) {
        const VerifiedPoint &a = g.points[d][p], &b = m.points[d][p];
        EXPECT_EQ(a.status, b.status) << c.name << " mu " << mus[d] << " T " << a.period;
        if (a.status != VerifiedStatus::found || b.status != VerifiedStatus::found) continue;
        EXPECT_NEAR(b.strength / 9.80665 / a.strength, 1.0, 0.01)
            << c.name << " mu " << mus[d] << " T " << a.period;
      }
  }
}

// mu = 1 is Fe itself, elastic by definition: the row does not depend on whether a rounding at Fe
// makes the spring yield in one coarse step, so the record in g and in m/s^2 give the same row, its
// strength scaled. Short periods at nsub 1 are where a last bit at Fe decides.
TEST(VerifiedRecords, MuOneIsFeInEveryUnit) {
  const double mus[] = {1};
  const std::vector<double> periods = routine_periods();
#ifdef TORVEK_ALL_RECORDS
  const std::vector<RecordCase> cases = record_cases();  // every bundled record, nsub 1 and 10
#else
  const std::vector<RecordCase> cases = {{"michoacan1985_sct_ew", 1},
                                         {"michoacan1985_sct_ew", 10},
                                         {"coalinga1983_parkfieldfz14_090", 1},
                                         {"northridge1994_castaic_090", 1},
                                         {"elcentro1940_ns_dt002", 1}};
#endif
  for (const RecordCase& c : cases) {
    const auto r = load(c.name);
    std::vector<double> si;
    for (const double a : r.accel) si.push_back(a * 9.80665);
    const VerifiedSpectrum g =
        compute_verified_spectrum(r.time, r.accel, c.nsub, 0.05, mus, periods);
    const VerifiedSpectrum m = compute_verified_spectrum(r.time, si, c.nsub, 0.05, mus, periods);
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const std::string what =
          c.name + " nsub " + std::to_string(c.nsub) + " T " + std::to_string(periods[p]);
      for (const VerifiedSpectrum* s : {&g, &m}) {
        const VerifiedPoint& pt = s->points[0][p];
        EXPECT_EQ(verified_status_name(pt.status), "found") << what;
        EXPECT_EQ(pt.strength_ratio, 1.0) << what;
        EXPECT_EQ(bits(pt.strength), bits(s->elastic_strengths[p])) << what;
        EXPECT_NEAR(pt.achieved, 1.0, 1e-15) << what;
      }
      const VerifiedPoint &a = g.points[0][p], &b = m.points[0][p];
      EXPECT_NEAR(b.strength / 9.80665 / a.strength, 1.0, 1e-12) << what;
      EXPECT_EQ(a.solutions, b.solutions) << what;
    }
  }
}

}  // namespace
}  // namespace torvek
