// The two strength searches over many records, as every front end runs them (torvek spectrum,
// torvek.spectra, torvek.dask): the verified search, one job per record and damping for all
// ductilities (they share its scan), and the checks that measure what the routine search's
// strengths achieve. The records are handed in g (torvek/units_policy.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvek/batch.hpp"
#include "torvek/parameters.hpp"
#include "torvek/verified.hpp"

namespace torvek {

struct RunSettings {
  std::int32_t nsub = parameters::kDefaultNsub;
  unsigned threads = 0;  // 0: torvek::default_jobs()
  EngineOptions engine{};
  std::function<void(std::size_t, std::size_t)> progress;  // (jobs done, jobs in all), serialised
};

// One verified job: a record at one damping, every ductility; no spectrum when it failed.
struct VerifiedJobResult {
  std::optional<VerifiedSpectrum> spectrum;
  std::string error;
};

// One result per record and damping, record-major.
std::vector<VerifiedJobResult> run_verified(std::span<const BatchRecord> records,
                                            std::span<const double> damping,
                                            std::span<const double> ductility,
                                            std::span<const double> periods,
                                            const VerifiedOptions& options,
                                            const RunSettings& settings);

// What the routine's strengths achieve: per job (in the order of cross_jobs) and period, the demand
// integrated at the strength (empty for abandoned periods); per record and damping, Fe at the
// routine's oscillators.
struct RoutineChecks {
  std::vector<std::vector<std::optional<double>>> achieved;  // [job][period]
  std::vector<std::vector<double>> elastic;                  // [record * damping count + d][period]
};

// Fe at the routine's oscillators for every record and damping, and the demand integrated at every
// strength the routine search accepted, for the jobs of cross_jobs and their results.
RoutineChecks check_routine(std::span<const BatchRecord> records, std::span<const double> damping,
                            std::span<const BatchJob> jobs, std::span<const BatchResult> results,
                            const RunSettings& settings);

}  // namespace torvek
