// Golden spectra of the bundled El Centro 1940 N-S record, compared as exact bit patterns.
// Regenerate after an intended change with: build/release/driver/torvek_make_golden
//   data/records/elcentro1940_ns_dt002.txt driver/tests/golden elcentro1940_ns_dt002
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/tests/golden_cases.hpp"
#include "testing/record_io.hpp"
#include "torvek/torvek.hpp"
#include "torvek/torvek.h"

namespace torvek {
namespace {

using testing::bits;

const std::string kRecordName = "elcentro1940_ns_dt002";

struct GoldenRow {
  int k;
  std::uint64_t period, strength;
  int found, integrations;
};

std::vector<GoldenRow> load_golden(const std::string& path) {
  std::ifstream in(path);
  std::vector<GoldenRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    GoldenRow r{};
    std::istringstream ls(line);
    ls >> r.k >> std::hex >> r.period >> r.strength >> std::dec >> r.found >> r.integrations;
    if (!ls) throw std::runtime_error("bad golden line in " + path + ": " + line);
    rows.push_back(r);
  }
  return rows;
}

const testing::TwoColumnRecord& el_centro() {
  static const testing::TwoColumnRecord r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + kRecordName + ".txt");
  return r;
}

class Golden : public ::testing::TestWithParam<testing::GoldenCase> {};

TEST_P(Golden, EveryEngineReproducesTheStoredSpectrum) {
  const testing::GoldenCase c = GetParam();
  const auto rows =
      load_golden(std::string(TORVEK_GOLDEN_DIR) + "/" + testing::golden_file_name(kRecordName, c));
  ASSERT_EQ(rows.size(), 400u);
  const auto& rec = el_centro();

  for (const Engine engine : {Engine::reference, Engine::fast}) {
    const Spectrum s =
        compute_spectrum(rec.time, rec.accel, {c.nsub, c.damping, c.ductility}, {engine});
    for (int k = 0; k < 400; ++k) {
      const PeriodResult& r = s.periods[k];
      const GoldenRow& g = rows[k];
      ASSERT_EQ(bits(r.period), g.period) << "period " << k + 1;
      ASSERT_EQ(bits(r.strength), g.strength)
          << "period " << k + 1 << " engine " << static_cast<int>(engine);
      ASSERT_EQ(r.found ? 1 : 0, g.found) << "period " << k + 1;
      ASSERT_EQ(r.integrations, g.integrations) << "period " << k + 1;
    }
  }

  // The exported routine writes the found periods and leaves the others alone.
  std::vector<double> period(401, -1.0), strength(401, -1.0);
  TORVEK(rec.time.data(), rec.accel.data(), period.data(), strength.data(),
         static_cast<std::int32_t>(rec.time.size()), c.nsub, c.damping, c.ductility);
  for (int k = 0; k < 400; ++k) {
    const GoldenRow& g = rows[k];
    if (g.found) {
      ASSERT_EQ(bits(period[k + 1]), g.period) << "period " << k + 1;
      ASSERT_EQ(bits(strength[k + 1]), g.strength) << "period " << k + 1;
    } else {
      ASSERT_EQ(period[k + 1], -1.0);
      ASSERT_EQ(strength[k + 1], -1.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ElCentro, Golden, ::testing::ValuesIn(testing::kGoldenCases),
                         [](const auto& info) {
                           std::string n = testing::golden_file_name("c", info.param);
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// An independent check on the physics: Chopra's published strengths for this record at
// Tn = 0.5 s, 5 % damping (f0 = 0.919 w elastic; 37 %, 19.5 % and 12 % of it for ductilities 2, 4
// and 8). The search accepts any strength whose demand is within 1 % of the target, and the
// integrator steps at DT/10, so agreement to a few per cent is what to expect.
TEST(PublishedValues, ElCentroHalfSecondFivePercent) {
  const auto& rec = el_centro();
  struct Row {
    double mu, published, tolerance;
  };
  for (const Row& row : {Row{1.0, 0.919, 0.01}, Row{2.0, 0.37 * 0.919, 0.03},
                         Row{4.0, 0.195 * 0.919, 0.03}, Row{8.0, 0.12 * 0.919, 0.04}}) {
    const Spectrum s = compute_spectrum(rec.time, rec.accel, {10, 0.05, row.mu});
    const PeriodResult& r = s.periods[49];
    ASSERT_EQ(r.period, 0.5);
    ASSERT_TRUE(r.found) << row.mu;
    EXPECT_NEAR(r.strength / row.published, 1.0, row.tolerance)
        << "mu " << row.mu << ": " << r.strength;
  }
}

}  // namespace
}  // namespace torvek
