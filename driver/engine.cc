#include "driver/engine.hpp"

#include "driver/fast_solver.hpp"
#include "driver/period_sweep.hpp"
#include "driver/reference_evaluator.hpp"

namespace torvek {

Spectrum sweep_record(const PreparedRecord& record, double damping_ratio, double target_ductility,
                      OscillatorRecord& oscillator, const EngineOptions& options) {
  Spectrum spectrum;
  spectrum.prepared_points = record.rec_npts;
  if (options.engine == Engine::fast) {
    // The lane kernels take the stiffness per period instead of reading the oscillator record, so
    // the fast engine shares no state between calls at all.
    FastSolver solver(record, options.kernel);
    spectrum.periods = sweep_periods(damping_ratio, target_ductility, solver);
    spectrum.stats = solver.stats();
    for (const PeriodResult& r : spectrum.periods) spectrum.stats.integrations_requested += r.integrations;
    (void)oscillator;
    return spectrum;
  }
  ReferenceSolver solver(record, oscillator);
  spectrum.periods = sweep_periods(damping_ratio, target_ductility, solver);
  for (const PeriodResult& r : spectrum.periods) spectrum.stats.integrations_requested += r.integrations;
  spectrum.stats.integrations_run = solver.integrations();
  spectrum.stats.steps = solver.integrations() *
                         static_cast<std::uint64_t>(record.rec_npts > 1 ? record.rec_npts - 1 : 0);
  spectrum.stats.kernel = Kernel::scalar;
  return spectrum;
}

}  // namespace torvek
