/*
 * Solves the grid's periods one after another, passing a single search state through every solve
 * and recording each result before the next solve changes that state.
 */
#include "driver/period_sweep.hpp"

#include <limits>

namespace torvek {

PeriodResult period_result(const PeriodOscillator& osc, const SearchOutcome& outcome,
                           const CarriedSearchState& state) {
  PeriodResult r;
  r.period = static_cast<double>(osc.period);
  r.found = outcome.found;
  r.strength = outcome.found ? outcome.strength : std::numeric_limits<double>::quiet_NaN();
  r.integrations = outcome.integrations;
  r.centre_demand = outcome.centre_demand;
  r.final_centre = state.centre_strength;
  r.centre_moves = outcome.centre_moves;
  r.widening_steps = state.step_count;
  return r;
}

std::array<PeriodResult, kPeriodCount> sweep_periods(double damping_ratio, double target_ductility,
                                                     PeriodSolver& solver) {
  const SearchThresholds thresholds = make_thresholds(target_ductility);
  const PeriodGrid grid = grid_oscillators(damping_ratio);
  // Lives outside the loop because the step count also limits the next scan down: 30 carried steps
  // leave it 70 trials of 100.
  CarriedSearchState state;
  std::array<PeriodResult, kPeriodCount> results{};
  for (std::int32_t index = 0; index < kPeriodCount; ++index) {
    // Holds a view of the local grid, so a solver must not keep it after the sweep returns.
    const SweepPeriod period{grid, index};
    const SearchOutcome outcome = solver.solve(period, thresholds, state);
    results[static_cast<std::size_t>(index)] = period_result(period.oscillator(), outcome, state);
  }
  return results;
}

}  // namespace torvek
