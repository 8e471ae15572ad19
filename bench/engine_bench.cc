// Benchmarks: the fast engine against a plain literal loop and against the project's reference
// engine on the same record in one run, the fixed cost of a call, the lane kernels alone, the whole
// main job through the command line, and batch throughput on every core against one.
//
//   build/release/bench/torvek_bench [--benchmark_filter=...]
//
// Within each configuration the literal loop and the reference run first; the fast engine's row
// then carries its speed-up over both. Before it is timed, the fast engine's spectrum is checked
// against the literal loop's bit for bit: a benchmark of a wrong answer is an error, not a figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/literal_loop.hpp"
#include "driver/prepare_record.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"
#include "oscillator/oscillator_record.hpp"
#include "testing/record_io.hpp"
#include "torvek/batch.hpp"
#include "torvek/periods.hpp"
#include "torvek/thread_pool.hpp"
#include "torvek/torvek.hpp"
#include "torvek/verified.hpp"

namespace {

using namespace torvek;

const testing::TwoColumnRecord& load(const std::string& stem) {
  static std::map<std::string, testing::TwoColumnRecord> cache;
  auto it = cache.find(stem);
  if (it == cache.end()) {
    it = cache
             .emplace(stem,
                      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/" + stem + ".txt"))
             .first;
  }
  return it->second;
}

// The configurations of the speed goals.
struct Case {
  const char* name;
  const char* record;  // bundled record stem
  SpectrumParameters parameters;
  std::size_t samples;  // 0: the whole record
};
// El Centro 1940 N-S: 1560 samples at 0.02 s. Castaic 090: 3989 samples at 0.01 s (39,880 prepared
// points at nsub 10). A 100-point record shows the fixed cost of a call.
const Case kCases[] = {
    {"elcentro_nsub10_mu4", "elcentro1940_ns_dt002", {10, 0.05, 4.0}, 0},
    {"elcentro_nsub1_mu4", "elcentro1940_ns_dt002", {1, 0.05, 4.0}, 0},
    {"castaic_nsub10_mu4", "northridge1994_castaic_090", {10, 0.05, 4.0}, 0},
    {"points100_nsub1_mu4", "elcentro1940_ns_dt002", {1, 0.05, 4.0}, 100},
};

testing::TwoColumnRecord record_of(const Case& c) {
  testing::TwoColumnRecord r = load(c.record);
  if (c.samples != 0 && r.time.size() > c.samples) {
    r.time.resize(c.samples);
    r.accel.resize(c.samples);
  }
  return r;
}

// Seconds per spectrum of every repetition of the plain rows in this run. The fast rows divide the
// median of them, so that one slow or fast repetition of the literal loop does not set every ratio.
std::map<std::string, std::vector<double>> literal_seconds, reference_seconds;

double median_of(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n % 2 == 1 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
}

template <class F>
double seconds_of(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bench::LiteralSpectrum literal_of(const testing::TwoColumnRecord& r, const SpectrumParameters& p) {
  const PreparedRecord prepared = PREPARE_RECORD(r.time.data(), r.accel.data(),
                                                 static_cast<std::int32_t>(r.time.size()), p.nsub);
  return bench::literal_spectrum(prepared.time(), prepared.accel(), prepared.rec_npts,
                                 p.damping_ratio, p.target_ductility);
}

bool same_strengths(const bench::LiteralSpectrum& literal, const Spectrum& s) {
  for (int k = 0; k < kPeriodCount; ++k) {
    const double a = literal.strength[k], b = s.periods[k].strength;
    if (std::memcmp(&a, &b, sizeof a) != 0) return false;
  }
  return true;
}

void BM_Literal(benchmark::State& state, const Case& c) {
  const auto r = record_of(c);
  double seconds = 0;
  bench::LiteralSpectrum s;
  for (auto _ : state) seconds += seconds_of([&] { s = literal_of(r, c.parameters); });
  literal_seconds[c.name].push_back(seconds / static_cast<double>(state.iterations()));
  state.counters["integrations"] = static_cast<double>(s.integrations);
}

void set_work_counters(benchmark::State& state, const Spectrum& s, double seconds) {
  state.counters["prepared_points"] = s.prepared_points;
  state.counters["integrations_requested"] = static_cast<double>(s.stats.integrations_requested);
  state.counters["integrations_run"] = static_cast<double>(s.stats.integrations_run);
  state.counters["saved_by_reuse"] = static_cast<double>(s.stats.reused);
  state.counters["stopped_early"] = static_cast<double>(s.stats.settled_early);
  state.counters["kernel_passes"] = static_cast<double>(s.stats.kernel_passes);
  if (s.stats.steps > 0)
    state.counters["ns_per_step_lane"] = seconds * 1e9 / static_cast<double>(s.stats.steps);
  // Lane-steps the elastic trajectories saved, of all the lanes' steps.
  const double all_steps = static_cast<double>(s.stats.steps + s.stats.steps_skipped);
  if (all_steps > 0)
    state.counters["skipped_percent"] =
        100.0 * static_cast<double>(s.stats.steps_skipped) / all_steps;
}

void BM_Engine(benchmark::State& state, const Case& c, Engine engine) {
  const auto r = record_of(c);
  Spectrum s = compute_spectrum(r.time, r.accel, c.parameters, {engine});
  if (!same_strengths(literal_of(r, c.parameters), s)) {
    state.SkipWithError("the engine's strengths differ from the literal loop's");
    return;
  }
  double seconds = 0;
  for (auto _ : state)
    seconds += seconds_of([&] { s = compute_spectrum(r.time, r.accel, c.parameters, {engine}); });
  seconds /= static_cast<double>(state.iterations());
  set_work_counters(state, s, seconds);
  state.counters["ms_per_spectrum"] = seconds * 1e3;
  if (engine == Engine::reference) {
    reference_seconds[c.name].push_back(seconds);
    if (literal_seconds.count(c.name))
      state.counters["literal_over_this"] = median_of(literal_seconds[c.name]) / seconds;
  } else {
    if (literal_seconds.count(c.name))
      state.counters["speedup_vs_literal"] = median_of(literal_seconds[c.name]) / seconds;
    if (reference_seconds.count(c.name))
      state.counters["speedup_vs_reference"] = median_of(reference_seconds[c.name]) / seconds;
  }
  state.SetLabel(std::string(s.stats.kernel));
}

void register_engine_benchmarks() {
  for (const Case& c : kCases) {
    const bool tiny = c.samples != 0;
    benchmark::RegisterBenchmark((std::string("Routine/") + c.name + "/literal").c_str(),
                                 BM_Literal, c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(tiny ? 200 : 1);
    benchmark::RegisterBenchmark((std::string("Routine/") + c.name + "/reference").c_str(),
                                 BM_Engine, c, Engine::reference)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(tiny ? 200 : 1);
    benchmark::RegisterBenchmark((std::string("Routine/") + c.name + "/fast").c_str(), BM_Engine, c,
                                 Engine::fast)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(tiny ? 0.5 : 2.0);
  }
}

// The main job: El Centro at nsub 10, ductilities 1, 2, 4 and 8, 5 % damping, in the routine's
// search, on one thread. In process through the batch API, and as the whole `torvek spectrum -j 1`
// process.
const double kMainDuctilities[] = {1.0, 2.0, 4.0, 8.0};
std::vector<double> main_job_literal_seconds;  // every repetition in this run

void BM_MainJobLiteral(benchmark::State& state) {
  const auto& r = load("elcentro1940_ns_dt002");
  double seconds = 0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      for (const double mu : kMainDuctilities)
        benchmark::DoNotOptimize(literal_of(r, {10, 0.05, mu}));
    });
  }
  main_job_literal_seconds.push_back(seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MainJobLiteral)
    ->Name("MainJob/four_literal_calls")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// With `checks`, also what the routine process measures besides the spectra (Fe and each found
// strength's demand, BatchOptions::checks): the process's work without its start and its files.
void BM_MainJobBatch(benchmark::State& state, bool checks) {
  const auto& r = load("elcentro1940_ns_dt002");
  const std::vector<BatchRecord> records = {{r.time, r.accel}};
  const double dampings[] = {0.05};
  const auto jobs = cross_jobs(1, 10, dampings, kMainDuctilities);
  BatchOptions options;
  options.threads = 1;
  options.checks = checks;
  double seconds = 0;
  for (auto _ : state)
    seconds += seconds_of([&] { benchmark::DoNotOptimize(compute_batch(records, jobs, options)); });
  seconds /= static_cast<double>(state.iterations());
  if (!main_job_literal_seconds.empty())
    state.counters["speedup_vs_literal"] = median_of(main_job_literal_seconds) / seconds;
}
BENCHMARK_CAPTURE(BM_MainJobBatch, plain, false)
    ->Name("MainJob/compute_batch_one_thread")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_MainJobBatch, checks, true)
    ->Name("MainJob/compute_batch_checks_one_thread")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The verified search of the main job in process: one call for the four ductilities.
void BM_MainJobVerified(benchmark::State& state) {
  const auto& r = load("elcentro1940_ns_dt002");
  const std::vector<double> periods = routine_periods();
  VerifiedOptions one_thread;
  one_thread.threads = 1;
  double seconds = 0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      benchmark::DoNotOptimize(compute_verified_spectrum(r.time, r.accel, 10, 0.05,
                                                         kMainDuctilities, periods, one_thread));
    });
  }
  seconds /= static_cast<double>(state.iterations());
  if (!main_job_literal_seconds.empty())
    state.counters["speedup_vs_literal"] = median_of(main_job_literal_seconds) / seconds;
}
BENCHMARK(BM_MainJobVerified)
    ->Name("MainJob/compute_verified_spectrum_one_thread")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Whether this build's command line has the routine/verified search choice, read from its help.
