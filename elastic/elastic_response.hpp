// The response of one elastic oscillator to a record, stepped sample to sample by exact step
// matrices; what is kept of it is up to an observer (the full history, or only the peaks).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "elastic/step_matrix.hpp"

namespace torvek::elastic {

struct ElasticState {
  double displacement = 0;           // relative to the ground
  double velocity = 0;               // relative to the ground
  double absolute_acceleration = 0;  // u'' + a = -(2 xi omega v + omega^2 u)
};

// Step matrices of the last few distinct sample intervals. Times read from text differ in their
// last bits from step to step (0.015 - 0.010 is not 0.005), so a record usually has a handful of
// distinct intervals; each is formed once, exactly, and found again by its bits.
class StepMatrixCache {
 public:
  StepMatrixCache(double omega, double damping_ratio) : omega_(omega), xi_(damping_ratio) {}
  const StepMatrix& get(double h) {
    std::uint64_t key;
    std::memcpy(&key, &h, sizeof key);
    for (std::size_t i = 0; i < used_; ++i) {
      if (keys_[i] == key) return matrices_[i];
    }
    const std::size_t slot = used_ < kSlots ? used_++ : next_++ % kSlots;
    keys_[slot] = key;
    matrices_[slot] = exact_step_matrix(omega_, xi_, h);
    return matrices_[slot];
  }

 private:
  static constexpr std::size_t kSlots = 16;
  double omega_, xi_;
  std::array<std::uint64_t, kSlots> keys_{};
  std::array<StepMatrix, kSlots> matrices_{};
  std::size_t used_ = 0, next_ = 0;
};

// Calls observe(state) at every sample, the first (at rest) included, and with
// `points_per_interval` = m > 1 also at the m - 1 evenly spaced instants inside every sample
// interval. Those come from the same exact solution (the interval's linear acceleration restricted
// to each m-th of it is still linear), so they show the response between samples without
// approximating anything. The record must have been checked: equal lengths, at least one sample,
// finite values, increasing times.
template <typename Observer>
void step_through_record(std::span<const double> time, std::span<const double> accel, double omega,
                         double damping_ratio, int points_per_interval, Observer&& observe) {
  StepMatrixCache cache(omega, damping_ratio);
  const double c = 2.0 * damping_ratio * omega;
  const double k = omega * omega;
  const int m = points_per_interval < 1 ? 1 : points_per_interval;
  ElasticState s;
  observe(s);
  double u = 0, v = 0;
  for (std::size_t i = 1; i < accel.size(); ++i) {
    const StepMatrix& step = cache.get((time[i] - time[i - 1]) / m);
    const double a_first = accel[i - 1], a_last = accel[i];
    double a0 = a_first;
    for (int j = 1; j <= m; ++j) {
      const double a1 = j == m ? a_last : a_first + (a_last - a_first) * j / m;
      const double u_next = step.uu * u + step.uv * v + step.ua0 * a0 + step.ua1 * a1;
      const double v_next = step.vu * u + step.vv * v + step.va0 * a0 + step.va1 * a1;
      u = u_next;
      v = v_next;
      a0 = a1;
      s.displacement = u;
      s.velocity = v;
      s.absolute_acceleration = -(c * v + k * u);
      observe(s);
    }
  }
}

struct ElasticPeaks {
  double displacement = 0;           // max |u|
  double velocity = 0;               // max |v|
  double absolute_acceleration = 0;  // max |u'' + a|
};

// The peaks over the record's samples and, with points_per_interval m > 1, over m - 1 instants
// inside every interval as well.
ElasticPeaks elastic_peaks(std::span<const double> time, std::span<const double> accel,
                           double omega, double damping_ratio, int points_per_interval = 1);

// The state at every sample.
std::vector<ElasticState> elastic_history(std::span<const double> time,
                                          std::span<const double> accel, double omega,
                                          double damping_ratio);

}  // namespace torvek::elastic
