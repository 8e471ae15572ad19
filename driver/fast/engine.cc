#include "driver/fast/engine.hpp"

#include <memory>
#include <new>

#include "driver/fast/fast_solver.hpp"
#include "driver/period_sweep.hpp"
#include "driver/reference_evaluator.hpp"

namespace torvek {
namespace {

void count_requests(Spectrum& spectrum) {
  for (const PeriodResult& r : spectrum.periods)
    spectrum.stats.integrations_requested += r.integrations;
}

// The fast engine's step tables take about four times the prepared record's memory. Where that
// cannot be had, the literal engine, which needs nothing beyond the prepared record, gives the same
// bits, so the run goes on with it rather than failing.
std::unique_ptr<FastSolver> make_fast_solver(const PreparedRecord& record,
                                             std::string_view kernel) {
  try {
    return std::make_unique<FastSolver>(record, kernel);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

Spectrum sweep_record(const PreparedRecord& record, double damping_ratio, double target_ductility,
                      OscillatorRecord& oscillator, const EngineOptions& options) {
  Spectrum spectrum;
  spectrum.prepared_points = record.rec_npts;
  if (options.engine == Engine::fast) {
    // The lane kernels take the stiffness per period rather than reading the oscillator record.
    if (const auto solver = make_fast_solver(record, options.kernel)) {
      spectrum.periods = sweep_periods(damping_ratio, target_ductility, *solver);
      spectrum.stats = solver->stats();
      count_requests(spectrum);
      return spectrum;
    }
  }
  ReferenceSolver solver(record, oscillator);
  spectrum.periods = sweep_periods(damping_ratio, target_ductility, solver);
  count_requests(spectrum);
  spectrum.stats.integrations_run = solver.integrations();
  spectrum.stats.steps = solver.integrations() *
                         static_cast<std::uint64_t>(record.rec_npts > 1 ? record.rec_npts - 1 : 0);
  spectrum.stats.kernel = "scalar";
  return spectrum;
}

}  // namespace torvek
