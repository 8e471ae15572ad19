// The two searches of `torvek spectrum` over many records: the verified search, one job per record
// and damping for all ductilities (they share its scan), and the checks that measure what the
// routine search's strengths achieve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
  unsigned threads = 0;  // 0: torvek::default_jobs()
  EngineOptions engine{};
  std::function<void(std::size_t, std::size_t)> progress;  // (jobs done, jobs in all), serialised
};

// One result per record and damping, record-major.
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
