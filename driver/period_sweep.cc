/*
 * Solves the periods one after another with a solver the caller supplies, deriving each oscillator
 * from whole milliseconds. One search state passes through every solve, so a period's result
 * depends on those before it.
 */
#include "driver/period_sweep.hpp"

#include <limits>

namespace torvek {

PeriodOscillator period_oscillator(std::int32_t period_ms, double damping_ratio) {
  PeriodOscillator p{};
  p.period = static_cast<float>(period_ms) / 1000.0f;
  p.omega = kTwoPi * static_cast<double>(1.0f / p.period);
  p.damping_coefficient = (damping_ratio + damping_ratio) * p.omega;
  p.omega_squared = p.omega * p.omega;
  return p;
}

PeriodResult period_result(const PeriodOscillator& osc, const SearchOutcome& outcome, const CarriedSearchState& state) {
  PeriodResult r;
  r.period = static_cast<double>(osc.period);
  r.found = outcome.found;
  // An abandoned period stores not-a-number, so it cannot be read as a strength.
  r.strength = outcome.found ? outcome.strength : std::numeric_limits<double>::quiet_NaN();
  r.integrations = outcome.integrations;
  r.centre_demand = outcome.centre_demand;
  // Read from the state as the solve left it, so the result must be formed before the next
  // period's solve changes it.
  r.final_centre = state.centre_strength;
  r.centre_moves = outcome.centre_moves;
  r.widening_steps = state.step_count;
  return r;
}

std::array<PeriodResult, kPeriodCount> sweep_periods(double damping_ratio, double target_ductility,
                                                     PeriodSolver& solver) {
  const SearchThresholds thresholds = make_thresholds(target_ductility);
  CarriedSearchState state;
  std::array<PeriodResult, kPeriodCount> results{};

  std::int32_t index = 0;
  // Stepping by 10 from 10 to 4000 fills indices 0 to 399; 500 ms lands at index 49.
  for (std::int32_t period_ms = 10; period_ms <= 4000; period_ms += 10, ++index) {
    const PeriodOscillator osc = period_oscillator(period_ms, damping_ratio);
    const SearchOutcome outcome = solver.solve(osc, thresholds, state);
    results[index] = period_result(osc, outcome, state);
  }
  return results;
}

}  // namespace torvek
