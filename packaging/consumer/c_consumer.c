/* Calls TORVEK on a made-up record, the way a C program linked against libtorvek does, and checks
 * what the call contract promises: entry 1 untouched, the periods on their grid, positive finite
 * strengths that grow with the input amplitude. Prints the spectrum's bit patterns to stdout so
 * that two builds of this program (CMake and pkg-config) can be compared. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <torvek/torvek.h>

enum { kSamples = 400 };

/* A decaying two-frequency ground motion, 8 s at 0.02 s. */
static void make_record(double scale, double* time, double* accel) {
  for (int i = 0; i < kSamples; ++i) {
    const double t = 0.02 * i;
    time[i] = t;
    accel[i] = scale * exp(-0.4 * t) * (sin(6.0 * t) + 0.5 * sin(17.0 * t));
  }
}

static uint64_t bits(double x) {
  uint64_t b;
  memcpy(&b, &x, sizeof b);
  return b;
}

int main(void) {
  static double time[kSamples], accel[kSamples], period[401], strength[401], strength2[401];
  const double marker = -12345.0;
  for (int j = 0; j < 401; ++j) period[j] = strength[j] = strength2[j] = marker;

  make_record(1.0, time, accel);
  TORVEK(time, accel, period, strength, kSamples, 1, 0.05, 2.0);
  make_record(2.0, time, accel);
  TORVEK(time, accel, period, strength2, kSamples, 1, 0.05, 2.0);

  int failures = 0, found = 0;
  if (period[0] != marker || strength[0] != marker) {
    puts("FAIL entry 1 was written");
    ++failures;
  }
  for (int k = 1; k <= 400; ++k) {
    if (strength[k] == marker) continue; /* an abandoned period */
    ++found;
    /* The single-precision period, rounded to float even where float arithmetic runs wider (x87).
     */
    volatile float expected = (float)(10 * k) / 1000.0f;
    if (period[k] != (double)expected) {
      printf("FAIL period %d is %.17g\n", k, period[k]);
      ++failures;
    }
    if (!(strength[k] > 0.0) || !isfinite(strength[k])) {
      printf("FAIL strength %d is %.17g\n", k, strength[k]);
      ++failures;
    }
  }
  if (found < 300) {
    printf("FAIL only %d of 400 periods found\n", found);
    ++failures;
  }
  /* Doubling the record doubles every accepted strength within the search's 1 % band on ductility;
     the strengths themselves agree to a few percent. */
  int off = 0;
  for (int k = 1; k <= 400; ++k) {
    if (strength[k] == marker || strength2[k] == marker) continue;
    const double ratio = strength2[k] / strength[k];
    if (ratio < 1.8 || ratio > 2.2) ++off;
  }
  if (off > 20) {
    printf("FAIL %d periods do not scale with the record\n", off);
    ++failures;
  }
  for (int k = 1; k <= 400; ++k)
    printf("%d %016llx %016llx\n", k, (unsigned long long)bits(period[k]),
           (unsigned long long)bits(strength[k]));
  fprintf(stderr, "c_consumer: %d periods found, %d failures\n", found, failures);
  return failures == 0 ? 0 : 1;
}
