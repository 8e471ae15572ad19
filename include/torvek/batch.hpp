// Many independent spectra at once: records x parameter sets, spread over a pool of worker threads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvek/oscillator.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// A record the caller keeps alive for the length of the batch.
struct BatchRecord {
  std::span<const double> time;
  std::span<const double> accel;
};

struct BatchJob {
  std::size_t record = 0;  // index into the records of the batch
  SpectrumParameters parameters{};
};

struct BatchResult {
  std::optional<Spectrum> spectrum;  // empty when the job failed
  std::string error;                 // why it failed
  // With BatchOptions::checks, when the lane kernels ran the job: Fe at each of the 400 periods and
  // the demand integrated at each period's strength (NaN where none was found).
  std::optional<StrengthChecks> checks;
};

struct BatchOptions {
  unsigned threads = 0;  // worker threads; 0: torvek::default_jobs()
  EngineOptions engine{};
  // Also integrate Fe at every period and each found strength once more (to the end of the record),
  // in the spare lanes of the searches' own passes where there are any: the figures of
  // torvek::elastic_strengths and torvek::ductility_demands at the routine's oscillators, bit for
  // bit, for less than those calls cost. Only the fast engine fills BatchResult::checks; on the
  // reference engine, or when a job falls back to it, they stay empty.
  bool checks = false;
  // Called after each finished job with (jobs done, jobs in all). Calls are serialised, but come
  // from the worker threads.
  std::function<void(std::size_t, std::size_t)> progress;
};

// Every record with every (nsub, damping, ductility) combination, record-major, then damping, then
// ductility: the order in which compute_batch returns the results.
std::vector<BatchJob> cross_jobs(std::size_t record_count, std::int32_t nsub,
                                 std::span<const double> damping_ratios,
                                 std::span<const double> target_ductilities);

// Runs the jobs and returns one result per job, in the order of `jobs`, whatever order they
// finished in. A job that fails (a bad record index, a record that cannot be prepared) is reported
// in its result and does not stop the others.
std::vector<BatchResult> compute_batch(std::span<const BatchRecord> records,
                                       std::span<const BatchJob> jobs,
                                       const BatchOptions& options = {});

}  // namespace torvek
