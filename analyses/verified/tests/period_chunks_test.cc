// The verified search's periods in chunks on the thread pool: the chunks cover every period once,
// in order, whatever their count; the answers are those of one batch over every period; and the
// whole result, the work counters too, is the same bits on every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses/trial_batch.hpp"
#include "analyses/verified/period_chunks.hpp"
#include "analyses/verified/verified_search.hpp"
#include "oscillator/step_coefficients.hpp"
#include "testing/record_io.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

using testing::bits;

TEST(PeriodChunks, CoverEveryPeriodOnceInOrder) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, kPeriodsPerChunk - 1, kPeriodsPerChunk,
        kPeriodsPerChunk + 1, 3 * kPeriodsPerChunk, std::size_t{400}}) {
    const auto chunks = period_chunks(count);
    ASSERT_FALSE(chunks.empty()) << count;
    EXPECT_EQ(chunks.front().first, 0u) << count;
    EXPECT_EQ(chunks.back().second, count) << count;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      EXPECT_LE(chunks[c].second - chunks[c].first, kPeriodsPerChunk) << count << " chunk " << c;
      if (count > 0) {
        EXPECT_GT(chunks[c].second, chunks[c].first) << count << " chunk " << c;
      }
      if (c > 0) {
        EXPECT_EQ(chunks[c].first, chunks[c - 1].second) << count << " chunk " << c;
      }
    }
    // As few chunks as the width allows: every chunk but the last is full.
    EXPECT_EQ(chunks.size(),
              std::max<std::size_t>(1, (count + kPeriodsPerChunk - 1) / kPeriodsPerChunk))
        << count;
  }
}

// A short decaying two-tone motion, 0.01 s steps: enough to yield at the strengths searched.
testing::TwoColumnRecord motion() {
  testing::TwoColumnRecord m;
  for (int i = 0; i < 500; ++i) {
    const double t = 0.01 * i;
    m.time.push_back(t);
    m.accel.push_back(0.4 * std::exp(-0.5 * t) * (std::sin(6.0 * t) + 0.6 * std::sin(19.0 * t)));
  }
  return m;
}

// Periods enough for several chunks, the last one short.
std::vector<double> periods() {
  std::vector<double> out;
  for (std::size_t i = 0; i < 3 * kPeriodsPerChunk + 5; ++i) out.push_back(0.05 * (i + 1));
  return out;
}

void expect_same_points(const VerifiedSpectrum& a, const VerifiedSpectrum& b,
                        const std::string& where) {
  ASSERT_EQ(a.periods.size(), b.periods.size()) << where;
  ASSERT_EQ(a.points.size(), b.points.size()) << where;
  for (std::size_t p = 0; p < a.periods.size(); ++p) {
    EXPECT_EQ(bits(a.periods[p]), bits(b.periods[p])) << where << " period " << p;
    EXPECT_EQ(bits(a.elastic_strengths[p]), bits(b.elastic_strengths[p]))
        << where << " period " << p;
  }
  for (std::size_t d = 0; d < a.points.size(); ++d) {
    ASSERT_EQ(a.points[d].size(), b.points[d].size()) << where;
    for (std::size_t p = 0; p < a.points[d].size(); ++p) {
      const VerifiedPoint &x = a.points[d][p], &y = b.points[d][p];
      const std::string at =
          where + " ductility " + std::to_string(d) + " period " + std::to_string(p);
      EXPECT_EQ(x.status, y.status) << at;
      EXPECT_EQ(bits(x.strength), bits(y.strength)) << at;
      EXPECT_EQ(bits(x.strength_ratio), bits(y.strength_ratio)) << at;
      EXPECT_EQ(bits(x.achieved), bits(y.achieved)) << at;
      EXPECT_EQ(x.solutions, y.solutions) << at;
    }
  }
  EXPECT_EQ(a.scan_strengths, b.scan_strengths) << where;
}

TEST(PeriodChunks, ChunksGiveTheAnswersOfOneBatch) {
  const auto r = motion();
  const std::vector<double> t = periods(), mus{1.0, 2.0, 4.0, 8.0};
  VerifiedOptions options;
  options.threads = 3;
  const VerifiedSpectrum chunked =
      compute_verified_spectrum(r.time, r.accel, 2, 0.05, mus, t, options);

  // Every period in one batch, as the search ran before its periods were shared out.
  std::vector<OscillatorProperties> oscillators;
  for (const double p : t) oscillators.push_back(oscillator_at_period(p, 0.05));
  const PreparedRecord record = prepare_caller_record(r.time, r.accel, 2);
  const auto batch = make_trial_batch(record, options.engine);
  const VerifiedSpectrum whole = run_verified_search(oscillators, mus, options, *batch);
  expect_same_points(chunked, whole, "chunked against one batch");
  int found = 0;
  for (const auto& row : chunked.points)
    for (const VerifiedPoint& p : row)
      found += p.status == VerifiedStatus::found && p.strength_ratio < 1.0;
  EXPECT_GT(found, static_cast<int>(t.size())) << "the comparison covers refined strengths";
  // Each strength is asked for once either way; only how they are packed into passes differs.
  EXPECT_EQ(chunked.stats.integrations_requested, batch->stats().integrations_requested);
}

