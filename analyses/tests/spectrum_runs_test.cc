// The verified runs every front end makes (torvek spectrum, torvek.spectra) share the command's -j between the jobs and each job's
// own trial integrations (bilinear, clough): -j 1 starts no thread anywhere, a single job given
// more threads uses them, and the results are the same bits on any count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "torvek/spectrum_runs.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A short decaying two-tone motion, 0.01 s steps: enough to yield at the strengths searched.
struct Motion {
  std::vector<double> time, accel;
};
Motion motion(int samples, double scale) {
  Motion m;
  for (int i = 0; i < samples; ++i) {
    const double t = 0.01 * i;
    m.time.push_back(t);
    m.accel.push_back(scale * std::exp(-0.4 * t) * (std::sin(7.0 * t) + 0.5 * std::sin(23.0 * t)));
  }
  return m;
}

TEST(SearchRuns, VerifiedRunsKeepToTheJobCount) {
  const Motion a = motion(600, 0.3), b = motion(450, 0.5);
  const std::vector<double> damping{0.05}, ductility{2.0, 4.0}, periods{0.2, 0.5, 1.0};
  VerifiedOptions options;
  options.spring = {SpringModel::clough, 0.05};
  struct Case {
    const char* name;
    std::vector<BatchRecord> records;
    unsigned jobs;
    bool starts_threads;
  };
  const std::vector<Case> cases = {
      {"two jobs, -j 1", {{a.time, a.accel}, {b.time, b.accel}}, 1, false},
      {"one job, -j 1", {{a.time, a.accel}}, 1, false},
      {"one job, -j 4",
       {{a.time, a.accel}},
       4,
       true},  // the job's trial integrations take the threads
      {"two jobs, -j 4", {{a.time, a.accel}, {b.time, b.accel}}, 4, true},
  };
  std::vector<std::vector<VerifiedJobResult>> one_thread;  // the -j 1 results, per record count
  for (const Case& c : cases) {
    RunSettings settings;
    settings.nsub = 2;
    settings.threads = c.jobs;
    const std::size_t before = threads_started();
    const std::vector<VerifiedJobResult> results =
        run_verified(c.records, damping, ductility, periods, options, settings);
    const std::size_t started = threads_started() - before;
    if (c.starts_threads) {
      EXPECT_GT(started, 0u) << c.name;
    } else {
      EXPECT_EQ(started, 0u) << c.name;
    }
    ASSERT_EQ(results.size(), c.records.size()) << c.name;
    for (const VerifiedJobResult& r : results)
      ASSERT_TRUE(r.spectrum.has_value()) << c.name << ": " << r.error;
    if (c.jobs == 1) {
      one_thread.push_back(results);
      continue;
    }
    const auto& reference = c.records.size() == 2 ? one_thread[0] : one_thread[1];
    int found = 0;
    for (std::size_t j = 0; j < results.size(); ++j) {
      for (std::size_t d = 0; d < ductility.size(); ++d) {
        for (std::size_t p = 0; p < periods.size(); ++p) {
          const VerifiedPoint& x = results[j].spectrum->points[d][p];
          const VerifiedPoint& y = reference[j].spectrum->points[d][p];
          EXPECT_EQ(x.status, y.status) << c.name;
          EXPECT_EQ(bits(x.strength), bits(y.strength))
              << c.name << " job " << j << " mu " << ductility[d];
          EXPECT_EQ(bits(x.achieved), bits(y.achieved))
              << c.name << " job " << j << " mu " << ductility[d];
          found += x.status == VerifiedStatus::found;
        }
      }
    }
    EXPECT_GT(found, 0) << c.name;
  }
}

}  // namespace
}  // namespace torvek
