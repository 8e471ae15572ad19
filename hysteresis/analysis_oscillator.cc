/*
 * Picks the oscillator for a period by rounding it to a hundredth and looking that up in the
 * routine's grid.
 */
#include "hysteresis/analysis_oscillator.hpp"

#include <cmath>

#include "torvek/periods.hpp"

namespace torvek::hysteresis {

OscillatorProperties analysis_oscillator(double period, double damping_ratio) {
  if (std::isfinite(period) && period > 0.0 && period < 4.005) {
    const double k = std::round(period * 100.0);
    if (k >= 1.0) {
      static const std::vector<double> grid = routine_periods();
      const int index = static_cast<int>(k);
      // Exact equality is intended; a near miss falls through. The 4.005 bound keeps index at most
      // 400.
      if (grid[static_cast<std::size_t>(index - 1)] == period) return routine_oscillator(index, damping_ratio);
    }
  }
  return oscillator_at_period(period, damping_ratio);
}

}  // namespace torvek::hysteresis
