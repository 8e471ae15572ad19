// The routine's period grid and the oscillators on it: kPeriodCount periods, 10 ms apart from 10 ms
// to 4.00 s, counted in whole milliseconds. Everything that walks the routine's periods (the sweep,
// the fast engine's look ahead into the next periods, the routine's period list) takes the grid
// from here, so the grid and the way a period becomes an oscillator are written once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "torvek/torvek.hpp"

namespace torvek {

// Grid periods are numbered 0 .. kPeriodCount - 1 in the order the sweep visits them.
inline constexpr std::int32_t kPeriodSpacingMs = 10;
constexpr std::int32_t grid_period_ms(std::int32_t index) { return kPeriodSpacingMs * (index + 1); }

// The period of a whole number of milliseconds as the routine holds it: the single-precision
// quotient, so the period for 10 ms is the float nearest 0.01.
inline float period_of_ms(std::int32_t period_ms) {
  return static_cast<float>(period_ms) / 1000.0f;
}

// One period's oscillator. The period and its reciprocal are single precision, so omega carries the
// float reciprocal's rounding.
struct PeriodOscillator {
  float period;                // period_of_ms(period_ms)
  double omega;                // 2 pi (as 6.283184051513672, from the float value of pi) / T
  double damping_coefficient;  // 2 xi omega
  double omega_squared;        // elastic stiffness per unit mass
};

// 2 * 3.141592025756836: twice the single-precision value nearest 3.141592.
inline constexpr double kTwoPi = 6.283184051513672;

PeriodOscillator period_oscillator(std::int32_t period_ms, double damping_ratio);

// The oscillators of the whole grid at one damping, formed once per sweep.
using PeriodGrid = std::array<PeriodOscillator, kPeriodCount>;
PeriodGrid grid_oscillators(double damping_ratio);

// One period of a sweep: the oscillators the sweep visits, in order, and this period's place among
// them. The oscillators after it are the sweep's next periods, which a solver may integrate ahead
// for.
struct SweepPeriod {
  std::span<const PeriodOscillator> periods;
  std::int32_t index = 0;

  const PeriodOscillator& oscillator() const { return periods[static_cast<std::size_t>(index)]; }
  std::span<const PeriodOscillator> following() const {
    return periods.subspan(static_cast<std::size_t>(index) + 1);
  }
};

}  // namespace torvek
