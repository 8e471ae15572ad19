// The fast engine against the literal reference over whole inputs: every bundled real record, the
// generated records that stress the kernels, the sweeps over subdivision and damping and over jobs
// sharing passes. They take seconds to a minute each, so this executable carries the label `long`,
// which the default test run leaves out (ctest --preset long runs it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "driver/fast/shared_record_sweep.hpp"
#include "driver/fast/tests/engine_agreement.hpp"
#include "driver/prepare_record.hpp"
#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "torvek/torvek.hpp"

namespace torvek {
namespace {

// Every bundled two-column record, each its own test so that they run in parallel. The first
// 3000 samples (600 in a sanitizer build) keep the literal engine's share of the run short.
std::vector<std::string> bundled_records() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(TORVEK_DATA_DIR))
    if (entry.path().extension() == ".txt") out.push_back(entry.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

class BundledRecord : public ::testing::TestWithParam<std::string> {};

TEST_P(BundledRecord, FastEngineAgreesWithTheReference) {
  auto rec = testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + GetParam() + ".txt");
#ifdef TORVEK_SANITIZE
  const std::size_t keep = 600;
#else
  const std::size_t keep = 3000;
#endif
  ASSERT_GT(rec.time.size(), 100u);
  if (rec.time.size() > keep) {
    rec.time.resize(keep);
    rec.accel.resize(keep);
  }
  expect_engines_agree(rec.time, rec.accel, {1, 0.05, 4.0}, GetParam());
  rec.time.resize(rec.time.size() / 3);
  rec.accel.resize(rec.accel.size() / 3);
  expect_engines_agree(rec.time, rec.accel, {2, 0.02, 1.0}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Records, BundledRecord, ::testing::ValuesIn(bundled_records()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

std::vector<Generated> generated_records() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Generated> out;
  // Lengths around the lane counts (1, 4, 6, 8, 12, 16) and the exit-check interval.
  for (const int n : {0, 1, 2, 3, 5, 7, 9, 15, 17, 63, 65, 129})
    out.push_back(motion("length " + std::to_string(n), n));
  out.push_back(motion("cm/s2", 300, 0.01, 980.665));

  Generated irregular = motion("irregular times", 200);
  for (std::size_t i = 1; i < irregular.time.size(); ++i)
    irregular.time[i] = irregular.time[i - 1] + 0.004 + 0.012 * ((i * 7) % 5) / 4.0;
  out.push_back(irregular);

  Generated repeated = motion("repeated times", 200);
  repeated.time[50] = repeated.time[49];
  repeated.time[120] = repeated.time[119];
  out.push_back(repeated);

  Generated decreasing = motion("a decreasing time", 200);
  std::swap(decreasing.time[80], decreasing.time[81]);
  out.push_back(decreasing);

  Generated with_nan = motion("NaN sample", 200);
  with_nan.accel[90] = nan;
  out.push_back(with_nan);

  Generated with_inf = motion("infinite sample", 200);
  with_inf.accel[60] = inf;
  out.push_back(with_inf);

  Generated nan_time = motion("NaN time", 200);
  nan_time.time[100] = nan;
  out.push_back(nan_time);

  // An infinite step length makes h NaN, the one case where the kernels must keep the full step.
  Generated inf_time = motion("an infinite time", 200);
  inf_time.time[140] = inf;
  out.push_back(inf_time);

  // A constant ground acceleration from the first point (the mass starts to move only in the
  // second step) and a motion in the subnormal range: where signed zeros and underflow decide.
  Generated constant{"constant ground acceleration", {}, {}};
  for (int i = 0; i < 150; ++i) {
    constant.time.push_back(i * 0.01);
    constant.accel.push_back(i < 100 ? 0.2 : -0.0);
  }
  out.push_back(constant);
  out.push_back(motion("subnormal motion", 80, 0.01, 1e-310));

  Generated zeros = motion("signed zeros", 200);
  for (std::size_t i = 0; i < zeros.accel.size(); i += 3) zeros.accel[i] = (i % 2) ? -0.0 : 0.0;
  out.push_back(zeros);

  Generated quiet = motion("no motion", 100, 0.01, 0.0);
  out.push_back(quiet);
  return out;
}

class GeneratedRecord : public ::testing::TestWithParam<Generated> {};

TEST_P(GeneratedRecord, FastEngineAgreesWithTheReference) {
  const Generated& g = GetParam();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double mu : {1.0, 1.5, 4.0, 8.0, 100.5, -1.0, nan})
    expect_engines_agree(g.time, g.accel, {1, 0.05, mu}, g.name);
}

INSTANTIATE_TEST_SUITE_P(Generated, GeneratedRecord, ::testing::ValuesIn(generated_records()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(FastEngine, AgreesWithTheReferenceAcrossSubdivisionAndDamping) {
  const Generated g = motion("short", 60);
  for (const std::int32_t nsub : {0, 1, 2, 5, 10, -1}) {
    for (const double xi : {0.0, 0.02, 0.05, 0.2}) {
      for (const double mu : {1.0, 2.0, 8.0})
        expect_engines_agree(g.time, g.accel, {nsub, xi, mu}, g.name);
    }
  }
}

// Several jobs on one record advanced side by side in shared kernel passes: each job's spectrum is
// the one a call of its own gives, whatever the other jobs in its passes are doing.
TEST(FastEngine, JobsSharingPassesAgreeWithTheReference) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string what;
    Generated record;
    std::int32_t nsub;
    std::vector<RecordJob> jobs;
  };
  const std::vector<RecordJob> main_job = {{0.05, 1.0}, {0.05, 2.0}, {0.05, 4.0}, {0.05, 8.0}};
  const std::vector<Case> cases = {
      {"four ductilities, short record", motion("short", 300), 1, main_job},
      {"four ductilities, speculating record", motion("long", 1200), 1, main_job},
      {"one job", motion("short", 300), 2, {{0.02, 4.0}}},
      {"dampings and ductilities",
       motion("short", 200),
       2,
       {{0.0, 2.0}, {0.02, 2.0}, {0.05, 4.0}, {0.2, 1.5}, {0.05, 2.0}}},
      {"targets the search gives up on, or never scans for",
       motion("short", 200),
       1,
       {{0.05, 4.0}, {0.05, 100.5}, {0.05, -1.0}, {0.05, nan}, {0.05, 1.0}}},
      {"more jobs than lanes",
       motion("short", 150),
       1,
       {{0.05, 1.0},
        {0.05, 1.5},
        {0.05, 2.0},
        {0.05, 3.0},
        {0.05, 4.0},
        {0.05, 5.0},
        {0.05, 6.0},
        {0.05, 8.0},
        {0.02, 1.0},
        {0.02, 2.0},
        {0.02, 4.0},
        {0.02, 8.0},
        {0.1, 1.0},
        {0.1, 2.0},
        {0.1, 4.0},
        {0.1, 8.0},
        {0.2, 2.0}}},
      {"a NaN sample",
       [] {
         Generated g = motion("NaN", 200);
         g.accel[90] = std::numeric_limits<double>::quiet_NaN();
         return g;
       }(),
       1, main_job},
  };
  for (const Case& c : cases) {
    const PreparedRecord record =
        PREPARE_RECORD(c.record.time.data(), c.record.accel.data(),
                       static_cast<std::int32_t>(c.record.time.size()), c.nsub);
    for (const std::string& kernel : supported_kernels()) {
      const std::vector<Spectrum> shared = sweep_record_jobs(record, c.jobs, kernel);
      ASSERT_EQ(shared.size(), c.jobs.size());
      for (std::size_t j = 0; j < c.jobs.size(); ++j) {
        const SpectrumParameters p{c.nsub, c.jobs[j].damping_ratio, c.jobs[j].target_ductility};
        const Spectrum ref =
            compute_spectrum(c.record.time, c.record.accel, p, {Engine::reference});
        EXPECT_TRUE(same_spectrum(ref, shared[j]))
            << c.what << ", job " << j << ", " << describe(p, kernel);
        EXPECT_EQ(shared[j].stats.kernel, kernel);
      }
    }
  }
}

}  // namespace
}  // namespace torvek
