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

namespace {
bool speculates(Speculation speculation, const RecordCoefficients& coefficients) {
  return speculation == Speculation::always ||
         (speculation == Speculation::automatic && coefficients.step_count() >= kSpeculationMinSteps);
}
}  // namespace

FastSolver::FastSolver(const PreparedRecord& record, double damping_ratio, Kernel kernel, Speculation speculation)
    : own_engine_(std::make_unique<LaneEngine>(record, kernel)),
      engine_(*own_engine_),
      damping_ratio_(damping_ratio),
      speculative_(speculates(speculation, engine_.coefficients)) {
  stats_.kernel = engine_.kernel.kind;
}

FastSolver::FastSolver(LaneEngine& shared, double damping_ratio, Speculation speculation)
    : engine_(shared), damping_ratio_(damping_ratio), speculative_(speculates(speculation, engine_.coefficients)) {
  stats_.kernel = engine_.kernel.kind;
}

void FastSolver::begin_period(const PeriodOscillator& oscillator) {
  // What the previous period learnt guides this period's guesses (never its answers).
  complete_points(known_, previous_);
  // What was integrated ahead for this very oscillator is knowledge of this period.
  const bool expected = has_next_ && same_oscillator(next_, oscillator);
  known_.clear();
  if (expected) known_.swap(known_next_);
  known_next_.clear();
  period_ = oscillator;
  passes_ = 0;
  // The following period's oscillator, formed as the sweep will form it, so that the last passes of
  // this period can also integrate the first trials of the next.
  const auto period_ms = static_cast<std::int32_t>(std::lround(static_cast<double>(oscillator.period) * 1000.0));
  has_next_ = speculative_ && period_ms + 10 <= 4000 &&
              same_oscillator(period_oscillator(period_ms, damping_ratio_), oscillator);
  if (has_next_) next_ = period_oscillator(period_ms + 10, damping_ratio_);
  anticipate_elastic(period_ms);
}

// The elastic trajectories of this period and of the next few are recorded in one pass when this
// period has none yet, so that their cost is shared by several periods instead of delaying each.
void FastSolver::anticipate_elastic(std::int32_t period_ms) {
  ElasticPrefixes& prefixes = engine_.batcher.prefixes();
  if (prefixes.find(period_.omega_squared, period_.damping_coefficient) != nullptr) return;
  double stiffness[kMaxLanes], damping[kMaxLanes];
  std::size_t n = 0;
  stiffness[n] = period_.omega_squared;
  damping[n++] = period_.damping_coefficient;
  // Only when this period is the sweep's own, whose successors are known.
  const bool on_grid = same_oscillator(period_oscillator(period_ms, damping_ratio_), period_);
  for (std::int32_t ms = period_ms + 10; on_grid && ms <= 4000 && n < static_cast<std::size_t>(engine_.kernel.width); ms += 10) {
    const PeriodOscillator next = period_oscillator(ms, damping_ratio_);
    stiffness[n] = next.omega_squared;
    damping[n++] = next.damping_coefficient;
  }
  prefixes.ensure({stiffness, n}, {damping, n});
}

// Speculation pays while the search asks few, hard questions. A search that goes on scanning or
// widening asks many easy ones: comparisons that a lane of its own settles long before the end of
// the record, which a batch mixed with full integrations cannot do. Such a period, like every
// period of a short record, goes on question by question.
bool FastSolver::step(const SearchThresholds& thresholds, CarriedSearchState& state, SearchOutcome& outcome,
                      std::size_t lanes, std::vector<LaneRequest>& requests) {
  CarriedSearchState attempt = state;
  replay_.start(known_, false);
  outcome = run_strength_search(thresholds, attempt, replay_);
  if (!replay_.stuck()) {
    // Once more, counting the repeated trials: counting costs a look-up per trial, which only the
    // replay that finishes the period needs to pay.
    attempt = state;
    replay_.start(known_, true);
    outcome = run_strength_search(thresholds, attempt, replay_);
    state = attempt;
    stats_.reused += replay_.repeated();
    return true;
  }
  if (speculative_ && passes_ < kMaxSpeculativePasses && lanes > 1) {
    speculate(thresholds, state, replay_.queries(), lanes, requests);
  } else {
    request(replay_.stuck_question(), false, requests);
  }
  ++passes_;
  return false;
}

