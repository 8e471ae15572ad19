// The two searches of `torvek spectrum` over many records: the verified search, one job per record
// and damping for all ductilities (they share its scan), and the checks that measure what the
// routine search's strengths achieve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "result_table.hpp"
#include "torvek/batch.hpp"
#include "torvek/verified.hpp"

namespace torvek::cli {

// The record's accelerations in g: each divided by the standard gravity in its unit (a record in g
// is left exactly as it is, so the routine search on it gives TORVEK's bits).
std::vector<double> accelerations_in_g(std::span<const double> accel, records::Unit unit);

struct RunSettings {
  std::int32_t nsub = 10;
  unsigned threads = 0;          // 0: torvek::default_jobs()
  std::uint64_t max_memory = 0;  // bytes of working set; 0: torvek::default_memory_budget()
  EngineOptions engine{};
  std::function<void(std::size_t, std::size_t)> progress;  // (jobs done, jobs in all), serialised
};

// A record whose search cannot fit the memory budget even on one thread: its index and the bytes
// its search needs.
struct OverBudget {
  std::size_t record = 0;
  std::uint64_t bytes = 0;
  std::int64_t prepared_points = 0;
};
// The first record of `records` whose search (torvek::verified_memory, one thread) needs more than
// `budget` bytes, if any: a run with it is refused before anything is computed.
std::optional<OverBudget> record_over_budget(std::span<const BatchRecord> records,
                                             std::int32_t nsub, std::uint64_t budget);

// One result per record and damping, record-major. Each record is prepared once for all its
// dampings; records run side by side as far as the threads and the memory budget allow (a record
// waits until its planned bytes fit beside those of the records running), and a record's threads
// are those left over by the records beside it, fewer where its threads' bytes would not fit.
std::vector<VerifiedJobResult> run_verified(std::span<const BatchRecord> records,
                                            std::span<const double> damping,
                                            std::span<const double> ductility,
                                            std::span<const double> periods,
                                            const VerifiedOptions& options,
                                            const RunSettings& settings);

// Fe at the routine's oscillators for every record and damping, and the demand integrated at every
// strength the routine search accepted, for the jobs of cross_jobs and their results.
RoutineChecks check_routine(std::span<const BatchRecord> records, std::span<const double> damping,
                            std::span<const BatchJob> jobs, std::span<const BatchResult> results,
                            const RunSettings& settings);

}  // namespace torvek::cli
