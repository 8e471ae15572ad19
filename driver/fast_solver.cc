#include "driver/fast_solver.hpp"

#include <algorithm>
#include <cmath>

namespace torvek {
namespace {

// Records shorter than this many steps are integrated one question at a time, without speculation.
constexpr std::int32_t kSpeculationMinSteps = 1000;
// Kernel passes a period may spend speculating before it goes on question by question.
constexpr int kMaxSpeculativePasses = 8;
// Speculation stops at lines of assumptions less likely than this.
constexpr double kMinLikelihood = 0.3;

bool same_oscillator(const PeriodOscillator& a, const PeriodOscillator& b) {
  return strength_bits(a.omega_squared) == strength_bits(b.omega_squared) &&
         strength_bits(a.damping_coefficient) == strength_bits(b.damping_coefficient);
}

}  // namespace

FastSolver::FastSolver(const PreparedRecord& record, double damping_ratio, Kernel kernel, Speculation speculation)
    : damping_ratio_(damping_ratio),
      kernel_(select_lane_kernel(kernel)),
      coefficients_(record.time(), record.accel(), record.rec_npts),
      speculative_(speculation == Speculation::always ||
                   (speculation == Speculation::automatic && coefficients_.step_count() >= kSpeculationMinSteps)),
      batcher_(kernel_, coefficients_, stats_) {
  stats_.kernel = kernel_.kind;
}

SearchOutcome FastSolver::solve(const PeriodOscillator& oscillator, const SearchThresholds& thresholds,
                                CarriedSearchState& state) {
  // What the previous period learnt guides this period's guesses (never its answers).
  complete_points(known_, previous_);
  // What was integrated ahead for this very oscillator is knowledge of this period.
  const bool expected = has_next_ && same_oscillator(next_, oscillator);
  known_.clear();
  if (expected) known_.swap(known_next_);
  known_next_.clear();
  period_ = oscillator;
  // The following period's oscillator, formed as the sweep will form it, so that the last passes of
  // this period can also integrate the first trials of the next.
  const auto period_ms = static_cast<std::int32_t>(std::lround(static_cast<double>(oscillator.period) * 1000.0));
  has_next_ = speculative_ && period_ms + 10 <= 4000 &&
              same_oscillator(period_oscillator(period_ms, damping_ratio_), oscillator);
  if (has_next_) next_ = period_oscillator(period_ms + 10, damping_ratio_);

  // Speculation pays while the search asks few, hard questions. A search that goes on scanning or
  // widening asks many easy ones: comparisons that a lane of its own settles long before the end of
  // the record, which a batch mixed with full integrations cannot do. Such a period, like every
  // period of a short record, is finished question by question.
  for (int pass = 0; speculative_ && pass < kMaxSpeculativePasses; ++pass) {
    CarriedSearchState attempt = state;
    replay_.start(known_, true);
    const SearchOutcome outcome = run_strength_search(thresholds, attempt, replay_);
    if (!replay_.stuck()) {
      state = attempt;
      stats_.reused += replay_.repeated();
      return outcome;
    }
    batch_.clear();
    speculate(thresholds, state, replay_.queries());
    batcher_.run(batch_.data(), batch_.size());
  }
  replay_.start_integrating(known_, *this);
  const SearchOutcome outcome = run_strength_search(thresholds, state, replay_);
  stats_.reused += replay_.repeated();
  return outcome;
}

void FastSolver::integrate_now(const Query& q) {
  const LaneRequest r{q.strength, exit_ratio_for(q), period_.omega_squared, period_.damping_coefficient, &known_};
  batcher_.run(&r, 1);
}

// The answers assumed along a line, first to last, into assumptions_.
void FastSolver::assumptions_of(std::int32_t node) {
  assumptions_.resize(static_cast<std::size_t>(nodes_[static_cast<std::size_t>(node)].depth));
  for (std::int32_t n = node; nodes_[static_cast<std::size_t>(n)].parent >= 0; n = nodes_[static_cast<std::size_t>(n)].parent) {
    const PathNode& p = nodes_[static_cast<std::size_t>(n)];
    assumptions_[static_cast<std::size_t>(p.depth - 1)] = p.answer ? 1 : 0;
  }
}

// Adds the question's strength to the batch, or widens the exit of the lane already asked for it.
void FastSolver::request(const StuckQuestion& u, bool next_period) {
  const Query& q = u.query;
  const double exit = exit_ratio_for(q);
  KnowledgeTable* into = next_period ? &known_next_ : &known_;
  for (LaneRequest& r : batch_) {
    if (strength_bits(r.strength) != strength_bits(q.strength) || r.into != into) continue;
    if (std::isnan(exit) || exit > r.exit_ratio) r.exit_ratio = exit;
    return;
  }
  const PeriodOscillator& osc = next_period ? next_ : period_;
  batch_.push_back(LaneRequest{q.strength, exit, osc.omega_squared, osc.damping_coefficient, into});
}

// Collects up to one kernel's width of strengths to integrate: the question the search is stuck
// on, then the questions it would ask next under the most likely answers (best first).
void FastSolver::speculate(const SearchThresholds& thresholds, const CarriedSearchState& state,
                           std::size_t replay_queries) {
  const auto more_likely = [this](std::int32_t a, std::int32_t b) {
    return nodes_[static_cast<std::size_t>(a)].likelihood < nodes_[static_cast<std::size_t>(b)].likelihood;
  };
  nodes_.clear();
  heap_.clear();
  nodes_.push_back(PathNode{1.0, -1, 0, false});
  heap_.push_back(0);
  bool have_current_points = false;  // this period's points guide guesses about the next period
  // Lanes are added while their line of assumptions is likely enough; once that is no longer so,
  // the batch is still topped up to the width of the kernel it needs, since those lanes come free.
  std::size_t width = static_cast<std::size_t>(kernel_.width);
  bool topping_up = false;
  // A replay costs some tens of nanoseconds a question; a kernel pass about as much a step. Replays
  // beyond what one pass costs would spend more on guessing than the guesses can save.
  const std::size_t affordable = 1 + static_cast<std::size_t>(coefficients_.step_count()) / (2 * replay_queries + 1);
  const int max_replays = static_cast<int>(std::min<std::size_t>(8 * static_cast<std::size_t>(kernel_.width), affordable));

  for (int replay = 0; replay < max_replays && !heap_.empty() && batch_.size() < width; ++replay) {
    if (!topping_up && !batch_.empty() && nodes_[static_cast<std::size_t>(heap_.front())].likelihood < kMinLikelihood) {
      topping_up = true;
      width = static_cast<std::size_t>(kernel_.widths[kernel_.pick(static_cast<int>(batch_.size()))]);
      if (batch_.size() >= width) break;
    }
    std::pop_heap(heap_.begin(), heap_.end(), more_likely);
    const std::int32_t node = heap_.back();
    heap_.pop_back();
    assumptions_of(node);
    const std::size_t depth = assumptions_.size();

    CarriedSearchState attempt = state;
    replay_.start_exploration(known_, assumptions_.data(), depth, 0, thresholds.mu);
    run_strength_search(thresholds, attempt, replay_);
    const SearchReplay* stopped = &replay_;
    bool next_period = false;
    if (!replay_.stuck()) {
      // This line of assumptions ends the period; follow it into the next one, which starts from
      // the state this period would leave.
      if (!has_next_) continue;
      next_replay_.start_exploration(known_next_, assumptions_.data(), depth, replay_.assumptions_used(),
                                     thresholds.mu);
      run_strength_search(thresholds, attempt, next_replay_);
      if (!next_replay_.stuck()) continue;
      stopped = &next_replay_;
      next_period = true;
    }
    const StuckQuestion& u = stopped->stuck_question();
    request(u, next_period);
    if (width == 1) break;  // nothing to speculate into
    double p = u.hint;
    if (p < 0.0) {
      if (next_period && !have_current_points) {
        complete_points(known_, current_points_);
        have_current_points = true;
      }
      p = next_period ? likely_yes(known_next_, current_points_, u.query, thresholds.mu, scratch_)
                      : likely_yes(known_, previous_, u.query, thresholds.mu, scratch_);
    }
    const PathNode parent = nodes_[static_cast<std::size_t>(node)];
    for (const bool answer : {true, false}) {
      nodes_.push_back(PathNode{parent.likelihood * (answer ? p : 1.0 - p), node, parent.depth + 1, answer});
      heap_.push_back(static_cast<std::int32_t>(nodes_.size() - 1));
      std::push_heap(heap_.begin(), heap_.end(), more_likely);
    }
  }
}

}  // namespace torvek
