// The sweep over the routine's periods (driver/period_grid.hpp), 0.01 s to 4.00 s.
#pragma once

#include <array>
#include <cstdint>

#include "driver/period_grid.hpp"
#include "driver/prepare_record.hpp"
#include "driver/strength_search.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// Solves one period: runs the strength search with some evaluator over the prepared record.
class PeriodSolver {
 public:
  virtual ~PeriodSolver() = default;
  virtual SearchOutcome solve(const SweepPeriod& period, const SearchThresholds& thresholds,
                              CarriedSearchState& state) = 0;
};

// What the sweep stores for one period from its search's outcome and the state it left.
PeriodResult period_result(const PeriodOscillator& oscillator, const SearchOutcome& outcome,
                           const CarriedSearchState& state);

// Walks the periods in ascending order, carrying the search state from each to the next whether
// the period was found or abandoned.
std::array<PeriodResult, kPeriodCount> sweep_periods(double damping_ratio, double target_ductility,
                                                     PeriodSolver& solver);

}  // namespace torvek
