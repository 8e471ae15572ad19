#include "driver/fast/fast_solver.hpp"

#include <algorithm>
#include <utility>

namespace torvek {
namespace {

// Records shorter than this many steps are not speculated on: a pass over them costs little more
// than the exploration that would fill it, so guessing pays only from about 200 steps on (short
// records fork their search instead, kForkLanes below).
constexpr std::int32_t kSpeculationMinSteps = 200;
// Forks the lookahead may explore per lane of the pass.
constexpr std::size_t kForksPerLane = 8;
// The exploration's budget: forks per step of the record, per (20 + strengths the period knows).
constexpr double kForkStepsPerKnown = 2.0;
// Kernel passes a period may spend speculating before it goes on question by question.
constexpr int kMaxSpeculativePasses = 8;
// Speculation stops at lines of assumptions less likely than this.
constexpr double kMinLikelihood = 0.3;
// A short record's pass carries the search's question and its forks' up to this many lanes, from at
// most kForkNodes questions of the tree of forks.
constexpr std::size_t kForkLanes = 3;
constexpr std::size_t kForkNodes = 32;

bool same_oscillator(const PeriodOscillator& a, const PeriodOscillator& b) {
  return strength_bits(a.omega_squared) == strength_bits(b.omega_squared) &&
         strength_bits(a.damping_coefficient) == strength_bits(b.damping_coefficient);
}

}  // namespace

// Lanes a pass carries for little more than the cost of one, as the kernel's registry entry
// measured them.
std::size_t free_lanes(const LaneKernel& kernel) { return kernel.free_lanes; }

namespace {
bool speculates(Speculation speculation, const RecordCoefficients& coefficients) {
  return speculation == Speculation::always || (speculation == Speculation::automatic &&
                                                coefficients.step_count() >= kSpeculationMinSteps);
}
bool forks(Speculation speculation, const RecordCoefficients& coefficients) {
  return speculation == Speculation::forks || (speculation == Speculation::automatic &&
                                               coefficients.step_count() < kSpeculationMinSteps);
}
}  // namespace

FastSolver::FastSolver(const PreparedRecord& record, std::string_view kernel,
                       Speculation speculation)
    : own_engine_(std::make_unique<LaneEngine>(record, kernel)),
      engine_(*own_engine_),
      speculative_(speculates(speculation, engine_.coefficients)),
      forking_(forks(speculation, engine_.coefficients)) {
  stats_.kernel = engine_.kernel.name;
}

FastSolver::FastSolver(LaneEngine& shared, Speculation speculation)
    : engine_(shared),
      speculative_(speculates(speculation, engine_.coefficients)),
      forking_(forks(speculation, engine_.coefficients)) {
  stats_.kernel = engine_.kernel.name;
}

void FastSolver::begin_period(const SweepPeriod& period) {
  const PeriodOscillator& oscillator = period.oscillator();
  // What the previous period learnt guides this period's guesses (never its answers); only a
  // solver that speculates guesses.
  if (speculative_) {
    std::swap(before_previous_, previous_);
    previous_.take(known_);
  }
  // What was integrated ahead for this very oscillator is knowledge of this period, and what was
  // integrated for the periods after it stays theirs (they are the sweep's next periods, one place
  // nearer now).
  const bool expected = ahead_count_ > 0 && same_oscillator(ahead_[0], oscillator);
  known_.clear();
  const std::size_t kept = expected ? ahead_count_ - 1 : 0;
  if (expected) {
    known_.swap(known_ahead_[0]);
    for (std::size_t d = 0; d < kept; ++d) known_ahead_[d].swap(known_ahead_[d + 1]);
  }
  for (std::size_t d = kept; d < SearchLookahead::kMaxPeriodsAhead; ++d) known_ahead_[d].clear();
  period_ = oscillator;
  passes_ = 0;
  searching_ = false;
  last_stuck_ = Query{};
  seen_.clear();
  // The sweep's next oscillators, so that the last passes of this period can also integrate the
  // first trials of the next ones.
  const std::span<const PeriodOscillator> following = period.following();
  ahead_count_ = 0;
  while (speculative_ && ahead_count_ < following.size() &&
         ahead_count_ < SearchLookahead::kMaxPeriodsAhead) {
    ahead_[ahead_count_] = following[ahead_count_];
    ++ahead_count_;
  }
  anticipate_elastic(following);
}

// The elastic trajectories of this period and of the next few are recorded in one pass when this
// period or one ahead (into which the lookahead may speculate) has none yet, so that their cost is
// shared by several periods instead of delaying each (one missing at a time would cost a pass
// each).
void FastSolver::anticipate_elastic(std::span<const PeriodOscillator> following) {
  ElasticPrefixes& prefixes = engine_.batcher.prefixes();
  bool missing = prefixes.find(period_.omega_squared, period_.damping_coefficient) == nullptr;
  for (std::size_t d = 0; d < ahead_count_; ++d)
    missing =
        missing || prefixes.find(ahead_[d].omega_squared, ahead_[d].damping_coefficient) == nullptr;
  if (!missing) return;
  double stiffness[kMaxLanes], damping[kMaxLanes];
  std::size_t n = 0;
  stiffness[n] = period_.omega_squared;
  damping[n++] = period_.damping_coefficient;
  for (std::size_t i = 0;
       i < following.size() && n < static_cast<std::size_t>(engine_.kernel.width); ++i) {
    stiffness[n] = following[i].omega_squared;
    damping[n++] = following[i].damping_coefficient;
  }
  // Those already recorded are not recorded again.
  prefixes.ensure({stiffness, n}, {damping, n});
}

// Speculation pays while the search asks few, hard questions. A search that goes on scanning or
// widening asks many easy ones: comparisons that a lane of its own settles long before the end of
// the record, which a batch mixed with full integrations cannot do. Such a period, like every
// period of a short record, goes on question by question, except at a centre question: its lane
// runs to the end of the record anyway, so the guesses beside it cost little (a bisection that
// chases a jump of the curve can take twenty of them).
bool FastSolver::step(const SearchThresholds& thresholds, CarriedSearchState& state,
                      SearchOutcome& outcome, std::size_t lanes,
                      std::vector<LaneRequest>& requests) {
  if (!searching_) {
    search_.start(thresholds, state);
    count_repeats(search_);
    searching_ = true;
  }
  if (answer_from(search_, known_, [this](const SearchMachine& m) { count_repeats(m); })) {
    outcome = search_.outcome();
    state = search_.state();
    searching_ = false;
    return true;
  }
  const Query& q = search_.question();
  ElasticPrefixes& prefixes = engine_.batcher.prefixes();
  const LookaheadPeriod here{&known_, period_.omega_squared, period_.damping_coefficient,
                             prefixes.find(period_.omega_squared, period_.damping_coefficient)};
  // A lane that stopped early and still left this question open (its partial ratio settled less
  // than the question needs) runs to the end the next time.
  const bool again = strength_bits(q.strength) == strength_bits(last_stuck_.strength) &&
                     q.ask == last_stuck_.ask &&
                     strength_bits(q.threshold) == strength_bits(last_stuck_.threshold);
  last_stuck_ = q;
  if (again)
    add_lane_request(requests, requests.size(), Query{q.strength, Ask::exact, 0.0}, here, stats_);
  if (speculative_ && (passes_ < kMaxSpeculativePasses || q.ask == Ask::exact) && lanes > 1) {
    LookaheadPeriod ahead[SearchLookahead::kMaxPeriodsAhead];
    for (std::size_t d = 0; d < ahead_count_; ++d) {
      ahead[d] =
          LookaheadPeriod{&known_ahead_[d], ahead_[d].omega_squared, ahead_[d].damping_coefficient,
                          prefixes.find(ahead_[d].omega_squared, ahead_[d].damping_coefficient)};
    }
    const std::size_t width = std::min(lanes, static_cast<std::size_t>(engine_.kernel.width));
    const LookaheadLimits limits{
        lanes, lanes >= static_cast<std::size_t>(engine_.kernel.width),
        std::min(width, free_lanes(engine_.kernel)), kMinLikelihood,
        static_cast<int>(std::min(kForksPerLane * width, affordable_forks()))};
    lookahead_.explore(search_, thresholds, here, {ahead, ahead_count_}, previous_,
                       before_previous_, engine_.kernel, limits, stats_, requests);
  } else if (forking_ && lanes > 1) {
    forks_.explore(search_, here, std::min(lanes, kForkLanes), kForkNodes, stats_, requests);
  } else {
    add_lane_request(requests, requests.size(), q, here, stats_);
  }
  ++passes_;
  return false;
}

SearchOutcome FastSolver::solve(const SweepPeriod& period, const SearchThresholds& thresholds,
                                CarriedSearchState& state) {
  begin_period(period);
  SearchOutcome outcome;
  // One job alone: each pass is its own, so lanes are only limited by the kernel; without
  // speculation each question gets a lane of its own that stops as soon as its answer is settled.
  const auto lanes = static_cast<std::size_t>(engine_.kernel.width);
  for (;;) {
    batch_.clear();
    if (step(thresholds, state, outcome, lanes, batch_)) return outcome;
    engine_.batcher.run(batch_.data(), batch_.size());
  }
}

// A fork costs about what a few steps of a pass do, plus a little for every strength the period
// knows (the guesses read them all); exploring is worth at most a fraction of the pass it fills.
std::size_t FastSolver::affordable_forks() const {
  return 1 + static_cast<std::size_t>(kForkStepsPerKnown *
                                      static_cast<double>(engine_.coefficients.step_count()) /
                                      (20.0 + static_cast<double>(known_.entries().size())));
}

void FastSolver::count_repeats(const SearchMachine& search) {
  for (int i = 0; i < search.integrated_count(); ++i) {
    if (!seen_.insert(strength_bits(search.integrated(i)))) ++stats_.reused;
  }
}

}  // namespace torvek