TEST(PeriodChunks, SameBitsOnEveryThreadCount) {
  const auto r = motion();
  const std::vector<double> t = periods(), mus{2.0, 6.0};
  for (const SpringParameters spring :
       {SpringParameters{"epp", 0.0}, SpringParameters{"bilinear", 0.05}}) {
    const std::string law(spring.model);
    VerifiedOptions options;
    options.spring = spring;
    options.threads = 1;
    const std::size_t before = threads_started();
    const VerifiedSpectrum one =
        compute_verified_spectrum(r.time, r.accel, 2, 0.05, mus, t, options);
    EXPECT_EQ(threads_started(), before) << law << ": one thread started threads";
    for (const unsigned threads : {2u, 3u, 7u}) {
      options.threads = threads;
      const std::size_t start = threads_started();
      const VerifiedSpectrum many =
          compute_verified_spectrum(r.time, r.accel, 2, 0.05, mus, t, options);
      const std::string where = law + " threads " + std::to_string(threads);
      EXPECT_GT(threads_started(), start) << where << ": the chunks did not share the threads";
      expect_same_points(one, many, where);
      EXPECT_EQ(many.stats.integrations_requested, one.stats.integrations_requested) << where;
      EXPECT_EQ(many.stats.integrations_run, one.stats.integrations_run) << where;
      EXPECT_EQ(many.stats.settled_early, one.stats.settled_early) << where;
      EXPECT_EQ(many.stats.steps, one.stats.steps) << where;
      EXPECT_EQ(many.stats.steps_skipped, one.stats.steps_skipped) << where;
      EXPECT_EQ(many.stats.kernel_passes, one.stats.kernel_passes) << where;
    }
  }
}

// One record at several dampings is prepared once; each damping's spectrum is the one a call of its
// own gives.
TEST(PeriodChunks, DampingsShareOneRecordAndGiveTheirOwnSpectra) {
  const auto r = motion();
  const std::vector<double> t = periods(), mus{2.0, 4.0}, dampings{0.0, 0.02, 0.05};
  VerifiedOptions options;
  options.threads = 3;
  const std::vector<VerifiedSpectrum> together =
      compute_verified_spectra(r.time, r.accel, 2, dampings, mus, t, options);
  ASSERT_EQ(together.size(), dampings.size());
  for (std::size_t d = 0; d < dampings.size(); ++d) {
    const VerifiedSpectrum alone =
        compute_verified_spectrum(r.time, r.accel, 2, dampings[d], mus, t, options);
    const std::string where = "damping " + std::to_string(dampings[d]);
    expect_same_points(together[d], alone, where);
    EXPECT_EQ(together[d].stats.steps, alone.stats.steps) << where;
    EXPECT_EQ(together[d].prepared_points, alone.prepared_points) << where;
  }
}

// The planned memory is a closed form of the record's length: the prepared record's two arrays and
// a step's coefficients per prepared point, shared by every thread, and a bounded amount per
// thread, whatever the length. Its point count is the one the search prepares.
TEST(VerifiedMemory, PlanIsAClosedFormOfTheLength) {
  struct Case {
    std::size_t samples;
    std::int32_t nsub;
    std::int64_t points;
  };
  const std::vector<Case> cases = {
      {500, 1, 500}, {500, 2, 998}, {500, 10, 4990}, {300, 334448, 299LL * 334448}, {1, 10, 0}};
  const std::uint64_t per_point = 2 * sizeof(double) + sizeof(StoredStep);
  EXPECT_LE(per_point, 40u);
  const std::uint64_t per_thread = verified_memory(500, 2).per_thread_bytes;
  for (const Case& c : cases) {
    const VerifiedMemory m = verified_memory(c.samples, c.nsub);
    const std::string where =
        std::to_string(c.samples) + " samples, nsub " + std::to_string(c.nsub);
    EXPECT_EQ(m.prepared_points, c.points) << where;
    EXPECT_EQ(m.bytes_per_point, per_point) << where;
    EXPECT_EQ(m.record_bytes, static_cast<std::uint64_t>(c.points) * per_point) << where;
    // A chunk's trajectories keep at most 256 checkpoints an oscillator: bounded, not growing with
    // the record.
    EXPECT_LE(m.per_thread_bytes, per_thread + kPeriodsPerChunk * 256 * 40) << where;
    EXPECT_EQ(m.bytes(4), m.record_bytes + 4 * m.per_thread_bytes) << where;
  }
  const auto r = motion();
  const std::vector<double> t{0.5}, mus{2.0};
  for (const std::int32_t nsub : {1, 3}) {
    const VerifiedSpectrum s = compute_verified_spectrum(r.time, r.accel, nsub, 0.05, mus, t);
    EXPECT_EQ(s.prepared_points, verified_memory(r.time.size(), nsub).prepared_points) << nsub;
  }
}

}  // namespace
}  // namespace torvek
