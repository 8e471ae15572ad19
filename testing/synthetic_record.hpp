// Test support: synthetic ground motions, made from a seed, for properties that must hold on
// records nobody chose. A record is a sum of sinusoids whose amplitudes follow the Kanai-Tajimi
// spectrum of a firm site (ground frequency 15 rad/s, ground damping 0.6), with random phases and
// frequencies, under a build-up / strong-motion / decay envelope, scaled to a peak of 0.3 (g). The
// sinusoids are drawn by std::mt19937_64, whose sequence the C++ standard fixes, so a seed names
// the same record on every platform up to the last bits of the library's cos and exp.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "testing/record_io.hpp"

namespace torvek::testing {

struct SyntheticRecordShape {
  std::int32_t points = 6001;
  double dt = 0.005;
  int sinusoids = 120;
  double lowest_hz = 0.1, highest_hz = 25.0;
};

inline TwoColumnRecord synthetic_record(std::uint64_t seed,
                                        const SyntheticRecordShape& shape = {}) {
  std::mt19937_64 bits_source(seed);
  // A uniform number in [0, 1) from the top 53 bits: the same on every platform (unlike the
  // standard's distributions, whose algorithms are the library's choice).
  const auto uniform = [&] { return static_cast<double>(bits_source() >> 11) * 0x1.0p-53; };
  const double pi = 3.14159265358979323846;
  const double wg = 15.0, zg = 0.6;
  struct Wave {
    double omega, amplitude, phase;
  };
  std::vector<Wave> waves;
  const double log_low = std::log(shape.lowest_hz), log_high = std::log(shape.highest_hz);
  for (int k = 0; k < shape.sinusoids; ++k) {
    const double w = 2.0 * pi * std::exp(log_low + (log_high - log_low) * uniform());
    const double r = (w / wg) * (w / wg);
    const double psd = (1.0 + 4.0 * zg * zg * r) / ((1.0 - r) * (1.0 - r) + 4.0 * zg * zg * r);
    // Frequencies drawn evenly in log: each stands for a band proportional to w.
    waves.push_back({w, std::sqrt(psd * w), 2.0 * pi * uniform()});
  }
  const double duration = (shape.points - 1) * shape.dt;
  const double rise = 0.1 * duration, strong_end = 0.4 * duration;
  TwoColumnRecord r;
  double peak = 0;
  for (std::int32_t i = 0; i < shape.points; ++i) {
    const double t = i * shape.dt;
    const double envelope = t < rise         ? (t / rise) * (t / rise)
                            : t < strong_end ? 1.0
                                             : std::exp(-3.0 * (t - strong_end) / duration);
    double a = 0;
    for (const Wave& w : waves) a += w.amplitude * std::cos(w.omega * t + w.phase);
    r.time.push_back(t);
    r.accel.push_back(envelope * a);
    peak = std::max(peak, std::fabs(envelope * a));
  }
  for (double& a : r.accel) a *= 0.3 / peak;
  return r;
}

}  // namespace torvek::testing
