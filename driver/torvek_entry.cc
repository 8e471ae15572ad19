// The exported routine: the C calling contract around the same sweep the C++ API runs.
#include "driver/c_boundary.hpp"
#include "driver/fast/engine.hpp"
#include "driver/prepare_record.hpp"
#include "oscillator/oscillator_record.hpp"
#include "torvek/torvek.hpp"
#include "torvek/torvek.h"

extern "C" TORVEK_API void TORVEK_CALL TORVEK(const double* time, const double* accel,
                                              double* period_out, double* strength_out,
                                              int32_t npts, int32_t nsub, double damping_ratio,
                                              double target_ductility) {
  using namespace torvek;
  Spectrum spectrum;
  at_c_boundary([&] {
    const PreparedRecord record = PREPARE_RECORD(time, accel, npts, nsub);
    spectrum =
        sweep_record(record, damping_ratio, target_ductility, shared_oscillator(), EngineOptions{});
  });
  // The k-th period (k = 1 .. 400) goes to entry k + 1 counted from 1, that is index k here. Entry
  // 1 and abandoned periods are left as the caller had them. The prepared record is a copy, so
  // storing after the sweep is the same as storing period by period, even if the arrays overlap.
  for (int k = 1; k <= kPeriodCount; ++k) {
    const PeriodResult& r = spectrum.periods[k - 1];
    if (!r.found) continue;
    period_out[k] = r.period;
    strength_out[k] = r.strength;
  }
}
