// The search machine against the search written out as one loop nest, each phase a loop that asks
// its evaluator and waits (literal_search below, kept here as an independent statement of the
// search: the machine cuts those loops at their questions, and this shows the cuts lose nothing).
// Both are driven by the same oracle, and so is run_strength_search, the machine driven through an
// evaluator as the literal engine drives it; every integration, every question (strength, kind and
// threshold, bit for bit), the outcome and the carried state they leave must be the same. The
// oracles are demand curves (consistent answers) and answer sequences no oscillator would give
// (random, always yes, always no), so that the scans' budgets, the widening budget, abandonment,
// equal demands and skipped scans are all reached.
#include "driver/search_machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "testing/record_io.hpp"

namespace torvek {
namespace {

using testing::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What the search did, one event per integration or question.
struct Event {
  char kind;  // 'i' integrate, '<' below, '>' above, '=' exact demand
  std::uint64_t strength, threshold;
  bool operator==(const Event&) const = default;
};

std::string describe(const Event& e) {
  double x, t;
  std::memcpy(&x, &e.strength, sizeof x);
  std::memcpy(&t, &e.threshold, sizeof t);
  return std::string(1, e.kind) + " " + std::to_string(x) + " " + std::to_string(t);
}

// Answers the search's questions. A curve answers from a demand that depends on the strength alone;
// a script answers from a random stream, whatever was asked before. Demands follow the oscillator's
// rule: a value that is not above 0 (a NaN included) is +0. (A negative demand equal to a negative
// target would never move the centre nor pass the band test: no search could end.)
class Oracle {
 public:
  static Oracle curve(std::function<double(double)> f) {
    Oracle o;
    o.curve_ = std::move(f);
    return o;
  }
  // Comparisons are yes with probability p_yes; centre demands are drawn from `demands`.
  static Oracle script(std::uint64_t seed, double p_yes, std::vector<double> demands) {
    Oracle o;
    o.random_.seed(seed);
    o.p_yes_ = p_yes;
    o.demands_ = std::move(demands);
    return o;
  }

  bool compare(double x, Ask ask, double t) {
    if (curve_) {
      const double d = demand(x);
      return ask == Ask::below ? d < t : d > t;
    }
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p_yes_;
  }
  double demand(double x) {
    const double d =
        curve_
            ? curve_(x)
            : demands_[std::uniform_int_distribution<std::size_t>(0, demands_.size() - 1)(random_)];
    return d > 0.0 ? d : 0.0;
  }

 private:
  std::function<double(double)> curve_;
  std::mt19937_64 random_;
  double p_yes_ = 0.5;
  std::vector<double> demands_;
};

class LoggingEvaluator final : public TrialEvaluator {
 public:
  LoggingEvaluator(Oracle& oracle, std::vector<Event>& log) : oracle_(oracle), log_(log) {}
  void integrate(double x) override { log_.push_back({'i', bits(x), 0}); }
  double demand(double x) override {
    log_.push_back({'=', bits(x), 0});
    return oracle_.demand(x);
  }
  bool demand_below(double x, double t) override {
    log_.push_back({'<', bits(x), bits(t)});
    return oracle_.compare(x, Ask::below, t);
  }
  bool demand_above(double x, double t) override {
    log_.push_back({'>', bits(x), bits(t)});
    return oracle_.compare(x, Ask::above, t);
  }

