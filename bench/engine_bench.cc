// Benchmarks: the fast engine against the literal reference on the same record in one run, the lane
// kernels alone, and batch throughput on every core against one.
//
//   build/release/bench/torvek_bench [--benchmark_filter=...]
//
// The reference runs first; the fast engine's row then carries its speed-up over it.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "driver/prepare_record.hpp"
#include "oscillator/lane_kernels.hpp"
#include "tests/tools/record_io.hpp"
#include "torvek/batch.hpp"
#include "torvek/torvek.hpp"

namespace {

using namespace torvek;

// Northridge 1994, Castaic 090: 3989 samples at 0.01 s; with 10 sub-steps, 39,880 prepared points.
const testing::TwoColumnRecord& castaic() {
  static const auto r = testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/northridge1994_castaic_090.txt");
  return r;
}
const testing::TwoColumnRecord& el_centro() {
  static const auto r = testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  return r;
}

const SpectrumParameters kCase{10, 0.05, 4.0};
double reference_seconds = 0;  // per spectrum, from the reference row of this run

void set_work_counters(benchmark::State& state, const Spectrum& s, double seconds) {
  state.counters["prepared_points"] = s.prepared_points;
  state.counters["integrations_requested"] = static_cast<double>(s.stats.integrations_requested);
  state.counters["integrations_run"] = static_cast<double>(s.stats.integrations_run);
  state.counters["saved_by_reuse"] = static_cast<double>(s.stats.reused);
  state.counters["stopped_early"] = static_cast<double>(s.stats.settled_early);
  state.counters["kernel_passes"] = static_cast<double>(s.stats.kernel_passes);
  state.counters["ns_per_step_lane"] = seconds * 1e9 / static_cast<double>(s.stats.steps);
}

void BM_Spectrum(benchmark::State& state, Engine engine) {
  const auto& rec = castaic();
  Spectrum s;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    s = compute_spectrum(rec.time, rec.accel, kCase, {engine});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  seconds /= static_cast<double>(state.iterations());
  set_work_counters(state, s, seconds);
  if (engine == Engine::reference) {
    reference_seconds = seconds;
  } else if (reference_seconds > 0) {
    state.counters["speedup_vs_reference"] = reference_seconds / seconds;
  }
  state.SetLabel(std::string(kernel_name(s.stats.kernel)));
}
BENCHMARK_CAPTURE(BM_Spectrum, reference, Engine::reference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Spectrum, fast, Engine::fast)->Unit(benchmark::kMillisecond)->Iterations(5);

// One kernel pass over the prepared record with every lane integrated to the end.
void BM_LaneKernel(benchmark::State& state, Kernel kernel) {
  if (!kernel_supported(kernel)) {
    state.SkipWithError("kernel not supported on this CPU");
    return;
  }
  const auto& rec = castaic();
  const PreparedRecord prepared = PREPARE_RECORD(rec.time.data(), rec.accel.data(),
                                                 static_cast<std::int32_t>(rec.time.size()), 10);
  RecordCoefficients coefficients(prepared.time(), prepared.accel(), prepared.rec_npts);
  const double omega = 6.283184051513672 / 0.5;
  const LaneKernel k = select_lane_kernel(kernel);
  const int variant = static_cast<int>(state.range(0));
  const int width = k.widths[variant];
  std::vector<double> strength(width), exit(width, std::nan("")), peak(width);
  const std::vector<double> stiffness(width, omega * omega), damping(width, 0.1 * omega);
  for (int l = 0; l < width; ++l) strength[l] = 0.05 + 0.01 * l;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    k.runs[variant](coefficients.steps(), coefficients.step_count(), stiffness.data(), damping.data(), strength.data(),
                    exit.data(), peak.data());
    benchmark::DoNotOptimize(peak.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.SetLabel(std::string(kernel_name(kernel)) + " x" + std::to_string(width));
  const double lane_steps = static_cast<double>(coefficients.step_count()) * width * static_cast<double>(state.iterations());
  state.counters["ns_per_step_lane"] = seconds * 1e9 / lane_steps;
}
BENCHMARK_CAPTURE(BM_LaneKernel, scalar, Kernel::scalar)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LaneKernel, sse2, Kernel::sse2)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LaneKernel, avx2, Kernel::avx2)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Batch throughput: the same jobs on one worker and on every hardware thread.
double single_thread_rate = 0;

void BM_Batch(benchmark::State& state) {
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const auto& rec = el_centro();
  const std::vector<BatchRecord> records = {{rec.time, rec.accel}};
  // Four jobs per hardware thread, cycling through four ductilities, so that the pool is not left
  // waiting on one long job at the end.
  std::vector<double> ductilities;
  const unsigned job_count = 4 * std::max(1u, std::thread::hardware_concurrency());
  for (unsigned j = 0; j < job_count; ++j) ductilities.push_back(std::array<double, 4>{1.5, 2.0, 4.0, 8.0}[j % 4]);
  const double dampings[] = {0.05};
  const auto jobs = cross_jobs(1, static_cast<std::int32_t>(state.range(1)), dampings, ductilities);
  BatchOptions options;
  options.threads = threads;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(compute_batch(records, jobs, options));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double rate = static_cast<double>(jobs.size()) * static_cast<double>(state.iterations()) / seconds;
  state.counters["spectra_per_s"] = rate;
  state.counters["threads"] = threads;
  if (threads == 1) {
    single_thread_rate = rate;
  } else if (single_thread_rate > 0) {
    state.counters["speedup_vs_one"] = rate / single_thread_rate;
    state.counters["efficiency"] = rate / (single_thread_rate * threads);
  }
}
BENCHMARK(BM_Batch)->Args({1, 1})->Args({static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 1})->Args({1, 5})->Args({static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 5})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
