// A plain literal reading of the routine, for the benchmarks only: the period sweep, the strength
// search and the Newmark integration with its spring update written out as one straight loop nest,
// with no evaluator interface, no virtual calls and no oscillator record. It is what a careful
// engineer would write in an afternoon, and so the honest baseline for the fast engine's speed-up
// (the project's own reference engine is structured for reuse and runs somewhat slower than this).
// The benchmarks check that it gives the fast engine's bits before they time anything.
#pragma once

#include <array>
#include <cstdint>

#include "torvek/torvek.hpp"

namespace torvek::bench {

struct LiteralSpectrum {
  std::array<double, kPeriodCount> strength{};  // NaN where the period was abandoned
  std::uint64_t integrations = 0;
};

// The spectrum of an already prepared record (rec_npts points).
LiteralSpectrum literal_spectrum(const double* rec_time, const double* rec_accel,
                                 std::int32_t rec_npts, double damping_ratio,
                                 double target_ductility);

}  // namespace torvek::bench
