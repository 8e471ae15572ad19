// The sweep over the 400 periods, 0.01 s to 4.00 s, counted in whole milliseconds.
#pragma once

#include <array>
#include <cstdint>

#include "driver/prepare_record.hpp"
#include "driver/strength_search.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// One period's oscillator. The period and its reciprocal are single precision, so the stored period
// for 10 ms is the float nearest 0.01, and omega carries the float reciprocal's rounding.
struct PeriodOscillator {
  float period;                // float(period_ms) / 1000
  double omega;                // 2 pi (as 6.283184051513672, from the float value of pi) / T
  double damping_coefficient;  // 2 xi omega
  double omega_squared;        // elastic stiffness per unit mass
};

// 2 * 3.141592025756836: twice the single-precision value nearest 3.141592.
inline constexpr double kTwoPi = 6.283184051513672;

PeriodOscillator period_oscillator(std::int32_t period_ms, double damping_ratio);

// Solves one period: runs the strength search with some evaluator over the prepared record.
class PeriodSolver {
 public:
  virtual ~PeriodSolver() = default;
  virtual SearchOutcome solve(const PeriodOscillator& oscillator, const SearchThresholds& thresholds,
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
