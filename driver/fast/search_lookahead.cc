#include "driver/fast/search_lookahead.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvek {
namespace {

// Answer codes of a branch: bit 0 is yes (for a centre demand: above mu), bit 1 inside the band.
constexpr std::uint8_t kYes = 1, kInside = 2;

bool nearly_equal(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(a); }

// The centre demand a line assumes: above or below mu, and inside or outside the 1 % band, so that
// a line can both go on bisecting and end the period.
double assumed_demand(std::uint8_t answer, double mu) {
  const bool above = (answer & kYes) != 0, inside = (answer & kInside) != 0;
  if (above) return inside ? mu * 1.005 : std::numeric_limits<double>::infinity();
  return inside ? mu * 0.995 : 0.0;
}

}  // namespace

bool add_lane_request(std::vector<LaneRequest>& requests, std::size_t first, const Query& q,
                      const LookaheadPeriod& period, EngineStats& stats) {
  const double exit = exit_ratio_for(q);
  for (std::size_t i = first; i < requests.size(); ++i) {
    LaneRequest& r = requests[i];
    if (strength_bits(r.strength) != strength_bits(q.strength) || r.into != period.known) continue;
    if (std::isnan(exit) || exit > r.exit_ratio) r.exit_ratio = exit;
    return false;
  }
  requests.push_back(
      LaneRequest{q.strength, exit, period.stiffness, period.damping, period.known, &stats});
  // dy as the integrator forms it.
  return period.elastic == nullptr || !period.elastic->never_yields(q.strength / period.stiffness);
}

void SearchLookahead::explore(const SearchMachine& stuck, const SearchThresholds& thresholds,
                              const LookaheadPeriod& period, std::span<const LookaheadPeriod> ahead,
                              const DemandCurve& previous, const DemandCurve& before_previous,
                              const LaneKernel& kernel, const LookaheadLimits& limits,
                              EngineStats& stats, std::vector<LaneRequest>& requests) {
  thresholds_ = &thresholds;
  periods_[0] = period;
  period_count_ = 1 + std::min(ahead.size(), kMaxPeriodsAhead);
  for (std::size_t d = 1; d < period_count_; ++d) periods_[d] = ahead[d - 1];
  previous_ = &previous;
  before_previous_ = &before_previous;
  stats_ = &stats;
  requests_ = &requests;
  first_request_ = requests.size();
  lanes_used_ = 0;
  std::fill(std::begin(have_curve_), std::end(have_curve_), false);
  const auto log_of = [](double t) { return t > 0.0 ? std::log(t) : 0.0; };
  log_mu_ = log_of(thresholds.mu);
  log_mu_plus_ = log_of(thresholds.mu_plus);
  log_mu_minus_ = log_of(thresholds.mu_minus);
  lines_.clear();
  heap_.clear();
  const auto lanes_used = [&] { return lanes_used_; };

  std::size_t width = std::min(limits.lanes, static_cast<std::size_t>(kernel.width));
  if (width <= 1) {
    add_lane_request(requests, first_request_, stuck.question(), periods_[0], stats);
    return;
  }
  lines_.push_back(Line{stuck, -1, 0, 0});
  grow(1.0, limits.max_forks > 0, width);

  const auto less_likely = [](const Branch& a, const Branch& b) {
    return a.likelihood < b.likelihood;
  };
  // Lanes are added while their line is likely enough; once that is no longer so, a pass of this
  // job's own is still filled up to the width of the kernel it needs, and at least to the lanes
  // that cost nothing more than one, since those lanes come free (in a pass shared with other jobs
  // their lanes fill it).
  bool filling = false;
  for (int fork = 0; fork < limits.max_forks && !heap_.empty() && lanes_used() < width; ++fork) {
    if (!filling && heap_.front().likelihood < limits.min_likelihood) {
      if (!limits.own_pass) break;
      filling = true;
      width = static_cast<std::size_t>(
          kernel.widths[kernel.pick(static_cast<int>(std::max(lanes_used(), limits.free_lanes)))]);
      if (lanes_used() >= width) break;
    }
    std::pop_heap(heap_.begin(), heap_.end(), less_likely);
    const Branch b = heap_.back();
    heap_.pop_back();

    // The fork is made in place, as a new line that is dropped again if it asks nothing unknown.
    lines_.push_back(lines_[static_cast<std::size_t>(b.line)]);
    Line& line = lines_.back();
    line.parent = b.line;
    line.assumed = b.answer;
    SearchMachine& m = line.search;
    if (m.question().ask == Ask::exact) {
      m.answer_demand(assumed_demand(b.answer, thresholds.mu));
    } else {
      m.answer((b.answer & kYes) != 0);
    }
    // A line that ends its period follows into the next, which starts from the state it leaves.
    bool asks = true;
    while (asks && answer_from(m, *periods_[line.depth].known)) {
      if (line.depth + 1u >= period_count_) {
        asks = false;
        break;
      }
      const CarriedSearchState left = m.state();
      m.start(thresholds, left);
      ++line.depth;
    }
    if (!asks) {
      lines_.pop_back();
      continue;
    }
    grow(b.likelihood, fork + 1 < limits.max_forks, width);
  }
}

