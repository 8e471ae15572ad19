/*
 * torvek: constant-ductility strength spectra of an elastic-perfectly-plastic oscillator.
 *
 * The C entry point. A host loads the library (libtorvek.so, torvek.dll) and looks the routine
 * up by its plain name, TORVEK; no initialisation or finalisation call is needed.
 *
 *   TORVEK(time, accel, period_out, strength_out, npts, nsub, damping_ratio, target_ductility)
 *
 *   #  argument          type        use    meaning
 *   1  time              double[]    read   sample times of the record, seconds (npts entries)
 *   2  accel             double[]    read   ground acceleration at each time, any unit (npts
 * entries) 3  period_out        double[]    write  periods of the spectrum, seconds (at least 401
 * entries) 4  strength_out      double[]    write  yield strength per unit mass, unit of accel (at
 * least 401) 5  npts              int32_t     value  number of samples in time and accel 6  nsub
 * int32_t     value  sub-steps per sample interval: 1 copies the record, 0 gives an empty record, a
 * negative value means 10 7  damping_ratio     double      value  viscous damping as a fraction of
 * critical 8  target_ductility  double      value  target ductility the strength search aims at
 *
 * The k-th period of the sweep (k = 1 .. 400, 0.01 s .. 4.00 s) is written to entry k + 1 of the
 * result arrays, counting entries from 1 as the host's arrays do: entry 1 is never written and
 * nothing past entry 401 is touched. A period whose search is abandoned leaves its two entries
 * as they were. The routine returns nothing, runs on the caller's thread, and must not be called
 * from two threads at once (its oscillator record is process-wide).
 *
 * If memory for the prepared record cannot be obtained the process ends: exit status 41 with
 * "insufficient virtual memory", or 179 with "Cannot allocate array - overflow on array size
 * calculation." when one prepared array would need more than 2^32 - 1 bytes.
 */
#ifndef TORVEK_TORVEK_H
#define TORVEK_TORVEK_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(TORVEK_BUILDING_LIBRARY)
#define TORVEK_API __declspec(dllexport)
#else
#define TORVEK_API __declspec(dllimport)
#endif
#define TORVEK_CALL __stdcall
#else
#define TORVEK_API __attribute__((visibility("default")))
#define TORVEK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

TORVEK_API void TORVEK_CALL TORVEK(const double* time, const double* accel, double* period_out,
                                   double* strength_out, int32_t npts, int32_t nsub,
                                   double damping_ratio, double target_ductility);

#ifdef __cplusplus
}
#endif

#endif /* TORVEK_TORVEK_H */
