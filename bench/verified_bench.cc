// The verified search against the fast engine's routine search on the same record, in one run.
//
//   build/release/bench/torvek_bench --benchmark_filter=Verified
//
// For each configuration the routine search (the fast engine, one compute_spectrum call per
// ductility) runs first; the verified row (one call for all ductilities, sharing its scan) then
// carries routine_over_verified, the routine's time over its own: above 1 means the verified search
// is the cheaper of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/periods.hpp"
#include "torvek/torvek.hpp"
#include "torvek/verified.hpp"

namespace {

using namespace torvek;

// The name also keys routine_seconds, so it must be unique for a verified row to be compared with
// its own routine time.
struct VerifiedCase {
  const char* name;
  const char* record;
  std::int32_t nsub;
  std::vector<double> ductilities;
};

const VerifiedCase kVerifiedCases[] = {
    {"elcentro_nsub10_mu1248", "elcentro1940_ns_dt002", 10, {1, 2, 4, 8}},
    {"elcentro_nsub10_mu4", "elcentro1940_ns_dt002", 10, {4}},
    {"elcentro_nsub1_mu1248", "elcentro1940_ns_dt002", 1, {1, 2, 4, 8}},
    {"castaic_nsub10_mu1248", "northridge1994_castaic_090", 10, {1, 2, 4, 8}},
    {"castaic_nsub10_mu4", "northridge1994_castaic_090", 10, {4}},
};

std::map<std::string, double> routine_seconds;

// Loads each record on first use and keeps it, so file reading stays outside the timed loops. The
// reference stays valid when other records are added, because std::map does not move its elements.
const testing::TwoColumnRecord& record(const char* stem) {
  static std::map<std::string, testing::TwoColumnRecord> cache;
  auto it = cache.find(stem);
  if (it == cache.end())
    it = cache
             .emplace(stem,
                      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + stem + ".txt"))
             .first;
  return it->second;
}

template <class F>
double seconds_of(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RoutineFast(benchmark::State& state, const VerifiedCase& c) {
  const auto& r = record(c.record);
  double seconds = 0;
  std::uint64_t passes = 0, integrations = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counters report one iteration's work summed over the
    // ductilities, however many iterations the library runs.
    passes = integrations = 0;
    seconds += seconds_of([&] {
      for (const double mu : c.ductilities) {
        const Spectrum s = compute_spectrum(r.time, r.accel, {c.nsub, 0.05, mu});
        passes += s.stats.kernel_passes;
        integrations += s.stats.integrations_run;
      }
    });
  }
  // The library may call this function several times while it settles the iteration count; each
  // call overwrites the entry, so the last run's mean remains.
  routine_seconds[c.name] = seconds / static_cast<double>(state.iterations());
  state.counters["kernel_passes"] = static_cast<double>(passes);
  state.counters["lane_integrations_per_period"] = static_cast<double>(integrations) / kPeriodCount;
}

void BM_Verified(benchmark::State& state, const VerifiedCase& c) {
  const auto& r = record(c.record);
  const std::vector<double> periods = routine_periods();
  VerifiedOptions one_thread;  // against the routine search on one thread
  one_thread.threads = 1;
  double seconds = 0;
  VerifiedSpectrum s;
  for (auto _ : state)
    seconds += seconds_of([&] {
      s = compute_verified_spectrum(r.time, r.accel, c.nsub, 0.05, c.ductilities, periods,
                                    one_thread);
    });
  seconds /= static_cast<double>(state.iterations());
  std::size_t found = 0, rows = 0;
  for (const auto& d : s.points)
    for (const VerifiedPoint& p : d) {
      ++rows;
      found += p.status == VerifiedStatus::found;
    }
  state.counters["kernel_passes"] = static_cast<double>(s.stats.kernel_passes);
  // Divided by the periods but not by the ductilities, as in the routine row, so the two figures
  // compare directly.
  state.counters["lane_integrations_per_period"] =
      static_cast<double>(s.stats.integrations_run) / kPeriodCount;
  state.counters["stopped_early"] = static_cast<double>(s.stats.settled_early);
  // The share of steps that skipping saved: 300 run and 100 skipped give 25 %. With no steps at
  // all the counter is left out rather than divided by zero.
  const double all_steps = static_cast<double>(s.stats.steps + s.stats.steps_skipped);
  if (all_steps > 0)
    state.counters["skipped_percent"] =
        100.0 * static_cast<double>(s.stats.steps_skipped) / all_steps;
  state.counters["found_percent"] = 100.0 * static_cast<double>(found) / static_cast<double>(rows);
  // The count check keeps operator[] from inserting a zero when a filter left the routine row out.
  // A routine time of 0.3 s against 0.1 s here gives 3.
  if (routine_seconds.count(c.name))
    state.counters["routine_over_verified"] = routine_seconds[c.name] / seconds;
  state.SetLabel(std::string(s.stats.kernel));
}

// The rows are registered during static initialisation, before main. kVerifiedCases must stay
// defined above, because its vectors are built in order of definition and are read here. Each case
// registers its routine row first, since the verified row reads the time that row stores.
const bool registered = [] {
  for (const VerifiedCase& c : kVerifiedCases) {
    benchmark::RegisterBenchmark((std::string("Verified/") + c.name + "/routine_fast").c_str(),
                                 BM_RoutineFast, c)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("Verified/") + c.name + "/verified").c_str(),
                                 BM_Verified, c)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  return true;
}();

}  // namespace