// The newest line is stuck at an unknown question: a lane for it, and its answers as branches,
// unless the exploration ends with this lane (`more_forks` false, or the pass of `width` lanes is
// full), where no branch would be followed and guessing their likelihoods would be wasted.
void SearchLookahead::grow(double likelihood, bool more_forks, std::size_t width) {
  const Line& line = lines_.back();
  if (add_lane_request(*requests_, first_request_, line.search.question(), periods_[line.depth],
                       *stats_)) {
    ++lanes_used_;
  }
  if (!more_forks || lanes_used_ >= width) return;
  weigh(static_cast<std::int32_t>(lines_.size() - 1), likelihood);
}

void SearchLookahead::push(const Branch& b) {
  heap_.push_back(b);
  std::push_heap(heap_.begin(), heap_.end(),
                 [](const Branch& x, const Branch& y) { return x.likelihood < y.likelihood; });
}

// A line's answers as branches, each as likely as the line times the answer's guessed likelihood.
void SearchLookahead::weigh(std::int32_t self, double likelihood) {
  const Line& line = lines_[static_cast<std::size_t>(self)];
  const Query q = line.search.question();
  LazyLogs logs;
  const double p_yes = guess(q, line.parent, line.assumed, line.depth, logs);
  if (q.ask == Ask::exact) {
    const double p_inside =
        guess(Query{q.strength, Ask::in_band, 0.0}, line.parent, line.assumed, line.depth, logs);
    push(Branch{likelihood * (p_yes * p_inside), self, kYes | kInside});
    push(Branch{likelihood * (p_yes * (1.0 - p_inside)), self, kYes});
    push(Branch{likelihood * ((1.0 - p_yes) * p_inside), self, kInside});
    push(Branch{likelihood * ((1.0 - p_yes) * (1.0 - p_inside)), self, 0});
  } else {
    push(Branch{likelihood * p_yes, self, kYes});
    push(Branch{likelihood * (1.0 - p_yes), self, 0});
  }
}

// A bracket end re-derived a few units in the last place from a strength this line already
// assumed an answer for answers as that strength would (an assumed centre demand stands for "far
// above" or "far below" the target). Otherwise the guess comes from what is known.
double SearchLookahead::guess(const Query& q, std::int32_t parent, std::uint8_t assumed,
                              std::uint8_t depth, LazyLogs& logs) {
  for (std::int32_t l = parent; l >= 0; assumed = lines_[static_cast<std::size_t>(l)].assumed,
                    l = lines_[static_cast<std::size_t>(l)].parent) {
    const Line& line = lines_[static_cast<std::size_t>(l)];
    if (line.depth != depth) break;  // another period's oscillator
    const Query& earlier = line.search.question();
    if (!nearly_equal(earlier.strength, q.strength)) continue;
    const bool yes_then = (assumed & kYes) != 0;
    bool yes;
    if (earlier.ask == Ask::exact) {
      if (q.ask == Ask::in_band)
        yes = (assumed & kInside) != 0;
      else if (q.ask == Ask::below)
        yes = !yes_then;
      else
        yes = yes_then;  // above, or the centre's demand above mu
    } else if (earlier.ask == q.ask &&
               strength_bits(earlier.threshold) == strength_bits(q.threshold)) {
      yes = yes_then;
    } else {
      continue;
    }
    return yes ? 0.98 : 0.02;
  }
  // A period that knows too little of its own borrows from the nearest period before it that knows
  // two points (a period two ahead often knows none yet, the stuck one always some), and reads the
  // trend from the period before that one.
  const DemandCurve* fallback = previous_;
  const DemandCurve* before_fallback = before_previous_;
  for (std::uint8_t d = depth; d > 0; --d) {
    const DemandCurve& nearer = curve(static_cast<std::uint8_t>(d - 1));
    if (nearer.exact_points() >= 2) {
      fallback = &nearer;
      before_fallback = d >= 2 ? &curve(static_cast<std::uint8_t>(d - 2)) : previous_;
      break;
    }
  }
  if (!logs.formed) {
    logs.strength = q.strength > 0.0 ? std::log(q.strength) : 0.0;
    logs.formed = true;
  }
  const double mu = thresholds_->mu;
  return likely_yes(curve(depth), *fallback, q, mu,
                    QuestionLogs{logs.strength, threshold_log(guessed_threshold(q, mu))},
                    before_fallback);
}

const DemandCurve& SearchLookahead::curve(std::uint8_t depth) {
  if (!have_curve_[depth]) {
    curves_[depth].take(*periods_[depth].known);
    have_curve_[depth] = true;
  }
  return curves_[depth];
}

// The search compares only with mu and mu +- 0.01, whose logarithms the exploration forms once.
double SearchLookahead::threshold_log(double t) const {
  const std::uint64_t bits = strength_bits(t);
  if (bits == strength_bits(thresholds_->mu)) return log_mu_;
  if (bits == strength_bits(thresholds_->mu_plus)) return log_mu_plus_;
  if (bits == strength_bits(thresholds_->mu_minus)) return log_mu_minus_;
  return t > 0.0 ? std::log(t) : 0.0;
}

}  // namespace torvek
