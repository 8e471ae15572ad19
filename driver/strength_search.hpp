// The strength search of one period: scan down and up from the carried centre strength to bracket
// the target ductility, then bisect until the demand at the centre lies within 1 % of it.
//
// This header holds what the search is given and leaves; the search itself is the resumable machine
// of driver/search_machine.hpp, which both engines run. run_strength_search drives it with an
// evaluator that answers every question as it is asked: the literal engine's way.
#pragma once

#include <cstdint>

namespace torvek {

// Thresholds formed once per spectrum from the target ductility mu.
struct SearchThresholds {
  double mu;
  double mu_plus;    // mu + 0.01: the downward scan stops once the demand reaches it
  double mu_minus;   // mu - 0.01: the upward scan stops once the demand falls to it
  double band_high;  // 1.01 mu
};

SearchThresholds make_thresholds(double target_ductility);

// The search's fixed steps and budgets.
namespace search_rules {
inline constexpr double kScanStep = 0.01;
inline constexpr std::int32_t kStepBudget = 100;     // shared by the scans and the bracket widening
inline constexpr std::int32_t kMaxCentreMoves = 20;  // the 21st move abandons the period
inline constexpr double kLowerEndFactor = 0.95;
inline constexpr double kUpperEndFactor = 1.05;
}  // namespace search_rules

// State carried from each period's search to the next.
struct CarriedSearchState {
  double centre_strength = 2.0;
  std::int32_t step_count = 0;
  // A scan that is skipped in the first period (a target above about 100, below about -0.01, or not
  // a number) leaves its bracket end unset. Both ends then start at the starting centre strength,
  // so the refinement begins from a zero-width bracket at 2.0 and its end checks widen it as
  // needed.
  double low_strength = 2.0;
  double high_strength = 2.0;
};

// The oracle run_strength_search asks about trial strengths. integrate() is called exactly where
// the search integrates at a strength, in the search's order; the questions about that trial's
// demand follow (a question is always about the strength integrated last). An evaluator may answer
// a comparison without finishing the integration, provided the answer is the one the complete
// integration would give.
class TrialEvaluator {
 public:
  virtual ~TrialEvaluator() = default;
  virtual void integrate(double strength) = 0;
  virtual double demand(double strength) = 0;                        // the exact demand
  virtual bool demand_below(double strength, double threshold) = 0;  // demand < threshold
  virtual bool demand_above(double strength, double threshold) = 0;  // demand > threshold
};

struct SearchOutcome {
  bool found = false;
  double strength = 0;  // the accepted strength (the final centre) when found
  std::int32_t integrations = 0;
  double centre_demand = 0;  // demand at the last centre tested
  std::int32_t centre_moves = 0;
};

// Runs one period's search (driver/search_machine.hpp) to its end, asking `evaluator` every
// question, and updates the carried state as the search leaves it, found or not.
SearchOutcome run_strength_search(const SearchThresholds& thresholds, CarriedSearchState& state,
                                  TrialEvaluator& evaluator);

}  // namespace torvek
