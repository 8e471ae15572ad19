// Elastic response spectra of a linear, viscously damped oscillator of unit mass.
//
// For each period T (omega = 2 pi / T, with pi in full double precision) the oscillator
//   u'' + 2 xi omega u' + omega^2 u = -a(t)
// starts from rest at the record's first sample and is stepped from sample to sample by the exact
// solution for a ground acceleration that varies linearly between samples. The result is exact for
// the record as sampled (up to rounding): there is no sub-division and no integration error, and
// uneven sample intervals are followed exactly (the step matrices are formed for every distinct
// interval). Peaks are taken over the record's samples.
//
// Units follow the record: with accelerations in some unit A (g, m/s2, ...), sd is in A s^2
// (multiply by 9.80665 for metres when A is g), psv and sv in A s, psa and sa in A.
#pragma once

#include <span>
#include <vector>

namespace torvek {

struct ElasticSpectrum {
  double damping_ratio = 0;
  std::vector<double> period;  // s, the grid asked for
  std::vector<double> sd;      // peak |relative displacement|
  std::vector<double> psv;     // pseudo-velocity omega * sd
  std::vector<double> psa;     // pseudo-acceleration omega^2 * sd
  std::vector<double> sa;      // peak |absolute acceleration| = peak |2 xi omega v + omega^2 u|
  std::vector<double> sv;      // peak |relative velocity|
};

struct ElasticOptions {
  // Instants per sample interval at which the peaks are looked for: 1 takes them at the samples;
  // m > 1 also at m - 1 evenly spaced instants inside every interval, from the same exact solution
  // (nothing is approximated), so that periods only a few samples long do not miss the peak between
  // samples. The cost grows in proportion.
  int points_per_interval = 1;
  // The most threads the periods are computed on, each period on one (0: torvek::default_jobs());
  // the results do not depend on it. 1 computes on the calling thread alone.
  unsigned threads = 1;
};

// The elastic spectrum of the record (time[i], accel[i]) at `periods` (strictly increasing,
// finite, above 0; e.g. from torvek/periods.hpp) for a damping ratio 0 <= xi < 1.
// Throws std::invalid_argument when the arrays differ in length or are empty, a time or an
// acceleration is not finite, the times do not increase, a period is not valid, or the damping
// ratio is outside [0, 1), or points_per_interval is below 1.
ElasticSpectrum compute_elastic_spectrum(std::span<const double> time,
                                         std::span<const double> accel, double damping_ratio,
                                         std::span<const double> periods,
                                         const ElasticOptions& options = {});

// The same at the routine's 400 periods (0.01 s to 4.00 s).
ElasticSpectrum compute_elastic_spectrum(std::span<const double> time,
                                         std::span<const double> accel, double damping_ratio);

}  // namespace torvek
