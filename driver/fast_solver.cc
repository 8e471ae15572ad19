#include "driver/fast_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_set>

#include "driver/reference_evaluator.hpp"

namespace torvek {
namespace {

using Ask = FastSolver::Ask;
using Query = FastSolver::Query;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Exit ratio of a lane whose exact demand is wanted: no ratio compares at least equal to NaN.
constexpr double kRunToEnd = std::numeric_limits<double>::quiet_NaN();
// Records shorter than this many steps are integrated one question at a time, without speculation.
constexpr std::int32_t kSpeculationMinSteps = 1000;
// Kernel passes a period may spend speculating before it goes on question by question.
constexpr int kMaxSpeculativePasses = 8;
// Speculation stops at lines of assumptions less likely than this.
constexpr double kMinLikelihood = 0.3;
// Exit ratio of a padding lane.
constexpr double kIdleLane = -std::numeric_limits<double>::infinity();

std::uint64_t key(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

enum class Answer { no, yes, unknown };

// What the knowledge of one strength settles about a question.
Answer settle(const DemandKnowledge& k, Ask ask, double threshold) {
  if (k.complete) {
    switch (ask) {
      case Ask::below: return k.demand < threshold ? Answer::yes : Answer::no;
      case Ask::above: return k.demand > threshold ? Answer::yes : Answer::no;
      case Ask::exact:
      case Ask::in_band: return Answer::yes;
    }
  }
  // A positive partial ratio L bounds the final demand from below (D >= L): the peak only grows and
  // division by a positive yield displacement is monotone.
  const double L = k.ratio_bound;
  if (ask == Ask::below && L > 0.0 && L >= threshold) return Answer::no;
  if (ask == Ask::above && L > 0.0 && L > threshold) return Answer::yes;
  return Answer::unknown;
}

// Thrown out of the search when it asks something that is not known yet. `hint` is the likelihood of
// yes implied by what this line of assumptions already assumed about a nearly equal strength, or
// negative when there is none.
struct Unanswered {
  Query query;
  double hint = -1.0;
  bool next_period = false;  // asked by the search of the following period
};

bool nearly_equal(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(a); }

// Answers the search from what is known and stops it at the first question that is not, unless an
// exploration supplies an assumed outcome for it.
class KnowledgeEvaluator final : public TrialEvaluator {
 public:
  // With `integrate_now`, an unknown question is answered by integrating its strength on the spot
  // instead of stopping the search.
  using Integrator = std::function<void(const Query&)>;
  KnowledgeEvaluator(const std::unordered_map<std::uint64_t, DemandKnowledge>& known,
                     const std::vector<bool>* assumptions, Integrator integrate_now = {})
      : known_(known), assumptions_(assumptions), integrate_now_(std::move(integrate_now)) {}
  // An exploration that goes on into the following period, with the assumptions left over.
  KnowledgeEvaluator(const std::unordered_map<std::uint64_t, DemandKnowledge>& known,
                     const std::vector<bool>* assumptions, std::size_t assumptions_used)
      : known_(known), assumptions_(assumptions), used_(assumptions_used), next_period_(true) {}

  void integrate(double strength) override {
    if (!seen_.insert(key(strength)).second) ++repeated_;
  }
  double demand(double x) override {
    ++queries_;
    auto it = known_.find(key(x));
    if (integrate_now_ && (it == known_.end() || !it->second.complete)) {
      integrate_now_({x, Ask::exact, 0.0});
      it = known_.find(key(x));
    }
    if (it != known_.end() && it->second.complete) return it->second.demand;
    // An assumed centre demand: above or below mu, and inside or outside the 1 % band, so that an
    // exploration can both move on and end the period.
    const bool above = assume({x, Ask::exact, 0.0});
    const bool inside = assume({x, Ask::in_band, 0.0});
    if (above) return inside ? mu_ * 1.005 : kInf;
    return inside ? mu_ * 0.995 : 0.0;
  }
  bool demand_below(double x, double t) override { return ask({x, Ask::below, t}); }
  bool demand_above(double x, double t) override { return ask({x, Ask::above, t}); }

  std::uint64_t repeated() const { return repeated_; }
  std::size_t queries() const { return queries_; }
  std::size_t assumptions_used() const { return used_; }
  void set_target(double mu) { mu_ = mu; }  // for assumed centre demands inside the band

 private:
  Answer lookup(const Query& q) const {
    const auto it = known_.find(key(q.strength));
    return it == known_.end() ? Answer::unknown : settle(it->second, q.ask, q.threshold);
  }
  bool ask(const Query& q) {
    ++queries_;
    Answer a = lookup(q);
    // Integrated on the spot: first only as far as the comparison needs, then, in the rare case
    // that the partial ratio landed exactly on the threshold, to the end.
    if (a == Answer::unknown && integrate_now_) {
      integrate_now_(q);
      a = lookup(q);
      if (a == Answer::unknown) {
        integrate_now_({q.strength, Ask::exact, 0.0});
        a = lookup(q);
      }
    }
    if (a != Answer::unknown) return a == Answer::yes;
    return assume(q);
  }
  bool assume(const Query& q) {
    if (assumptions_ == nullptr || used_ >= assumptions_->size()) throw Unanswered{q, hint(q), next_period_};
    const bool answer = (*assumptions_)[used_++];
    assumed_.push_back({q, answer});
    return answer;
  }
  // A bracket end re-derived a few units in the last place from a strength assumed earlier on this
  // line answers as that strength would: an assumed centre demand stands for "far above" (yes) or
  // "far below" (no) the target.
  double hint(const Query& q) const {
    for (const auto& [earlier, answer] : assumed_) {
      if (!nearly_equal(earlier.strength, q.strength)) continue;
      bool yes;
      if (earlier.ask == Ask::exact) {
        if (q.ask == Ask::exact) yes = answer;
        else yes = (q.ask == Ask::above) == answer;
      } else if (earlier.ask == q.ask && earlier.threshold == q.threshold) {
        yes = answer;
      } else {
        continue;
      }
      return yes ? 0.98 : 0.02;
    }
    return -1.0;
  }

  const std::unordered_map<std::uint64_t, DemandKnowledge>& known_;
  const std::vector<bool>* assumptions_;
  Integrator integrate_now_;
  std::size_t used_ = 0;
  bool next_period_ = false;
  double mu_ = 0.0;
  std::size_t queries_ = 0;
  std::unordered_set<std::uint64_t> seen_;
  std::uint64_t repeated_ = 0;
  std::vector<std::pair<Query, bool>> assumed_;
};

// How likely the answer to a question is yes. This only steers which strengths are integrated
// ahead of time; a wrong guess costs a lane, never a result.
//
// Certain-looking evidence first: the demand normally falls as the strength rises, so a weaker
// strength already below a threshold, or a stronger one already above it, decides the guess. Then a
// local power-law model D ~ x^p through the two known strengths nearest the question, taken from
// this period or, failing that, from the previous one (neighbouring periods have similar curves).
double likely_yes(const std::unordered_map<std::uint64_t, DemandKnowledge>& known,
                  const std::vector<std::pair<double, double>>& previous, const Query& q, double mu) {
  const bool band = q.ask == Ask::in_band;
  const Ask ask = q.ask == Ask::exact || band ? Ask::above : q.ask;
  const double t = q.ask == Ask::exact ? mu : q.threshold;
  const double x = q.strength;
  std::vector<std::pair<double, double>> points;
  for (const auto& [bits, k] : known) {
    double y;
    std::memcpy(&y, &bits, sizeof y);
    const double low = k.complete ? k.demand : (k.ratio_bound > 0.0 ? k.ratio_bound : 0.0);
    // The bracket ends are re-derived from the centre and the half width, and often land a few
    // units in the last place away from a strength already integrated: almost surely the same answer.
    if (k.complete && nearly_equal(y, x) && !band) {
      const bool yes = ask == Ask::below ? k.demand < t : k.demand > t;
      return yes ? 0.98 : 0.02;
    }
    if (band) {
      // no monotone shortcut for "within 1 %"
    } else if (ask == Ask::below) {
      if (y <= x && k.complete && k.demand < t) return 0.95;
      if (y >= x && low >= t && low > 0.0) return 0.05;
    } else {
      if (y >= x && low > t) return 0.95;
      if (y <= x && k.complete && k.demand <= t) return 0.05;
    }
    if (k.complete && k.demand > 0.0 && y > 0.0) points.emplace_back(y, k.demand);
  }
  if (points.size() < 2) points.insert(points.end(), previous.begin(), previous.end());
  if (points.size() < 2 || !(x > 0.0) || !(t > 0.0)) return 0.5;

  // The two known strengths nearest x (in log strength).
  const double lx = std::log(x);
  std::partial_sort(points.begin(), points.begin() + 2, points.end(), [lx](const auto& a, const auto& b) {
    return std::fabs(std::log(a.first) - lx) < std::fabs(std::log(b.first) - lx);
  });
  const double l1 = std::log(points[0].first), l2 = std::log(points[1].first);
  const double d1 = std::log(points[0].second), d2 = std::log(points[1].second);
  if (!(std::fabs(l2 - l1) > 0.0)) return 0.5;
  const double predicted = d1 + (d2 - d1) * (lx - l1) / (l2 - l1);
  if (band) {
    // Inside the band when the predicted demand is within 1 % of mu, by how far, in 0.5 % units.
    const double inside = (0.01 - std::fabs(predicted - std::log(t))) / 0.005;
    return std::isfinite(inside) ? 0.5 + 0.45 * std::clamp(inside, -1.0, 1.0) : 0.5;
  }
  const double margin = (predicted - std::log(t)) / 0.01;  // in units of a 1 % demand difference
  if (!std::isfinite(margin)) return 0.5;
  const double above = 0.5 + 0.45 * std::clamp(margin, -1.0, 1.0);
  return ask == Ask::above ? above : 1.0 - above;
}

std::vector<std::pair<double, double>> complete_points(const std::unordered_map<std::uint64_t, DemandKnowledge>& known) {
  std::vector<std::pair<double, double>> points;
  for (const auto& [bits, k] : known) {
    double y;
    std::memcpy(&y, &bits, sizeof y);
    if (k.complete && k.demand > 0.0 && y > 0.0) points.emplace_back(y, k.demand);
  }
  return points;
}

bool same_oscillator(const PeriodOscillator& a, const PeriodOscillator& b) {
  return key(a.omega_squared) == key(b.omega_squared) && key(a.damping_coefficient) == key(b.damping_coefficient);
}

// The partial ratio at which a lane integrating for this question may stop.
// Lanes stop once the ratio is at least the exit ratio. "Below t" is settled (no) from a ratio of t
// on; "above t" needs a ratio strictly above t, which is at least the next double after t.
double exit_ratio_for(const Query& q) {
  if (q.ask == Ask::exact || q.ask == Ask::in_band || std::isnan(q.threshold)) return kRunToEnd;
  return q.ask == Ask::above ? std::nextafter(q.threshold, kInf) : q.threshold;
}

}  // namespace

FastSolver::FastSolver(const PreparedRecord& record, double damping_ratio, Kernel kernel, Speculation speculation)
    : damping_ratio_(damping_ratio),
      kernel_(select_lane_kernel(kernel)),
      coefficients_(record.time(), record.accel(), record.rec_npts),
      speculative_(speculation == Speculation::always ||
                   (speculation == Speculation::automatic && coefficients_.step_count() >= kSpeculationMinSteps)) {
  stats_.kernel = kernel_.kind;
}

SearchOutcome FastSolver::solve(const PeriodOscillator& oscillator, const SearchThresholds& thresholds,
                                CarriedSearchState& state) {
  // What the previous period learnt guides this period's guesses (never its answers).
  previous_ = complete_points(known_);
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

  std::vector<LaneRequest> batch;
  // Speculation pays while the search asks few, hard questions. A search that goes on scanning or
  // widening asks many easy ones: comparisons that a lane of its own settles long before the end of
  // the record, which a batch mixed with full integrations cannot do. Such a period, like every
  // period of a short record, is finished question by question.
  for (int pass = 0; speculative_ && pass < kMaxSpeculativePasses; ++pass) {
    CarriedSearchState attempt = state;
    KnowledgeEvaluator evaluator(known_, nullptr);
    try {
      const SearchOutcome outcome = run_strength_search(thresholds, attempt, evaluator);
      state = attempt;
      stats_.reused += evaluator.repeated();
      return outcome;
    } catch (const Unanswered&) {
      batch.clear();
      speculate(thresholds, state, batch, evaluator.queries());
      integrate(batch);
    }
  }
  KnowledgeEvaluator evaluator(known_, nullptr, [&](const Query& q) {
    batch.assign(1, LaneRequest{q.strength, exit_ratio_for(q), false});
    integrate(batch);
  });
  const SearchOutcome outcome = run_strength_search(thresholds, state, evaluator);
  stats_.reused += evaluator.repeated();
  return outcome;
}

// Collects up to one kernel's width of strengths to integrate: the question the search is stuck
// on, then the questions it would ask next under the most likely answers (best first).
void FastSolver::speculate(const SearchThresholds& thresholds, const CarriedSearchState& state,
                           std::vector<LaneRequest>& batch, std::size_t replay_queries) {
  struct Path {
    double likelihood;
    std::vector<bool> assumptions;
    bool operator<(const Path& o) const { return likelihood < o.likelihood; }
  };
  std::priority_queue<Path> paths;
  paths.push(Path{1.0, {}});
  std::vector<std::pair<double, double>> current_points;  // guides guesses about the next period
  // Lanes are added while their line of assumptions is likely enough; once that is no longer so,
  // the batch is still topped up to the width of the kernel it needs, since those lanes come free.
  std::size_t width = static_cast<std::size_t>(kernel_.width);
  bool topping_up = false;
  // A replay costs some tens of nanoseconds a question; a kernel pass about as much a step. Replays
  // beyond what one pass costs would spend more on guessing than the guesses can save.
  const std::size_t affordable = 1 + static_cast<std::size_t>(coefficients_.step_count()) / (2 * replay_queries + 1);
  const int max_replays = static_cast<int>(std::min<std::size_t>(8 * kernel_.width, affordable));

  for (int replay = 0; replay < max_replays && !paths.empty() && batch.size() < width; ++replay) {
    if (!topping_up && !batch.empty() && paths.top().likelihood < kMinLikelihood) {
      topping_up = true;
      width = static_cast<std::size_t>(kernel_.widths[kernel_.pick(static_cast<int>(batch.size()))]);
      if (batch.size() >= width) break;
    }
    Path path = paths.top();
    paths.pop();
    CarriedSearchState attempt = state;
    KnowledgeEvaluator explorer(known_, &path.assumptions);
    explorer.set_target(thresholds.mu);
    try {
      run_strength_search(thresholds, attempt, explorer);
      // This line of assumptions ends the period; follow it into the next one, which starts from
      // the state this period would leave.
      if (!has_next_) continue;
      KnowledgeEvaluator next_explorer(known_next_, &path.assumptions, explorer.assumptions_used());
      next_explorer.set_target(thresholds.mu);
      run_strength_search(thresholds, attempt, next_explorer);
      continue;
    } catch (const Unanswered& u) {
      const Query& q = u.query;
      const double exit = exit_ratio_for(q);
      bool merged = false;
      for (LaneRequest& r : batch) {
        if (key(r.strength) != key(q.strength) || r.next_period != u.next_period) continue;
        if (std::isnan(exit) || exit > r.exit_ratio) r.exit_ratio = exit;
        merged = true;
        break;
      }
      if (!merged) batch.push_back(LaneRequest{q.strength, exit, u.next_period});
      if (width == 1) break;  // nothing to speculate into
      if (u.next_period && current_points.empty()) current_points = complete_points(known_);
      const double p = u.hint >= 0.0                ? u.hint
                       : u.next_period ? likely_yes(known_next_, current_points, q, thresholds.mu)
                                       : likely_yes(known_, previous_, q, thresholds.mu);
      Path yes{path.likelihood * p, path.assumptions};
      yes.assumptions.push_back(true);
      Path no{path.likelihood * (1.0 - p), std::move(path.assumptions)};
      no.assumptions.push_back(false);
      paths.push(std::move(yes));
      paths.push(std::move(no));
    }
  }
}

void FastSolver::integrate(const std::vector<LaneRequest>& batch) {
  const std::int32_t step_count = coefficients_.step_count();
  for (std::size_t first = 0; first < batch.size(); first += kernel_.width) {
    const int used = static_cast<int>(std::min<std::size_t>(kernel_.width, batch.size() - first));
    const int variant = kernel_.pick(used);
    const int width = kernel_.widths[variant];
    std::vector<double> strength(width), exit(width), peak(width), stiffness(width), damping(width);
    for (int l = 0; l < width; ++l) {
      const bool live = l < used;
      const LaneRequest& r = batch[first + (live ? l : 0)];
      const PeriodOscillator& osc = r.next_period ? next_ : period_;
      strength[l] = r.strength;
      exit[l] = live ? r.exit_ratio : kIdleLane;
      stiffness[l] = osc.omega_squared;
      damping[l] = osc.damping_coefficient;
    }
    const std::int32_t done =
        kernel_.runs[variant](coefficients_.steps(), step_count, stiffness.data(), damping.data(), strength.data(),
                              exit.data(), peak.data());
    ++stats_.kernel_passes;
    stats_.integrations_run += used;
    stats_.steps += static_cast<std::uint64_t>(done) * used;
    if (done < step_count) stats_.settled_early += used;
    for (int l = 0; l < used; ++l) {
      const bool next = batch[first + l].next_period;
      DemandKnowledge& k = (next ? known_next_ : known_)[key(strength[l])];
      if (done == step_count) {
        k.complete = true;
        k.demand = ductility_demand(peak[l], strength[l], stiffness[l]);
      } else if (!k.complete) {
        k.ratio_bound = peak[l] / (strength[l] / stiffness[l]);
      }
    }
  }
}

}  // namespace torvek
