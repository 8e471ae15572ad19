// The oscillators of torvek/oscillator.hpp. routine_oscillator reads the routine's own oscillator
// from its period sweep, which is why these live with the routine and not below it.
#include "torvek/oscillator.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "driver/period_grid.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

OscillatorProperties oscillator_at_period(double period, double damping_ratio) {
  if (!(period > 0) || !std::isfinite(period)) {
    throw std::invalid_argument("a period must be positive and finite (got " +
                                std::to_string(period) + ")");
  }
  const double omega = (2.0 * std::numbers::pi) / period;
  return {period, omega * omega, (damping_ratio + damping_ratio) * omega};
}

OscillatorProperties routine_oscillator(int k, double damping_ratio) {
  if (k < 1 || k > kPeriodCount) {
    throw std::invalid_argument("the routine's periods are numbered 1 to 400 (got " +
                                std::to_string(k) + ")");
  }
  const PeriodOscillator p = period_oscillator(grid_period_ms(k - 1), damping_ratio);
  return {static_cast<double>(p.period), p.omega_squared, p.damping_coefficient};
}

}  // namespace torvek
