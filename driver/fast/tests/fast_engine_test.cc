// The fast engine against the literal reference: identical bits in every result entry and identical
// diagnostics, on short generated records that stress the search's ways of filling its passes. The
// whole bundled records and the long sweeps are in fast_engine_long_test.cc (label `long`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "driver/fast/fast_solver.hpp"
#include "driver/fast/tests/engine_agreement.hpp"
#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "torvek/torvek.hpp"

namespace torvek {
namespace {

TEST(FastEngine, ForcedKernelIsTheOneThatRuns) {
  const std::vector<double> t = {0.0, 0.01, 0.02, 0.03}, a = {0.0, 0.1, -0.1, 0.05};
  for (const LaneKernelTarget& target : lane_kernel_targets()) {
    const EngineOptions forced{Engine::fast, std::string(target.name)};
    if (target.runs_here()) {
      EXPECT_EQ(compute_spectrum(t, a, {1, 0.05, 2.0}, forced).stats.kernel, target.name);
    } else {
      EXPECT_THROW(compute_spectrum(t, a, {1, 0.05, 2.0}, forced), std::invalid_argument);
    }
  }
  EXPECT_THROW(compute_spectrum(t, a, {1, 0.05, 2.0}, {Engine::fast, "neon"}),
               std::invalid_argument);
  const std::string_view automatic = compute_spectrum(t, a, {1, 0.05, 2.0}).stats.kernel;
  // The widest kernel this CPU runs, of those the automatic choice may take.
  std::string_view widest;
  for (const LaneKernelTarget& target : lane_kernel_targets())
    if (target.automatic && target.runs_here()) widest = target.name;
  EXPECT_EQ(automatic, widest);
}

TEST(FastEngine, AgreesWithTheReferenceOnALongRecord) {
  const Generated g = motion("long", 2500);
  for (const double mu : {1.0, 4.0}) expect_engines_agree(g.time, g.accel, {1, 0.05, mu}, g.name);
}

// Speculation and forks on records short enough that the fork budget, the lines that cross into the
// next period and the filling of free lanes all decide what a pass carries: a quiet start (every
// period's first searches scan far, so the table grows and the budget shrinks), a record that
// yields at once, and lengths around the automatic choice's limit of 200 steps.
TEST(FastEngine, SpeculationOnShortRecordsAgreesWithTheReference) {
  std::vector<Generated> records;
  for (const int n : {40, 150, 199, 201, 260})
    records.push_back(motion("length " + std::to_string(n), n));
  Generated quiet_start = motion("quiet start", 240);
  for (std::size_t i = 0; i < 120; ++i) quiet_start.accel[i] *= 1e-6;
  records.push_back(quiet_start);
  records.push_back(motion("strong", 120, 0.01, 40.0));
  for (const Generated& g : records) {
    for (const double mu : {1.0, 4.0, 8.0}) {
      const SpectrumParameters p{1, 0.05, mu};
      const Spectrum ref = compute_spectrum(g.time, g.accel, p, {Engine::reference});
      const std::string kernel = supported_kernels().back();
      EXPECT_TRUE(
          same_spectrum(ref, fast_spectrum(g.time, g.accel, p, kernel, Speculation::always)))
          << g.name << ", speculating, " << describe(p, kernel);
      EXPECT_TRUE(same_spectrum(ref, fast_spectrum(g.time, g.accel, p, kernel, Speculation::forks)))
          << g.name << ", forking, " << describe(p, kernel);
      EXPECT_TRUE(same_spectrum(ref, compute_spectrum(g.time, g.accel, p, {Engine::fast, kernel})))
          << g.name << ", " << describe(p, kernel);
    }
  }
}

// The forks of a short record's search, pass by pass on a small record: every lane is for a
// strength the period does not know exactly yet (a fork runs on through what is known), most passes
// carry beside the stuck question a strength the search then integrates (the fork under the answer
// the integration gave asks it), and so the search needs far fewer passes than question by
// question.
TEST(FastEngine, ShortRecordPassesCarryTheQuestionsTheSearchAsksNext) {
  const Generated g = motion("short", 100);
  const PreparedRecord record = prepare_caller_record(g.time, g.accel, 1);
  const SearchThresholds thresholds = make_thresholds(4.0);
  struct Count {
    int passes = 0, forked = 0,
        used = 0;  // passes; those with a fork's lane; those a fork's lane served
  };
  const auto count = [&](Speculation speculation) {
    LaneEngine engine(record, kAutomaticKernel);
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
          EXPECT_TRUE(k == nullptr || !k->complete)
              << "period " << ms << " ms: a lane for " << requests[i].strength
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
          return std::any_of(path.begin(), path.end(),
                             [&](double y) { return bits(x) == bits(y); });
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
      << forking.used << " of " << forking.forked
      << " passes with forks carried a strength the search integrated";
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
  LaneEngine engine(record, kAutomaticKernel);
  FastSolver solver(engine, Speculation::always);
  sweep_periods(0.05, 4.0, solver);
  const ElasticPrefixes& prefixes = engine.batcher.prefixes();
  EXPECT_EQ(prefixes.recorded(), static_cast<std::uint64_t>(kPeriodCount));
  const auto width = static_cast<std::uint64_t>(engine.kernel.width);
  EXPECT_LE(prefixes.recording_passes(), 2 * ((kPeriodCount + width - 1) / width) + 1)
      << "trajectories recorded " << prefixes.recorded() << " in " << prefixes.recording_passes()
      << " passes";
}

// The set the solver counts repeated integrations with: strengths are the same only when their bits
// are, whatever the bits (zero, both zeros, NaNs, all ones), it keeps every member while it grows
// past its first size, and a cleared set knows none of them, again and again.
TEST(StrengthSet, KnowsExactlyTheBitsInsertedSinceItWasCleared) {
  std::vector<std::uint64_t> members = {
      0,     strength_bits(-0.0), strength_bits(std::numeric_limits<double>::quiet_NaN()),
      ~0ull, strength_bits(0.25), strength_bits(std::nextafter(0.25, 1.0))};
  // Enough strengths near one another to make the set grow several times.
  for (int i = 0; i < 700; ++i) members.push_back(strength_bits(3.0 + 0.01 * i));
  StrengthSet set;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      ASSERT_TRUE(set.insert(members[i])) << "round " << round << ", member " << i << " is new";
      // Every earlier member is still known, including those placed before the last growth.
      if (i % 97 == 0) {
        for (std::size_t j = 0; j <= i; ++j)
          ASSERT_FALSE(set.insert(members[j])) << "round " << round << ", member " << j;
      }
    }
    for (const std::uint64_t m : members) EXPECT_FALSE(set.insert(m)) << "round " << round;
    set.clear();
  }
}

}  // namespace
}  // namespace torvek
