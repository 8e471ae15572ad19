// The fast engine against the literal reference: identical bits in every result entry and identical
// diagnostics, on every bundled real record and on generated records that stress the kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "driver/fast/fast_solver.hpp"
#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "driver/fast/shared_record_sweep.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "torvek/torvek.hpp"

namespace torvek {
namespace {

using testing::bits;
using testing::supported_kernels;

std::string describe(const SpectrumParameters& p, Kernel k) {
  return "nsub " + std::to_string(p.nsub) + " damping " + std::to_string(p.damping_ratio) + " ductility " +
         std::to_string(p.target_ductility) + " kernel " + std::string(kernel_name(k));
}

// Compares every field of all 400 periods; returns false (with a message) at the first difference.
::testing::AssertionResult same_spectrum(const Spectrum& ref, const Spectrum& fast) {
  for (int k = 0; k < kPeriodCount; ++k) {
    const PeriodResult& a = ref.periods[k];
    const PeriodResult& b = fast.periods[k];
    if (bits(a.period) != bits(b.period) || bits(a.strength) != bits(b.strength) || a.found != b.found ||
        a.integrations != b.integrations || bits(a.centre_demand) != bits(b.centre_demand) ||
        bits(a.final_centre) != bits(b.final_centre) || a.centre_moves != b.centre_moves ||
        a.widening_steps != b.widening_steps) {
      return ::testing::AssertionFailure()
             << "period " << k + 1 << ": reference strength " << a.strength << " found " << a.found << " integrations "
             << a.integrations << " centre demand " << a.centre_demand << "; fast strength " << b.strength << " found "
             << b.found << " integrations " << b.integrations << " centre demand " << b.centre_demand;
    }
  }
  if (ref.prepared_points != fast.prepared_points) return ::testing::AssertionFailure() << "prepared points differ";
  if (ref.stats.integrations_requested != fast.stats.integrations_requested)
    return ::testing::AssertionFailure() << "integration counts differ";
  return ::testing::AssertionSuccess();
}

// The fast solver driven the way the engine does, with its speculation forced on or off.
Spectrum fast_spectrum(const std::vector<double>& time, const std::vector<double>& accel,
                       const SpectrumParameters& p, Kernel kernel, Speculation speculation) {
  const PreparedRecord record =
      PREPARE_RECORD(time.data(), accel.data(), static_cast<std::int32_t>(time.size()), p.nsub);
  FastSolver solver(record, kernel, speculation);
  Spectrum s;
  s.prepared_points = record.rec_npts;
  s.periods = sweep_periods(p.damping_ratio, p.target_ductility, solver);
  s.stats = solver.stats();
  for (const PeriodResult& r : s.periods) s.stats.integrations_requested += r.integrations;
  return s;
}

void expect_engines_agree(const std::vector<double>& time, const std::vector<double>& accel,
                          const SpectrumParameters& p, const std::string& what) {
  const Spectrum ref = compute_spectrum(time, accel, p, {Engine::reference});
  for (const Kernel kernel : supported_kernels()) {
    const Spectrum fast = compute_spectrum(time, accel, p, {Engine::fast, kernel});
    ASSERT_EQ(fast.stats.kernel, kernel) << "the forced kernel must be the one that ran";
    EXPECT_TRUE(same_spectrum(ref, fast)) << what << ", " << describe(p, kernel);
#ifdef TORVEK_SANITIZE
    // The sanitizer build keeps to the widest kernel for the forced ways, to keep its run short.
    if (kernel != supported_kernels().back()) continue;
#endif
    // Both ways of feeding the search, whatever the record's length would choose.
    EXPECT_TRUE(same_spectrum(ref, fast_spectrum(time, accel, p, kernel, Speculation::always)))
        << what << ", speculating, " << describe(p, kernel);
    EXPECT_TRUE(same_spectrum(ref, fast_spectrum(time, accel, p, kernel, Speculation::forks)))
        << what << ", forking, " << describe(p, kernel);
    EXPECT_TRUE(same_spectrum(ref, fast_spectrum(time, accel, p, kernel, Speculation::never)))
        << what << ", question by question, " << describe(p, kernel);
  }
}

TEST(FastEngine, ForcedKernelIsTheOneThatRuns) {
  const std::vector<double> t = {0.0, 0.01, 0.02, 0.03}, a = {0.0, 0.1, -0.1, 0.05};
  for (const Kernel kernel : {Kernel::scalar, Kernel::sse2, Kernel::avx2}) {
    if (kernel_supported(kernel)) {
      EXPECT_EQ(compute_spectrum(t, a, {1, 0.05, 2.0}, {Engine::fast, kernel}).stats.kernel, kernel);
    } else {
      EXPECT_THROW(compute_spectrum(t, a, {1, 0.05, 2.0}, {Engine::fast, kernel}), std::invalid_argument);
    }
  }
  const Kernel automatic = compute_spectrum(t, a, {1, 0.05, 2.0}).stats.kernel;
  EXPECT_EQ(automatic, supported_kernels().back());
}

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
                           for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

struct Generated {
  std::string name;
  std::vector<double> time, accel;
};

void PrintTo(const Generated& g, std::ostream* os) { *os << g.name; }

// A decaying multi-tone motion of n samples at step dt, in g.
Generated motion(const std::string& name, int n, double dt = 0.01, double scale = 1.0) {
  Generated g{name, {}, {}};
  for (int i = 0; i < n; ++i) {
    const double t = i * dt;
    g.time.push_back(t);
    g.accel.push_back(scale * 0.3 * std::exp(-0.2 * t) * (std::sin(9.0 * t) + 0.6 * std::sin(2.3 * t + 1.0)));
  }
  return g;
}

std::vector<Generated> generated_records() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Generated> out;
  // Lengths around the lane counts (1, 4, 6, 8, 12, 16) and the exit-check interval.
  for (const int n : {0, 1, 2, 3, 5, 7, 9, 15, 17, 63, 65, 129}) out.push_back(motion("length " + std::to_string(n), n));
  out.push_back(motion("cm/s2", 300, 0.01, 980.665));

