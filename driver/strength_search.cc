#include "driver/strength_search.hpp"

#include <cmath>

namespace torvek {
using namespace search_rules;

SearchThresholds make_thresholds(double target_ductility) {
  const double mu = target_ductility;
  return SearchThresholds{mu, mu + 0.01, mu - 0.01, 1.01 * mu};
}

SearchOutcome run_strength_search(const SearchThresholds& th, CarriedSearchState& state,
                                  TrialEvaluator& evaluator) {
  const double mu = th.mu;
  double& Fc = state.centre_strength;
  double& Fl = state.low_strength;
  double& Fh = state.high_strength;
  std::int32_t& K = state.step_count;

  SearchOutcome out;
  auto integrate = [&](double x) {
    ++out.integrations;
    evaluator.integrate(x);
  };

  // Ssup: scan down from the centre until the demand reaches mu + 0.01. The budget is what the
  // previous period's widening left of 100, and the scan never steps to a strength <= 0: it repeats
  // its last positive trial instead.
  if (th.mu_plus > 0.0) {
    double trial_strength = Fc;
    std::int32_t j = 0;
    for (;;) {
      ++j;
      const double x = trial_strength;
      integrate(x);
      Fl = x;
      const double next = Fc - (static_cast<double>(j) * kScanStep);
      if (next > 0.0) trial_strength = next;
      if (K + j >= kStepBudget) break;
      if (!evaluator.demand_below(x, th.mu_plus)) break;
    }
  }

  // Sinf: scan up from the centre until the demand falls to mu - 0.01, at most 100 trials.
  if (th.mu_minus < 100.0) {
    double trial_strength = Fc;
    std::int32_t j = 0;
    for (;;) {
      ++j;
      const double x = trial_strength;
      integrate(x);
      Fh = x;
      trial_strength = (static_cast<double>(j) * kScanStep) + Fc;
      if (trial_strength < 0.0) break;
      if (j >= kStepBudget) break;
      if (!evaluator.demand_above(x, th.mu_minus)) break;
    }
  }

  // Refinement. W is the signed half width; the ends are re-derived from the centre each iteration.
  Fc = (Fh + Fl) * 0.5;
  double W = (Fh - Fl) * 0.5;
  K = 0;
  std::int32_t B = 0;

  for (;;) {
    // Bsup: the low end must have a demand of at least mu; lower it by 5 % while it has not.
    Fl = Fc - W;
    integrate(Fl);
    while (evaluator.demand_below(Fl, mu)) {
      Fl = Fl * kLowerEndFactor;
      ++K;
      if (K >= kStepBudget) break;  // the lowered end stays un-integrated
      integrate(Fl);
    }

    // Binf: the high end must have a demand of at most mu; raise it by 5 % while it has not.
    Fh = Fc + W;
    integrate(Fh);
    while (evaluator.demand_above(Fh, mu)) {
      Fh = Fh * kUpperEndFactor;
      ++K;
      if (K >= kStepBudget) break;
      integrate(Fh);
    }

    // Bcen: test the centre and move it halfway towards the end on the far side of the target.
    const double tested = Fc;
    integrate(tested);
    const double Dc = evaluator.demand(tested);
    out.centre_demand = Dc;
    bool moved = false;
    if (Dc > mu) {
      W = std::fabs(Fc - Fh) * 0.5;
      Fc = (Fc + Fh) * 0.5;
      moved = true;
    } else if (Dc < mu) {
      W = std::fabs(Fc - Fl) * 0.5;
      Fc = (Fc + Fl) * 0.5;
      moved = true;
    }
    if (moved) ++B;
    out.centre_moves = B;

    // The abandon check precedes the band test: a 21st move ends the period even inside the band.
    if (moved && B > kMaxCentreMoves) {
      out.found = false;
      return out;
    }
    // Written as "not outside" so that a target that is not a number passes.
    if (!(Dc > th.band_high || Dc < 0.99 * mu)) {
      out.found = true;
      out.strength = Fc;  // after a move, the new midpoint rather than the tested centre
      return out;
    }
  }
}

}  // namespace torvek
