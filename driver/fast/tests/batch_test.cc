/*
 * Holds batch runs to the figures that separate calls give, bit for bit, under several worker
 * counts. Synthetic motions are paired into BatchRecords, cross_jobs spreads them over dampings
 * and ductilities, and compute_batch returns one result per job in job order. A job's record index
 * leads back to its source motion, so the tests can recompute its spectrum or checks alone and
 * compare. A job that fails carries an error string in place of a spectrum, and the jobs beside it
 * must still finish.
 */
#include "torvek/batch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/elastic_strength.hpp"

namespace torvek {
namespace {

using testing::bits;

struct Owned {
  std::vector<double> time, accel;
};

// Samples a decaying sine at a step of 0.01, with f as its angular frequency: n = 200 covers times
// 0 to 1.99. The first acceleration is always zero because the sine starts at zero.
Owned motion(int n, double f) {
  Owned r;
  for (int i = 0; i < n; ++i) {
    r.time.push_back(0.01 * i);
    r.accel.push_back(0.3 * std::sin(f * 0.01 * i) * std::exp(-0.3 * 0.01 * i));
  }
  return r;
}

TEST(Batch, CrossJobsAreRecordMajorThenDampingThenDuctility) {
  const double dampings[] = {0.02, 0.05};
  const double ductilities[] = {1.0, 2.0, 4.0};
  const auto jobs = cross_jobs(2, 3, dampings, ductilities);
  // 2 records x 2 dampings x 3 ductilities. A job's index is record * 6 + damping * 3 + ductility,
  // so job 3 is the first with the second damping and job 6 the first of record 1. The size is
  // asserted because the lines below index into the list.
  ASSERT_EQ(jobs.size(), 12u);
  EXPECT_EQ(jobs[0].record, 0u);
  EXPECT_EQ(jobs[1].parameters.target_ductility, 2.0);
  EXPECT_EQ(jobs[3].parameters.damping_ratio, 0.05);
  EXPECT_EQ(jobs[6].record, 1u);
  for (const BatchJob& j : jobs) EXPECT_EQ(j.parameters.nsub, 3);
}

TEST(Batch, ResultsComeInJobOrderAndMatchSingleCalls) {
  // Lengths and frequencies differ between the motions, so that a result stored under another
  // record's job shows up as a mismatch.
  const std::vector<Owned> owned = {motion(200, 9.0), motion(150, 4.0), motion(260, 15.0)};
  std::vector<BatchRecord> records;
  for (const Owned& o : owned) records.push_back({o.time, o.accel});
  const double dampings[] = {0.0, 0.05};
  const double ductilities[] = {1.0, 4.0};
  const auto jobs = cross_jobs(records.size(), 2, dampings, ductilities);

  for (const unsigned threads : {1u, 2u, 4u, 0u}) {
    BatchOptions options;
    options.threads = threads;
    // These counters are plain variables, so the test relies on progress calls not overlapping,
    // even with several workers. Strictly rising counts that start above 0, number 12 and end at
    // 12 can only be 1, 2, ... 12, each reported once.
    std::size_t calls = 0, last_done = 0;
    options.progress = [&](std::size_t done, std::size_t total) {
      ++calls;
      EXPECT_EQ(total, jobs.size());
      EXPECT_GT(done, last_done);
      last_done = done;
    };
    const auto results = compute_batch(records, jobs, options);
    ASSERT_EQ(results.size(), jobs.size());
    EXPECT_EQ(calls, jobs.size());
    EXPECT_EQ(last_done, jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      ASSERT_TRUE(results[i].spectrum.has_value()) << results[i].error;
      const Owned& o = owned[jobs[i].record];
      const Spectrum single = compute_spectrum(o.time, o.accel, jobs[i].parameters);
      for (int k = 0; k < kPeriodCount; ++k) {
        // Comparing bits is stricter than ==: it tells 0.0 from -0.0 and lets identical NaNs
        // match.
        ASSERT_EQ(bits(results[i].spectrum->periods[k].strength), bits(single.periods[k].strength))
            << "job " << i << " period " << k + 1 << " threads " << threads;
      }
    }
  }
}

// The checks that ride in the searches' spare lanes are the separate calls' figures, bit for bit:
// Fe shared by the jobs of one damping, each found strength's demand, NaN where nothing was found;
// on a record long enough to speculate (passes with spare lanes) and on a short one (question by
// question), with jobs grouped several to a worker and one to a worker.
TEST(Batch, ChecksAreThoseOfSeparateIntegrations) {
  const std::vector<Owned> owned = {motion(1300, 11.0), motion(150, 4.0)};
  std::vector<BatchRecord> records;
  for (const Owned& o : owned) records.push_back({o.time, o.accel});
  const double dampings[] = {0.02, 0.05};
  const double ductilities[] = {1.0, 2.0, 6.0};
  const auto jobs = cross_jobs(records.size(), 1, dampings, ductilities);

  // The last count equals the number of jobs, 12, which gives the case of one job to a worker.
  for (const unsigned threads : {1u, 4u, static_cast<unsigned>(jobs.size())}) {
    BatchOptions options;
    options.threads = threads;
    options.checks = true;
    const auto results = compute_batch(records, jobs, options);
    std::size_t found = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      ASSERT_TRUE(results[i].spectrum.has_value()) << results[i].error;
      ASSERT_TRUE(results[i].checks.has_value()) << "job " << i << " threads " << threads;
      const StrengthChecks& c = *results[i].checks;
      ASSERT_EQ(c.elastic.size(), static_cast<std::size_t>(kPeriodCount));
      ASSERT_EQ(c.achieved.size(), static_cast<std::size_t>(kPeriodCount));
      const Owned& o = owned[jobs[i].record];
      const SpectrumParameters& p = jobs[i].parameters;
      std::vector<OscillatorProperties> oscillators, at_found;
      std::vector<double> strengths;
      // routine_oscillator numbers periods from 1 while the result arrays start at 0, so
      // oscillators[k] below belongs to period k + 1.
      for (int k = 1; k <= kPeriodCount; ++k)
        oscillators.push_back(routine_oscillator(k, p.damping_ratio));
      // Target ductility is no input here, so the jobs that differ only in ductility are compared
      // with the same elastic figures.
      const std::vector<double> fe = elastic_strengths(o.time, o.accel, p.nsub, oscillators);
      for (int k = 0; k < kPeriodCount; ++k) {
        ASSERT_EQ(bits(c.elastic[k]), bits(fe[k]))
            << "job " << i << " period " << k + 1 << " threads " << threads;
        const PeriodResult& r = results[i].spectrum->periods[k];
        if (!r.found) {
          EXPECT_TRUE(std::isnan(c.achieved[k])) << "job " << i << " period " << k + 1;
          continue;
        }
        // Only found periods are appended, which keeps at_found and strengths parallel but shorter
        // than the period list whenever a search found nothing.
        at_found.push_back(oscillators[k]);
        strengths.push_back(r.strength);
      }
      const std::vector<double> demands =
          ductility_demands(o.time, o.accel, p.nsub, at_found, strengths);
      // n walks the compacted demands and advances only on found periods. If periods 0 and 2 were
      // found but not 1, demands[1] is compared with achieved[2].
      for (int k = 0, n = 0; k < kPeriodCount; ++k) {
        if (!results[i].spectrum->periods[k].found) continue;
        ASSERT_EQ(bits(c.achieved[k]), bits(demands[n++])) << "job " << i << " period " << k + 1;
        ++found;
      }
    }
    // Without this floor, a batch that found no strength at all would pass on its NaN entries
    // alone.
    EXPECT_GT(found, 1000u);  // the comparison covers most periods of most jobs
  }