 private:
  Oracle& oracle_;
  std::vector<Event>& log_;
};

// The search as one loop nest: Ssup and Sinf scan, then each refinement iteration checks the low
// end (Bsup), the high end (Binf) and the centre (Bcen).
SearchOutcome literal_search(const SearchThresholds& th, CarriedSearchState& state,
                             TrialEvaluator& evaluator) {
  using namespace search_rules;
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

SearchOutcome run_machine(const SearchThresholds& th, CarriedSearchState& state, Oracle& oracle,
                          std::vector<Event>& log) {
  SearchMachine m;
  m.start(th, state);
  for (;;) {
    for (int i = 0; i < m.integrated_count(); ++i) log.push_back({'i', bits(m.integrated(i)), 0});
    if (m.done()) break;
    const Query q = m.question();
    if (q.ask == Ask::exact) {
      log.push_back({'=', bits(q.strength), 0});
      m.answer_demand(oracle.demand(q.strength));
    } else {
      log.push_back({q.ask == Ask::below ? '<' : '>', bits(q.strength), bits(q.threshold)});
      m.answer(oracle.compare(q.strength, q.ask, q.threshold));
    }
  }
  state = m.state();
  return m.outcome();
}

// What the cases reached, so that the test shows it exercised the paths it is about.
struct Reached {
  int found = 0, abandoned = 0, unmoved_centres = 0, budget_widenings = 0, skipped_down = 0,
      skipped_up = 0;
  int max_integrations = 0;

  void expect_every_outcome() const {
    EXPECT_GT(found, 0);
    EXPECT_GT(abandoned, 0);
    EXPECT_GT(unmoved_centres, 0);
    EXPECT_GT(budget_widenings, 0);
    EXPECT_GT(skipped_down, 0);
    EXPECT_GT(skipped_up, 0);
  }
};

// Expects the second search to have done exactly what the first did.
void expect_same_run(const std::string& where, const char* name,
                     const std::vector<Event>& literal_log, const SearchOutcome& a,
                     const CarriedSearchState& literal_state, const std::vector<Event>& log,
                     const SearchOutcome& b, const CarriedSearchState& state) {
  ASSERT_EQ(literal_log.size(), log.size()) << where << ", " << name;
  for (std::size_t e = 0; e < literal_log.size(); ++e)
    ASSERT_EQ(literal_log[e], log[e])
        << where << ", event " << e << ": literal " << describe(literal_log[e]) << ", " << name
        << " " << describe(log[e]);
  EXPECT_EQ(a.found, b.found) << where << ", " << name;
  EXPECT_EQ(bits(a.strength), bits(b.strength)) << where << ", " << name;
  EXPECT_EQ(a.integrations, b.integrations) << where << ", " << name;
  EXPECT_EQ(bits(a.centre_demand), bits(b.centre_demand)) << where << ", " << name;
  EXPECT_EQ(a.centre_moves, b.centre_moves) << where << ", " << name;
  EXPECT_EQ(bits(literal_state.centre_strength), bits(state.centre_strength))
      << where << ", " << name;
  EXPECT_EQ(bits(literal_state.low_strength), bits(state.low_strength)) << where << ", " << name;
  EXPECT_EQ(bits(literal_state.high_strength), bits(state.high_strength)) << where << ", " << name;
  EXPECT_EQ(literal_state.step_count, state.step_count) << where << ", " << name;
}

// Runs `periods` periods of the three searches from `start`, each period with a fresh oracle from
// make(period); compares everything after each period.
void expect_same_search(const std::string& what, double mu, const CarriedSearchState& start,
                        int periods, const std::function<Oracle(int)>& make, Reached& reached) {
  const SearchThresholds th = make_thresholds(mu);
  CarriedSearchState literal_state = start, machine_state = start, driven_state = start;
  for (int p = 0; p < periods; ++p) {
    Oracle literal_oracle = make(p), machine_oracle = make(p), driven_oracle = make(p);
    std::vector<Event> literal_log, machine_log, driven_log;
    LoggingEvaluator evaluator(literal_oracle, literal_log);
    const SearchOutcome a = literal_search(th, literal_state, evaluator);
    const SearchOutcome b = run_machine(th, machine_state, machine_oracle, machine_log);
    LoggingEvaluator driven_evaluator(driven_oracle, driven_log);
    const SearchOutcome c = run_strength_search(th, driven_state, driven_evaluator);
    const std::string where = what + ", mu " + std::to_string(mu) + ", period " + std::to_string(p);
    expect_same_run(where, "machine", literal_log, a, literal_state, machine_log, b, machine_state);
    if (::testing::Test::HasFatalFailure()) return;
    expect_same_run(where, "run_strength_search", literal_log, a, literal_state, driven_log, c,
                    driven_state);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(
        static_cast<std::size_t>(a.integrations),
        static_cast<std::size_t>(std::count_if(literal_log.begin(), literal_log.end(),
                                               [](const Event& e) { return e.kind == 'i'; })));
    (a.found ? reached.found : reached.abandoned)++;
    if (a.found && a.centre_moves == 0 && a.centre_demand == mu) ++reached.unmoved_centres;
    if (literal_state.step_count >= 100) ++reached.budget_widenings;
    if (!(th.mu_plus > 0.0)) ++reached.skipped_down;
    if (!(th.mu_minus < 100.0)) ++reached.skipped_up;
    reached.max_integrations = std::max(reached.max_integrations, a.integrations);
  }
}

// Carried states a period can start from.
std::vector<std::pair<std::string, CarriedSearchState>> start_states() {
  auto with = [](double fc, std::int32_t k, double fl, double fh) {
    CarriedSearchState s;
    s.centre_strength = fc;
    s.step_count = k;
    s.low_strength = fl;
    s.high_strength = fh;
    return s;
  };
  return {
      {"first period", CarriedSearchState{}},        {"carried K 30", with(1.3, 30, 1.2, 1.4)},
      {"carried K 99", with(0.7, 99, 0.6, 0.9)},     {"carried K 150", with(3.0, 150, 2.0, 4.0)},
      {"small centre", with(0.05, 0, 0.04, 0.06)},   {"negative centre", with(-0.5, 0, -0.6, -0.4)},
      {"inverted bracket", with(1.0, 12, 1.5, 0.5)},
  };
}

// Targets: ordinary ones, around the scans' skip limits (mu + 0.01 > 0, mu - 0.01 < 100), negative,
// zero and not a number.
const double kTargets[] = {4.0, 1.0, 0.5, 8.0, 99.99, 100.5, 250.0, -0.005, -0.02, -1.0, 0.0, kNaN};

TEST(SearchMachine, AsksAndEndsAsTheLiteralSearchOnDemandCurves) {
  Reached reached;
  for (const double mu : kTargets) {
    const std::vector<std::pair<std::string, std::function<double(int, double)>>> curves = {
        {"6/x shifted by period", [](int p, double x) { return (6.0 + 0.05 * p) / x; }},
        {"steep power law", [](int p, double x) { return std::pow(x / (0.3 + 0.02 * p), -2.5); }},
        {"no response", [](int, double) { return 0.0; }},
        {"the target everywhere", [mu](int, double) { return mu; }},
        {"mu + 0.01 everywhere", [mu](int, double) { return mu + 0.01; }},
        {"plateau on the target",
         [mu](int, double x) { return x < 1.0 ? 3.0 * mu : (x < 2.5 ? mu : 0.2 * mu); }},
        {"far above", [](int, double) { return 1e6; }},
        {"not a number", [](int, double) { return kNaN; }},
        {"band edges", [mu](int, double x) { return x < 1.7 ? 1.01 * mu : 0.99 * mu; }},
    };
    for (const auto& [name, f] : curves) {
      for (const auto& [state_name, start] : start_states()) {
        expect_same_search(
            name + ", " + state_name, mu, start, 6,
            [&f = f](int p) { return Oracle::curve([&f, p](double x) { return f(p, x); }); },
            reached);
      }
    }
  }
  reached.expect_every_outcome();
}

TEST(SearchMachine, AsksAndEndsAsTheLiteralSearchOnArbitraryAnswers) {
  Reached reached;
  for (const double mu : kTargets) {
    // Centre demands around every threshold the search compares them with, and beyond.
    const std::vector<double> demands = {0.0,        mu,         0.99 * mu, 1.01 * mu,
                                         mu * 0.995, mu * 1.005, mu + 0.01, mu - 0.01,
                                         2.0 * mu,   kInf,       kNaN,      1e-300};
    const std::vector<std::vector<double>> demand_sets = {demands, {0.0}, {kInf}, {mu}};
    for (const double p_yes : {0.0, 0.02, 0.5, 0.9, 0.98, 1.0}) {
      for (std::size_t d = 0; d < demand_sets.size(); ++d) {
        for (const auto& [state_name, start] : start_states()) {
          const std::string what = "p(yes) " + std::to_string(p_yes) + ", demands " +
                                   std::to_string(d) + ", " + state_name;
          expect_same_search(
              what, mu, start, 8,
              [&, d, p_yes](int p) {
                return Oracle::script(1000003u * static_cast<std::uint64_t>(p) + d, p_yes,
                                      demand_sets[d]);
              },
              reached);
        }
      }
    }
  }
  reached.expect_every_outcome();
  // Both scans at their full budgets, 21 iterations and the widening budget: close to the most a
  // period can integrate.
  EXPECT_GE(reached.max_integrations, 300);
}

// A copy of a machine is a fork: a copy taken at any question and driven on with the same answers
// ends exactly as the original, and driving the copy another way leaves the original untouched.
TEST(SearchMachine, CopiesForkTheSearch) {
  const SearchThresholds th = make_thresholds(4.0);
  const auto answer_from_curve = [](SearchMachine& m) {
    const Query q = m.question();
    const double d = 6.0 / q.strength;
    if (q.ask == Ask::exact)
      m.answer_demand(d);
    else
      m.answer(q.ask == Ask::below ? d < q.threshold : d > q.threshold);
  };
  SearchMachine whole;
  whole.start(th, CarriedSearchState{});
  while (!whole.done()) answer_from_curve(whole);
  ASSERT_TRUE(whole.outcome().found);

  SearchMachine m;
  m.start(th, CarriedSearchState{});
  int forks = 0;
  while (!m.done()) {
    SearchMachine same = m, other = m;
    while (!same.done()) answer_from_curve(same);
    EXPECT_EQ(bits(same.outcome().strength), bits(whole.outcome().strength));
    EXPECT_EQ(same.outcome().integrations, whole.outcome().integrations);
    // The other way: the opposite answer, then on from the curve.
    const Query q = other.question();
    if (q.ask == Ask::exact)
      other.answer_demand(0.0);
    else
      other.answer(
          !(q.ask == Ask::below ? 6.0 / q.strength < q.threshold : 6.0 / q.strength > q.threshold));
    while (!other.done()) answer_from_curve(other);
    ++forks;
    answer_from_curve(m);
  }
  EXPECT_EQ(forks, 52 + 1 + 5 * 3);  // one per question of the worked example
  EXPECT_EQ(bits(m.outcome().strength), bits(whole.outcome().strength));
  EXPECT_EQ(bits(m.state().centre_strength), bits(whole.state().centre_strength));
}

}  // namespace
}  // namespace torvek