bool cli_has_search_option() {
  const std::string command = std::string("'") + TORVEK_CLI_PATH + "' spectrum --help 2>/dev/null";
  FILE* help = popen(command.c_str(), "r");
  if (help == nullptr) return false;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, help)) > 0;) text.append(buffer, n);
  pclose(help);
  return text.find("--search") != std::string::npos;
}

// `search` is "routine" or "verified"; a build whose command line has no choice runs its only
// search.
void BM_MainJobProcess(benchmark::State& state, const char* search) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("torvek_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      std::string("'") + TORVEK_CLI_PATH + "' spectrum '" + TORVEK_DATA_DIR +
      "/elcentro1940_ns_dt002.txt' --ductility 1,2,4,8 --damping 0.05 -j 1 -q" +
      (cli_has_search_option() ? std::string(" --search ") + search : std::string()) + " -o '" +
      (dir / "main.csv").string() + "'";
  double seconds = 0;
  for (auto _ : state) {
    int status = 0;
    seconds += seconds_of([&] { status = std::system(command.c_str()); });
    if (status != 0) {
      state.SkipWithError(("the command failed: " + command).c_str());
      break;
    }
  }
  std::filesystem::remove_all(dir);
  seconds /= static_cast<double>(state.iterations());
  if (!main_job_literal_seconds.empty())
    state.counters["speedup_vs_literal"] = median_of(main_job_literal_seconds) / seconds;
}
BENCHMARK_CAPTURE(BM_MainJobProcess, routine, "routine")
    ->Name("MainJob/torvek_spectrum_j1_routine_process")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MainJobProcess, verified, "verified")
    ->Name("MainJob/torvek_spectrum_j1_verified_process")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// What every command pays before it reads anything: the program's start (its shared libraries, the
