// The literal evaluator: every trial is one complete NEWMARK_EPP pass over the prepared record.
#pragma once

#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "driver/strength_search.hpp"
#include "oscillator/oscillator_record.hpp"

namespace torvek {

// Ductility demand from a peak displacement: dy = x / k, then peak / dy, two divisions in that
// order. A ratio that is not above 0 (including not-a-number) counts as a demand of +0.
double ductility_demand(double peak_displacement, double strength, double omega_squared);

class ReferenceEvaluator final : public TrialEvaluator {
 public:
  ReferenceEvaluator(const PreparedRecord& record, OscillatorRecord& oscillator)
      : record_(record), oscillator_(oscillator) {}

  void begin_period(const PeriodOscillator& period) { period_ = period; }

  void integrate(double strength) override;
  double demand(double) override { return last_demand_; }
  bool demand_below(double, double threshold) override { return last_demand_ < threshold; }
  bool demand_above(double, double threshold) override { return last_demand_ > threshold; }

  std::uint64_t integrations() const { return integrations_; }

 private:
  const PreparedRecord& record_;
  OscillatorRecord& oscillator_;
  PeriodOscillator period_{};
  double last_demand_ = 0;
  std::uint64_t integrations_ = 0;
};

class ReferenceSolver final : public PeriodSolver {
 public:
  ReferenceSolver(const PreparedRecord& record, OscillatorRecord& oscillator)
      : evaluator_(record, oscillator) {}
  SearchOutcome solve(const SweepPeriod& period, const SearchThresholds& thresholds,
                      CarriedSearchState& state) override {
    evaluator_.begin_period(period.oscillator());
    return run_strength_search(thresholds, state, evaluator_);
  }
  std::uint64_t integrations() const { return evaluator_.integrations(); }

 private:
  ReferenceEvaluator evaluator_;
};

}  // namespace torvek
