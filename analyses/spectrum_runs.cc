#include "torvek/spectrum_runs.hpp"

#include <algorithm>
#include <exception>
#include <mutex>

#include "torvek/elastic_strength.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {

std::vector<VerifiedJobResult> run_verified(std::span<const BatchRecord> records,
                                            std::span<const double> damping,
                                            std::span<const double> ductility,
                                            std::span<const double> periods,
                                            const VerifiedOptions& options,
                                            const RunSettings& settings) {
  const std::size_t count = records.size() * damping.size();
  std::vector<VerifiedJobResult> results(count);
  // The jobs' threads and the threads of each job's own trial integrations (bilinear, clough) stay
  // within the settings' count together: a job gets the threads left over by the jobs beside it.
  const unsigned threads = resolve_jobs(settings.threads);
  const unsigned side_by_side = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, threads));
  VerifiedOptions each = options;
  each.threads = std::max(1u, threads / side_by_side);
  std::mutex progress_lock;
  std::size_t done = 0;
  parallel_for(count, threads, [&](std::size_t job) {
    const BatchRecord& r = records[job / damping.size()];
    try {
      results[job].spectrum = compute_verified_spectrum(
          r.time, r.accel, settings.nsub, damping[job % damping.size()], ductility, periods, each);
    } catch (const std::exception& e) {
      results[job].error = e.what();
    }
    if (settings.progress) {
      const std::lock_guard lock(progress_lock);
      settings.progress(++done, count);
    }
  });
  return results;
}

RoutineChecks check_routine(std::span<const BatchRecord> records, std::span<const double> damping,
                            std::span<const BatchJob> jobs, std::span<const BatchResult> results,
                            const RunSettings& settings) {
  RoutineChecks checks;
  checks.elastic.resize(records.size() * damping.size());
  checks.achieved.resize(jobs.size());
  // What compute_batch measured in its own passes (BatchOptions::checks) is taken as it is; the
  // rest is integrated here: Fe first (one job per record and damping), then each spectrum's
  // strengths, on the routine's own oscillators so that the demand is the one the routine's search
  // saw.
  std::vector<bool> elastic_known(checks.elastic.size(), false);
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (!results[j].checks) continue;
    for (std::size_t i = 0; i < checks.elastic.size(); ++i) {
      if (elastic_known[i] || jobs[j].record != i / damping.size() ||
          jobs[j].parameters.damping_ratio != damping[i % damping.size()])
        continue;
      checks.elastic[i] = results[j].checks->elastic;
      elastic_known[i] = true;
    }
  }
  parallel_for(checks.elastic.size(), settings.threads, [&](std::size_t i) {
    if (elastic_known[i]) return;
    const BatchRecord& r = records[i / damping.size()];
    std::vector<OscillatorProperties> oscillators;
    for (int k = 1; k <= kPeriodCount; ++k)
      oscillators.push_back(routine_oscillator(k, damping[i % damping.size()]));
    try {
      checks.elastic[i] =
          elastic_strengths(r.time, r.accel, settings.nsub, oscillators, settings.engine);
    } catch (const std::exception&) {
      checks.elastic[i].assign(kPeriodCount,
                               0.0);  // the spectrum job fails the same way and says why
    }
  });
  parallel_for(jobs.size(), settings.threads, [&](std::size_t j) {
    checks.achieved[j].assign(kPeriodCount, std::nullopt);
    if (!results[j].spectrum) return;
    if (results[j].checks) {
      for (int k = 0; k < kPeriodCount; ++k)
        if (results[j].spectrum->periods[k].found)
          checks.achieved[j][k] = results[j].checks->achieved[k];
      return;
    }
    const BatchRecord& r = records[jobs[j].record];
    std::vector<OscillatorProperties> oscillators;
    std::vector<double> strengths;
    std::vector<int> at;
    for (int k = 0; k < kPeriodCount; ++k) {
      const PeriodResult& p = results[j].spectrum->periods[k];
      if (!p.found) continue;
      oscillators.push_back(routine_oscillator(k + 1, jobs[j].parameters.damping_ratio));
      strengths.push_back(p.strength);
      at.push_back(k);
    }
    try {
      const std::vector<double> demands = ductility_demands(
          r.time, r.accel, jobs[j].parameters.nsub, oscillators, strengths, settings.engine);
      for (std::size_t i = 0; i < at.size(); ++i) checks.achieved[j][at[i]] = demands[i];
    } catch (const std::exception&) {
      // Left unmeasured: such a strength is reported off target, never found.
    }
  });
  return checks;
}

}  // namespace torvek