SearchOutcome FastSolver::solve(const PeriodOscillator& oscillator, const SearchThresholds& thresholds,
                                CarriedSearchState& state) {
  begin_period(oscillator);
  SearchOutcome outcome;
  while (speculative_ && passes_ < kMaxSpeculativePasses) {
    batch_.clear();
    if (step(thresholds, state, outcome, static_cast<std::size_t>(engine_.kernel.width), batch_)) return outcome;
    engine_.batcher.run(batch_.data(), batch_.size());
  }
  return solve_question_by_question(thresholds, state);
}

// One job alone needs no replays to go on question by question: each unknown question is
// integrated on the spot, in a lane of its own that stops as soon as its answer is settled.
SearchOutcome FastSolver::solve_question_by_question(const SearchThresholds& thresholds, CarriedSearchState& state) {
  replay_.start_integrating(known_, *this);
  const SearchOutcome outcome = run_strength_search(thresholds, state, replay_);
  stats_.reused += replay_.repeated();
  return outcome;
}

void FastSolver::integrate_now(const Query& q) {
  const LaneRequest r{q.strength, exit_ratio_for(q), period_.omega_squared, period_.damping_coefficient, &known_,
                      &stats_};
  engine_.batcher.run(&r, 1);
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
void FastSolver::request(const StuckQuestion& u, bool next_period, std::vector<LaneRequest>& requests) {
  const Query& q = u.query;
  const double exit = exit_ratio_for(q);
  KnowledgeTable* into = next_period ? &known_next_ : &known_;
  for (LaneRequest& r : requests) {
    if (strength_bits(r.strength) != strength_bits(q.strength) || r.into != into) continue;
    if (std::isnan(exit) || exit > r.exit_ratio) r.exit_ratio = exit;
    return;
  }
  const PeriodOscillator& osc = next_period ? next_ : period_;
  requests.push_back(LaneRequest{q.strength, exit, osc.omega_squared, osc.damping_coefficient, into, &stats_});
}

// Collects up to `lanes` strengths to integrate: the question the search is stuck on, then the
// questions it would ask next under the most likely answers (best first).
void FastSolver::speculate(const SearchThresholds& thresholds, const CarriedSearchState& state,
                           std::size_t replay_queries, std::size_t lanes, std::vector<LaneRequest>& requests) {
  const std::size_t first = requests.size();
  const auto batch_size = [&] { return requests.size() - first; };
  const LaneKernel& kernel = engine_.kernel;
  const auto more_likely = [this](std::int32_t a, std::int32_t b) {
    return nodes_[static_cast<std::size_t>(a)].likelihood < nodes_[static_cast<std::size_t>(b)].likelihood;
  };
  nodes_.clear();
  heap_.clear();
  nodes_.push_back(PathNode{1.0, -1, 0, false});
  heap_.push_back(0);
  bool have_current_points = false;  // this period's points guide guesses about the next period
  // Lanes are added while their line of assumptions is likely enough; once that is no longer so, a
  // batch of its own is still topped up to the width of the kernel it needs, since those lanes come
  // free (a batch shared with other jobs is not: their lanes fill it).
  const bool own_pass = lanes >= static_cast<std::size_t>(kernel.width);
  std::size_t width = std::min(lanes, static_cast<std::size_t>(kernel.width));
  bool topping_up = false;
  // A replay costs some tens of nanoseconds a question; a kernel pass about as much a step. Replays
  // beyond what one pass costs would spend more on guessing than the guesses can save.
  const std::size_t affordable =
      1 + static_cast<std::size_t>(engine_.coefficients.step_count()) / (2 * replay_queries + 1);
  const int max_replays = static_cast<int>(std::min<std::size_t>(8 * width, affordable));

  for (int replay = 0; replay < max_replays && !heap_.empty() && batch_size() < width; ++replay) {
    if (!topping_up && batch_size() > 0 && nodes_[static_cast<std::size_t>(heap_.front())].likelihood < kMinLikelihood) {
      if (!own_pass) break;
      topping_up = true;
      width = static_cast<std::size_t>(kernel.widths[kernel.pick(static_cast<int>(batch_size()))]);
      if (batch_size() >= width) break;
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
    request(u, next_period, requests);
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
