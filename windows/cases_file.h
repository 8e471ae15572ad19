/*
 * The cases file shared by the Linux generator (make_expected.c) and the Windows host test
 * (host_test.c). Every number in it is a 64-bit IEEE-754 bit pattern in hexadecimal, so both
 * sides see exactly the same doubles and no decimal conversion of either C runtime is involved.
 *
 *   torvek-cases 1
 *   markers <period marker> <strength marker>
 *   record <npts>
 *   <time> <accel>                                  npts lines
 *   case <label> <npts used> <nsub> <damping> <ductility> <untouched: 0|1>
 *   <period_out entry j> <strength_out entry j>     kResultEntries lines, j = 1 .. kResultEntries
 *   ...
 *   end
 *
 * A case uses the first <npts used> samples of the record. The result arrays are filled with the
 * markers before the call; the lines after a case are the arrays after the call on Linux, entries
 * 1 .. 402 counted from 1: entry 1 and entry 402 (one past the last that the routine may write)
 * must still hold the markers. "untouched 1" marks a case that must leave both arrays entirely
 * alone.
 */
#ifndef TORVEK_WINDOWS_CASES_FILE_H
#define TORVEK_WINDOWS_CASES_FILE_H

#include <stdint.h>
#include <string.h>

enum { kResultEntries = 402 };

/* Quiet NaNs with payloads no arithmetic produces, different for the two arrays so that a
   swapped pair of arguments shows. */
static const uint64_t kPeriodMarker = UINT64_C(0x7ff8dead00000001);
static const uint64_t kStrengthMarker = UINT64_C(0x7ff8dead00000002);

static inline uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}

static inline double double_of(uint64_t b) {
  double x;
  memcpy(&x, &b, sizeof x);
  return x;
}

#endif