// option parser) and exit, timed as `torvek --version` through the same shell as the rows above.
void BM_ProgramStart(benchmark::State& state) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("torvek_bench_start_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string command =
      std::string("'") + TORVEK_CLI_PATH + "' --version > '" + (dir / "version.txt").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("the command failed: " + command).c_str());
      break;
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ProgramStart)
    ->Name("MainJob/torvek_version_process")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

// One kernel pass over the prepared record with every lane integrated to the end, for every build
// of every compiled instruction set, plus the literal integrator for scale.
// How a pass is asked: for its peaks (the searches'), or for its end state as `use` asks (the
// elastic trajectories are recorded with EndState::finite_lanes); with yielding strengths, or with
// one strength for every lane (the recording's infinite strength, or a finite one never reached).
struct KernelAsk {
  bool keep_end = false;
  EndState use = EndState::every_lane;
  double strength = 0;  // 0: strengths 0.05, 0.06, ... that yield
};

void BM_LaneKernel(benchmark::State& state, const LaneKernelTarget* target, int variant,
                   KernelAsk ask) {
  if (!target->runs_here()) {
    state.SkipWithError("kernel not supported on this CPU");
    return;
  }
  const auto& rec = load("northridge1994_castaic_090");
  const PreparedRecord prepared = PREPARE_RECORD(rec.time.data(), rec.accel.data(),
                                                 static_cast<std::int32_t>(rec.time.size()), 10);
  RecordCoefficients coefficients(prepared.time(), prepared.accel(), prepared.rec_npts);
  const double omega = 6.283184051513672 / 0.5;
  const LaneKernelVariant& k = target->builds->variants[variant];
  const int width = k.width;
  std::vector<double> strength(width), exit(width, std::nan("")), peak(width);
  const std::vector<double> stiffness(width, omega * omega), damping(width, 0.1 * omega);
  for (int l = 0; l < width; ++l) strength[l] = ask.strength != 0 ? ask.strength : 0.05 + 0.01 * l;
  const LaneState from_rest{};
  LaneState end{};
  double seconds = 0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      k.run(coefficients.steps(), coefficients.step_count(), stiffness.data(), damping.data(),
            strength.data(), exit.data(), from_rest, peak.data(), ask.keep_end ? &end : nullptr,
            ask.use);
    });
    benchmark::DoNotOptimize(peak.data());
  }
  const double lane_steps = static_cast<double>(coefficients.step_count()) * width *
                            static_cast<double>(state.iterations());
  state.counters["ns_per_step_lane"] = seconds * 1e9 / lane_steps;
}

