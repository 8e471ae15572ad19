// The verified search's main job with each spring law the lane kernels integrate, against the
// epp spring, in one run:
//
//   build/release/bench/torvek_bench --benchmark_filter=SpringLaw
//
// The main job is El Centro, nsub 10, 5 % damping, mu 1, 2, 4 and 8 over the routine's periods, on
// one thread (compute_verified_spectrum). The epp row runs first; each other law's row carries
// over_epp, its time over epp's in the same run, so that the ratio holds on a machine shared with
// other work even when the times themselves do not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/periods.hpp"
#include "torvek/verified.hpp"

namespace {

using namespace torvek;

// epp first: every other row divides by its time.
const SpringParameters kLaws[] = {{"epp", 0.0}, {"bilinear", 0.05}, {"clough", 0.05}};

std::map<std::string, double> seconds_of_law;

void BM_SpringLaw(benchmark::State& state, const SpringParameters& spring) {
  static const testing::TwoColumnRecord r = testing::load_two_column(
      std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  static const std::vector<double> periods = routine_periods();
  const std::vector<double> mus{1, 2, 4, 8};
  VerifiedOptions options;
  options.threads = 1;
  options.spring = spring;
  double seconds = 0;
  VerifiedSpectrum s;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    s = compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods, options);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  seconds /= static_cast<double>(state.iterations());
  seconds_of_law[spring.model] = seconds;
  state.counters["lane_steps_M"] = static_cast<double>(s.stats.steps) * 1e-6;
  state.counters["trials"] = static_cast<double>(s.stats.integrations_run);
  if (spring.model != "epp" && seconds_of_law.count("epp"))
    state.counters["over_epp"] = seconds / seconds_of_law["epp"];
  state.SetLabel(std::string(s.stats.kernel));
}

const bool registered = [] {
  for (const SpringParameters& spring : kLaws)
    benchmark::RegisterBenchmark(("SpringLaw/elcentro_nsub10_mu1248/" + spring.model).c_str(),
                                 BM_SpringLaw, spring)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  return true;
}();

}  // namespace
