/*
 * Forms oscillators from whole-millisecond periods, singly or for the whole grid.
 */
#include "driver/period_grid.hpp"

namespace torvek {

PeriodOscillator period_oscillator(std::int32_t period_ms, double damping_ratio) {
  PeriodOscillator p{};
  p.period = period_of_ms(period_ms);
  // The reciprocal is rounded to float before widening: for 10 ms it is exactly 100, giving omega
  // near 628.31841.
  p.omega = kTwoPi * static_cast<double>(1.0f / p.period);
  p.damping_coefficient = (damping_ratio + damping_ratio) * p.omega;
  p.omega_squared = p.omega * p.omega;
  return p;
}

PeriodGrid grid_oscillators(double damping_ratio) {
  PeriodGrid grid{};
  for (std::int32_t index = 0; index < kPeriodCount; ++index)
    grid[static_cast<std::size_t>(index)] = period_oscillator(grid_period_ms(index), damping_ratio);
  return grid;
}

}  // namespace torvek