void BM_LiteralIntegrator(benchmark::State& state) {
  const auto& rec = load("northridge1994_castaic_090");
  const PreparedRecord prepared = PREPARE_RECORD(rec.time.data(), rec.accel.data(),
                                                 static_cast<std::int32_t>(rec.time.size()), 10);
  const double omega = 6.283184051513672 / 0.5;
  OscillatorRecord oscillator{omega * omega};
  double seconds = 0, peak = 0;
  for (auto _ : state) {
    seconds += seconds_of([&] {
      NEWMARK_EPP(prepared.rec_npts, prepared.time(), kNewmarkGamma, kNewmarkBeta, prepared.accel(),
                  0.1 * omega, oscillator, peak, 0.05);
    });
    benchmark::DoNotOptimize(peak);
  }
  state.counters["ns_per_step_lane"] =
      seconds * 1e9 /
      (static_cast<double>(prepared.rec_npts - 1) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LiteralIntegrator)
    ->Name("LaneKernel/literal_NEWMARK_EPP/x1")
    ->Unit(benchmark::kMillisecond);

void register_kernel_benchmarks() {
  for (const LaneKernelTarget& entry : lane_kernel_targets()) {
    const LaneKernelTarget* target = &entry;
    const LaneKernelBuilds& builds = *target->builds;
    for (int v = 0; v < builds.count; ++v) {
      const std::string name = "LaneKernel/" + std::string(target->name) + "/x" +
                               std::to_string(builds.variants[v].width);
      benchmark::RegisterBenchmark(name.c_str(), BM_LaneKernel, target, v, KernelAsk{})
          ->Unit(benchmark::kMillisecond);
    }
    // The widest build asked for its end state: every lane's (the full step) and only the finite
    // ones (the step without h a where exact); then as the elastic trajectories are recorded, with
    // infinite strengths (the pass without the spring's tests) against strengths never reached.
    const std::string widest = "LaneKernel/" + std::string(target->name) + "/x" +
                               std::to_string(builds.variants[builds.count - 1].width);
    const struct {
      const char* name;
      KernelAsk ask;
    } asks[] = {
        {"/end_state_every_lane", {true, EndState::every_lane, 0}},
        {"/end_state_finite_lanes", {true, EndState::finite_lanes, 0}},
        {"/end_state_finite_lanes_strength_1e300", {true, EndState::finite_lanes, 1e300}},
        {"/end_state_finite_lanes_strength_inf", {true, EndState::finite_lanes, __builtin_inf()}},
    };
    for (const auto& a : asks) {
      benchmark::RegisterBenchmark((widest + a.name).c_str(), BM_LaneKernel, target,
                                   builds.count - 1, a.ask)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

// Batch throughput: the same jobs on one worker and on every core the process may use.
double single_thread_rate = 0;

void BM_Batch(benchmark::State& state) {
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const auto& rec = load("elcentro1940_ns_dt002");
  const std::vector<BatchRecord> records = {{rec.time, rec.accel}};
  // Four jobs per core, cycling through four ductilities, so that the pool is not left
  // waiting on one long job at the end.
  std::vector<double> ductilities;
  const unsigned job_count = 4 * default_jobs();
  for (unsigned j = 0; j < job_count; ++j)
    ductilities.push_back(std::array<double, 4>{1.5, 2.0, 4.0, 8.0}[j % 4]);
  const double dampings[] = {0.05};
  const auto jobs = cross_jobs(1, static_cast<std::int32_t>(state.range(1)), dampings, ductilities);
  BatchOptions options;
  options.threads = threads;
  double seconds = 0;
  for (auto _ : state)
    seconds += seconds_of([&] { benchmark::DoNotOptimize(compute_batch(records, jobs, options)); });
  const double rate =
      static_cast<double>(jobs.size()) * static_cast<double>(state.iterations()) / seconds;
  state.counters["spectra_per_s"] = rate;
  state.counters["threads"] = threads;
  if (threads == 1) {
    single_thread_rate = rate;
  } else if (single_thread_rate > 0) {
    state.counters["speedup_vs_one"] = rate / single_thread_rate;
    state.counters["efficiency"] = rate / (single_thread_rate * threads);
  }
}
BENCHMARK(BM_Batch)
    ->Args({1, 1})
    ->Args({static_cast<int>(default_jobs()), 1})
    ->Args({1, 5})
    ->Args({static_cast<int>(default_jobs()), 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  register_engine_benchmarks();
  register_kernel_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