  Generated irregular = motion("irregular times", 200);
  for (std::size_t i = 1; i < irregular.time.size(); ++i) irregular.time[i] = irregular.time[i - 1] + 0.004 + 0.012 * ((i * 7) % 5) / 4.0;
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
  for (const double mu : {1.0, 1.5, 4.0, 8.0, 100.5, -1.0, nan}) expect_engines_agree(g.time, g.accel, {1, 0.05, mu}, g.name);
}

INSTANTIATE_TEST_SUITE_P(Generated, GeneratedRecord, ::testing::ValuesIn(generated_records()),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(FastEngine, AgreesWithTheReferenceOnALongRecord) {
  const Generated g = motion("long", 2500);
  for (const double mu : {1.0, 4.0}) expect_engines_agree(g.time, g.accel, {1, 0.05, mu}, g.name);
}

TEST(FastEngine, AgreesWithTheReferenceAcrossSubdivisionAndDamping) {
  const Generated g = motion("short", 60);
  for (const std::int32_t nsub : {0, 1, 2, 5, 10, -1}) {
    for (const double xi : {0.0, 0.02, 0.05, 0.2}) {
      for (const double mu : {1.0, 2.0, 8.0}) expect_engines_agree(g.time, g.accel, {nsub, xi, mu}, g.name);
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
      {"dampings and ductilities", motion("short", 200), 2, {{0.0, 2.0}, {0.02, 2.0}, {0.05, 4.0}, {0.2, 1.5}, {0.05, 2.0}}},
      {"targets the search gives up on, or never scans for", motion("short", 200), 1,
       {{0.05, 4.0}, {0.05, 100.5}, {0.05, -1.0}, {0.05, nan}, {0.05, 1.0}}},
      {"more jobs than lanes", motion("short", 150), 1,
       {{0.05, 1.0}, {0.05, 1.5}, {0.05, 2.0}, {0.05, 3.0}, {0.05, 4.0}, {0.05, 5.0}, {0.05, 6.0}, {0.05, 8.0},
        {0.02, 1.0}, {0.02, 2.0}, {0.02, 4.0}, {0.02, 8.0}, {0.1, 1.0}, {0.1, 2.0}, {0.1, 4.0}, {0.1, 8.0},
        {0.2, 2.0}}},
      {"a NaN sample", [] { Generated g = motion("NaN", 200); g.accel[90] = std::numeric_limits<double>::quiet_NaN(); return g; }(),
       1, main_job},
  };
  for (const Case& c : cases) {
    const PreparedRecord record = PREPARE_RECORD(c.record.time.data(), c.record.accel.data(),
                                                 static_cast<std::int32_t>(c.record.time.size()), c.nsub);
    for (const Kernel kernel : supported_kernels()) {
      const std::vector<Spectrum> shared = sweep_record_jobs(record, c.jobs, kernel);
      ASSERT_EQ(shared.size(), c.jobs.size());
      for (std::size_t j = 0; j < c.jobs.size(); ++j) {
        const SpectrumParameters p{c.nsub, c.jobs[j].damping_ratio, c.jobs[j].target_ductility};
        const Spectrum ref = compute_spectrum(c.record.time, c.record.accel, p, {Engine::reference});
        EXPECT_TRUE(same_spectrum(ref, shared[j])) << c.what << ", job " << j << ", " << describe(p, kernel);
        EXPECT_EQ(shared[j].stats.kernel, kernel);
      }
    }
  }
}

// Speculation and forks on records short enough that the fork budget, the lines that cross into the next
// period and the filling of free lanes all decide what a pass carries: a quiet start (every period's
// first searches scan far, so the table grows and the budget shrinks), a record that yields at once,
// and lengths around the automatic choice's limit of 200 steps.
TEST(FastEngine, SpeculationOnShortRecordsAgreesWithTheReference) {
  std::vector<Generated> records;
  for (const int n : {40, 150, 199, 201, 260}) records.push_back(motion("length " + std::to_string(n), n));
  Generated quiet_start = motion("quiet start", 240);
  for (std::size_t i = 0; i < 120; ++i) quiet_start.accel[i] *= 1e-6;
  records.push_back(quiet_start);
  records.push_back(motion("strong", 120, 0.01, 40.0));
  for (const Generated& g : records) {
    for (const double mu : {1.0, 4.0, 8.0}) {
      const SpectrumParameters p{1, 0.05, mu};
      const Spectrum ref = compute_spectrum(g.time, g.accel, p, {Engine::reference});
      const Kernel kernel = supported_kernels().back();
      EXPECT_TRUE(same_spectrum(ref, fast_spectrum(g.time, g.accel, p, kernel, Speculation::always)))
          << g.name << ", speculating, " << describe(p, kernel);
      EXPECT_TRUE(same_spectrum(ref, fast_spectrum(g.time, g.accel, p, kernel, Speculation::forks)))
          << g.name << ", forking, " << describe(p, kernel);
      EXPECT_TRUE(same_spectrum(ref, compute_spectrum(g.time, g.accel, p, {Engine::fast, kernel})))
          << g.name << ", " << describe(p, kernel);
    }
  }
}

// The forks of a short record's search, pass by pass on a small record: every lane is for a strength
// the period does not know exactly yet (a fork runs on through what is known), most passes carry
// beside the stuck question a strength the search then integrates (the fork under the answer the
// integration gave asks it), and so the search needs far fewer passes than question by question.
TEST(FastEngine, ShortRecordPassesCarryTheQuestionsTheSearchAsksNext) {
  const Generated g = motion("short", 100);
  const PreparedRecord record = prepare_caller_record(g.time, g.accel, 1);
  const SearchThresholds thresholds = make_thresholds(4.0);
  struct Count {
    int passes = 0, forked = 0, used = 0;  // passes; those with a fork's lane; those a fork's lane served
  };
  const auto count = [&](Speculation speculation) {
    LaneEngine engine(record, Kernel::automatic);
    FastSolver solver(engine, speculation);
    const PeriodGrid grid = grid_oscillators(0.05);
    CarriedSearchState state;
    std::vector<LaneRequest> requests;
    std::vector<std::vector<double>> forks;  // each pass's lanes beside the stuck question
    Count c;
    for (std::int32_t index = 0; index < kPeriodCount; ++index) {
      const std::int32_t ms = grid_period_ms(index);
      const CarriedSearchState start = state;
      solver.begin_period(SweepPeriod{grid, index});
      forks.clear();
      SearchOutcome outcome;
      for (;;) {
        requests.clear();
        if (solver.step(thresholds, state, outcome, 16, requests)) break;
        EXPECT_FALSE(requests.empty()) << "period " << ms << " ms is stuck but asks for no lane";
        if (requests.empty()) return c;
        forks.emplace_back();
        for (std::size_t i = 0; i < requests.size(); ++i) {
          const DemandKnowledge* k = solver.known().find(requests[i].strength);
          EXPECT_TRUE(k == nullptr || !k->complete) << "period " << ms << " ms: a lane for " << requests[i].strength
                                                    << ", whose demand is already known";
          if (i > 0) forks.back().push_back(requests[i].strength);
        }
        engine.batcher.run(requests.data(), requests.size());
        ++c.passes;
      }
      // The strengths the period's search integrated, replayed from what the period came to know.
      std::vector<double> path;
      SearchMachine search;
      search.start(thresholds, start);
      const auto integrated = [&](const SearchMachine& m) {
        for (int i = 0; i < m.integrated_count(); ++i) path.push_back(m.integrated(i));
      };
      integrated(search);
      EXPECT_TRUE(answer_from(search, solver.known(), integrated)) << "period " << ms << " ms";
      for (const std::vector<double>& lanes : forks) {
        if (lanes.empty()) continue;
        ++c.forked;
        const auto on_path = [&](double x) {
          return std::any_of(path.begin(), path.end(), [&](double y) { return bits(x) == bits(y); });
        };
        if (std::any_of(lanes.begin(), lanes.end(), on_path)) ++c.used;
      }
    }
    return c;
  };
  const Count forking = count(Speculation::forks);
  const Count alone = count(Speculation::never);
  EXPECT_EQ(alone.forked, 0) << "question by question, a pass carries one lane";
  ASSERT_GT(forking.forked, 100);
  EXPECT_GE(forking.used, forking.forked * 3 / 4)
      << forking.used << " of " << forking.forked << " passes with forks carried a strength the search integrated";
  EXPECT_LT(forking.passes, alone.passes * 3 / 4)
      << forking.passes << " passes forking, " << alone.passes << " question by question";
}

TEST(FastEngine, ReportsTheWorkItSaved) {
  const Generated g = motion("long", 1500);
  const Spectrum fast = compute_spectrum(g.time, g.accel, {1, 0.05, 4.0});
  const Spectrum ref = compute_spectrum(g.time, g.accel, {1, 0.05, 4.0}, {Engine::reference});
  EXPECT_EQ(ref.stats.integrations_run, ref.stats.integrations_requested);
  EXPECT_EQ(fast.stats.integrations_requested, ref.stats.integrations_requested);
  EXPECT_GT(fast.stats.reused, 0u);
  EXPECT_GT(fast.stats.kernel_passes, 0u);
  EXPECT_LT(fast.stats.kernel_passes, ref.stats.integrations_requested);
  // Lanes start at their first yield on the elastic trajectory: the literal engine skips nothing.
  EXPECT_GT(fast.stats.steps_skipped, 0u);
  EXPECT_EQ(ref.stats.steps_skipped, 0u);
}

// The elastic trajectories of the 400 periods are recorded a kernel's width of periods to a pass,
// also while the lookahead speculates into the next period: one trajectory a pass would cost a
// pass a period.
TEST(FastEngine, RecordsElasticTrajectoriesSeveralPeriodsToAPass) {
  const Generated g = motion("long", 1500);
  const PreparedRecord record = prepare_caller_record(g.time, g.accel, 1);
  LaneEngine engine(record, Kernel::automatic);
  FastSolver solver(engine, Speculation::always);
  sweep_periods(0.05, 4.0, solver);
  const ElasticPrefixes& prefixes = engine.batcher.prefixes();
  EXPECT_EQ(prefixes.recorded(), static_cast<std::uint64_t>(kPeriodCount));
  const auto width = static_cast<std::uint64_t>(engine.kernel.width);
  EXPECT_LE(prefixes.recording_passes(), 2 * ((kPeriodCount + width - 1) / width) + 1)
      << "trajectories recorded " << prefixes.recorded() << " in " << prefixes.recording_passes() << " passes";
}

// The set the solver counts repeated integrations with: strengths are the same only when their bits
// are, whatever the bits (zero, both zeros, NaNs, all ones), it keeps every member while it grows
// past its first size, and a cleared set knows none of them, again and again.
TEST(StrengthSet, KnowsExactlyTheBitsInsertedSinceItWasCleared) {
  std::vector<std::uint64_t> members = {0, strength_bits(-0.0), strength_bits(std::numeric_limits<double>::quiet_NaN()),
                                        ~0ull, strength_bits(0.25), strength_bits(std::nextafter(0.25, 1.0))};
  // Enough strengths near one another to make the set grow several times.
  for (int i = 0; i < 700; ++i) members.push_back(strength_bits(3.0 + 0.01 * i));
  StrengthSet set;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      ASSERT_TRUE(set.insert(members[i])) << "round " << round << ", member " << i << " is new";
      // Every earlier member is still known, including those placed before the last growth.
      if (i % 97 == 0) {
        for (std::size_t j = 0; j <= i; ++j) ASSERT_FALSE(set.insert(members[j])) << "round " << round << ", member " << j;
      }
    }
    for (const std::uint64_t m : members) EXPECT_FALSE(set.insert(m)) << "round " << round;
    set.clear();
  }
}

}  // namespace
}  // namespace torvek
