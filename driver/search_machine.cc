#include "driver/search_machine.hpp"

#include <cassert>
#include <cmath>

namespace torvek {
using namespace search_rules;

// Each phase is one of the search's loops cut at its question: the part of a trial before the
// question runs when the phase is entered (or re-entered for the next trial), the part after it in
// answer(). In the search's own names: Fc is state_.centre_strength, Fl and Fh the bracket's ends
// (state_.low_strength, state_.high_strength), K the widening steps (state_.step_count), W the
// signed half width (half_width_), B the centre moves (moves_), j the scan's trial count
// (scan_count_) and Dc the centre's demand.

void SearchMachine::start(const SearchThresholds& thresholds, const CarriedSearchState& state) {
  th_ = thresholds;
  state_ = state;
  out_ = SearchOutcome{};
  integrated_count_ = 0;
  // Ssup: scan down from the centre until the demand reaches mu + 0.01.
  if (th_.mu_plus > 0.0) {
    trial_strength_ = state_.centre_strength;
    scan_count_ = 0;
    scan_down_trial();
  } else {
    begin_scan_up();
  }
}

void SearchMachine::integrate(double x) {
  ++out_.integrations;
  assert(integrated_count_ < kMaxIntegrationsPerAdvance);
  integrated_[integrated_count_++] = x;
}

void SearchMachine::ask(Phase phase, double strength, Ask ask, double threshold) {
  phase_ = phase;
  question_ = Query{strength, ask, threshold};
}

// One trial of Ssup; its budget is what the previous period's widening left of 100, and it never
// steps to a strength <= 0 (it repeats its last positive trial instead).
void SearchMachine::scan_down_trial() {
  const std::int32_t j = ++scan_count_;
  const double x = trial_strength_;
  integrate(x);
  state_.low_strength = x;
  const double next = state_.centre_strength - (static_cast<double>(j) * kScanStep);
  if (next > 0.0) trial_strength_ = next;
  if (state_.step_count + j >= kStepBudget) {
    begin_scan_up();
    return;
  }
  ask(Phase::scan_down, x, Ask::below, th_.mu_plus);
}

// Sinf: scan up from the centre until the demand falls to mu - 0.01, at most 100 trials.
void SearchMachine::begin_scan_up() {
  if (th_.mu_minus < 100.0) {
    trial_strength_ = state_.centre_strength;
    scan_count_ = 0;
    scan_up_trial();
  } else {
    begin_refinement();
  }
}

void SearchMachine::scan_up_trial() {
  const std::int32_t j = ++scan_count_;
  const double x = trial_strength_;
  integrate(x);
  state_.high_strength = x;
  trial_strength_ = (static_cast<double>(j) * kScanStep) + state_.centre_strength;
  if (trial_strength_ < 0.0 || j >= kStepBudget) {
    begin_refinement();
    return;
  }
  ask(Phase::scan_up, x, Ask::above, th_.mu_minus);
}

// The refinement starts from the scans' bracket; W is signed, and both ends are formed again from
// the centre in every iteration.
void SearchMachine::begin_refinement() {
  CarriedSearchState& s = state_;
  s.centre_strength = (s.high_strength + s.low_strength) * 0.5;
  half_width_ = (s.high_strength - s.low_strength) * 0.5;
  s.step_count = 0;
  moves_ = 0;
  begin_low_end();
}

// Bsup: the low end must have a demand of at least mu; it is lowered by 5 % while it has not.
void SearchMachine::begin_low_end() {
  state_.low_strength = state_.centre_strength - half_width_;
  integrate(state_.low_strength);
  ask(Phase::low_end, state_.low_strength, Ask::below, th_.mu);
}

// Binf: the high end must have a demand of at most mu; it is raised by 5 % while it has not.
void SearchMachine::begin_high_end() {
  state_.high_strength = state_.centre_strength + half_width_;
  integrate(state_.high_strength);
  ask(Phase::high_end, state_.high_strength, Ask::above, th_.mu);
}

// Bcen: the centre's exact demand decides the move.
void SearchMachine::test_centre() {
  integrate(state_.centre_strength);
  ask(Phase::centre, state_.centre_strength, Ask::exact, 0.0);
}

void SearchMachine::answer(bool yes) {
  integrated_count_ = 0;
  CarriedSearchState& s = state_;
  switch (phase_) {
    case Phase::scan_down:
      if (yes)
        scan_down_trial();
      else
        begin_scan_up();
      return;
    case Phase::scan_up:
      if (yes)
        scan_up_trial();
      else
        begin_refinement();
      return;
    case Phase::low_end:
      if (!yes) {
        begin_high_end();
        return;
      }
      s.low_strength = s.low_strength * kLowerEndFactor;
      ++s.step_count;
      if (s.step_count >= kStepBudget) {  // the lowered end stays un-integrated
        begin_high_end();
        return;
      }
      integrate(s.low_strength);
      ask(Phase::low_end, s.low_strength, Ask::below, th_.mu);
      return;
    case Phase::high_end:
      if (!yes) {
        test_centre();
        return;
      }
      s.high_strength = s.high_strength * kUpperEndFactor;
      ++s.step_count;
      if (s.step_count >= kStepBudget) {
        test_centre();
        return;
      }
      integrate(s.high_strength);
      ask(Phase::high_end, s.high_strength, Ask::above, th_.mu);
      return;
    case Phase::centre:
    case Phase::done:
      assert(false && "the pending question is not a comparison");
      return;
  }
}

void SearchMachine::answer_demand(double Dc) {
  assert(phase_ == Phase::centre);
  integrated_count_ = 0;
  CarriedSearchState& s = state_;
  const double mu = th_.mu;
  out_.centre_demand = Dc;
  // Move the centre halfway towards the end on the far side of the target, both new values formed
  // from the centre just tested.
  bool moved = false;
  if (Dc > mu) {
    half_width_ = std::fabs(s.centre_strength - s.high_strength) * 0.5;
    s.centre_strength = (s.centre_strength + s.high_strength) * 0.5;
    moved = true;
  } else if (Dc < mu) {
    half_width_ = std::fabs(s.centre_strength - s.low_strength) * 0.5;
    s.centre_strength = (s.centre_strength + s.low_strength) * 0.5;
    moved = true;
  }
  if (moved) ++moves_;
  out_.centre_moves = moves_;
  // The abandon check precedes the band test: a 21st move ends the period even inside the band.
  if (moved && moves_ > kMaxCentreMoves) {
    out_.found = false;
    phase_ = Phase::done;
    return;
  }
  // "Not outside" the band, so that a target that is not a number passes.
  if (!(Dc > th_.band_high || Dc < 0.99 * mu)) {
    out_.found = true;
    out_.strength =
        s.centre_strength;  // after a move, the new midpoint rather than the tested centre
    phase_ = Phase::done;
    return;
  }
  begin_low_end();
}

}  // namespace torvek