  // Without the option, and on the reference engine, there are none.
  BatchOptions plain;
  plain.threads = 1;
  for (const BatchResult& r : compute_batch(records, jobs, plain))
    EXPECT_FALSE(r.checks.has_value());
  // Copied from plain, so it also runs on one worker; checks are requested here, which leaves the
  // engine as the reason they are absent.
  BatchOptions reference = plain;
  reference.checks = true;
  reference.engine.engine = Engine::reference;
  const std::vector<BatchJob> one = {jobs[0]};
  for (const BatchResult& r : compute_batch(records, one, reference))
    EXPECT_FALSE(r.checks.has_value());
}

TEST(Batch, AFailingJobIsReportedAndTheOthersComplete) {
  const Owned good = motion(120, 7.0);
  const std::vector<double> short_accel = {0.0, 0.1};
  const std::vector<BatchRecord> records = {{good.time, good.accel}, {good.time, short_accel}};
  // Each entry is a record index followed by nsub, damping ratio and target ductility. The valid
  // jobs stand first and last, so the final one shows that work goes on after three failures. It
  // also shares record 0 with the oversized job: 119 intervals times 2^30 subdivisions is about
  // 1.3e11 points, far beyond a 32-bit count.
  const std::vector<BatchJob> jobs = {
      {0, {1, 0.05, 2.0}},       {1, {1, 0.05, 2.0}},  // time and accel differ in length
      {7, {1, 0.05, 2.0}},                             // no such record
      {0, {1 << 30, 0.05, 2.0}},                       // prepared record too large
      {0, {1, 0.05, 4.0}},
  };
  // Three workers run the jobs one by one; one worker runs the jobs of a record together.
  for (const unsigned threads : {3u, 1u}) {
    BatchOptions options;
    options.threads = threads;
    const auto results = compute_batch(records, jobs, options);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_TRUE(results[0].spectrum.has_value()) << "threads " << threads;
    EXPECT_FALSE(results[1].spectrum.has_value());
    // Matching part of the message ties each failure to its intended cause; a job failing for some
    // other reason would not pass.
    EXPECT_NE(results[1].error.find("differ in length"), std::string::npos) << results[1].error;
    EXPECT_FALSE(results[2].spectrum.has_value());
    EXPECT_NE(results[2].error.find("record index 7"), std::string::npos) << results[2].error;
    EXPECT_FALSE(results[3].spectrum.has_value());
    EXPECT_NE(results[3].error.find("32-bit"), std::string::npos) << results[3].error;
    EXPECT_TRUE(results[4].spectrum.has_value()) << "threads " << threads;
  }
}

// Jobs run together on one record fail together when the record cannot be prepared, each job
// reporting why, and the jobs of other records are not held back.
TEST(Batch, JobsOfAFailingRecordAllReportTheFailure) {
  const Owned good = motion(120, 7.0);
  const std::vector<double> short_accel = {0.0, 0.1};
  // The mismatched record comes first, so jobs 0 to 2 fail before the good record's jobs 3 to 5 in
  // job order.
  const std::vector<BatchRecord> records = {{good.time, short_accel}, {good.time, good.accel}};
  const double dampings[] = {0.05};
  const double ductilities[] = {1.0, 2.0, 4.0};
  const auto jobs = cross_jobs(records.size(), 1, dampings, ductilities);
  BatchOptions options;
  options.threads = 1;
  const auto results = compute_batch(records, jobs, options);
  ASSERT_EQ(results.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(results[i].spectrum.has_value()) << "job " << i;
    EXPECT_NE(results[i].error.find("differ in length"), std::string::npos) << results[i].error;
  }
  for (std::size_t i = 3; i < 6; ++i) {
    ASSERT_TRUE(results[i].spectrum.has_value()) << "job " << i << ": " << results[i].error;
    // Having a spectrum is not enough: its strengths must also be unaffected by the failed group
    // that shared the worker.
    const Spectrum single = compute_spectrum(good.time, good.accel, jobs[i].parameters);
    for (int k = 0; k < kPeriodCount; ++k)
      ASSERT_EQ(bits(results[i].spectrum->periods[k].strength), bits(single.periods[k].strength))
          << "job " << i;
  }
}

TEST(Batch, NoJobsNoResults) { EXPECT_TRUE(compute_batch({}, {}).empty()); }

}  // namespace
}  // namespace torvek
