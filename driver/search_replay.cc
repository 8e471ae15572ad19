#include "driver/search_replay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvek {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool nearly_equal(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(a); }

}  // namespace

void SearchReplay::reset(const KnowledgeTable& known) {
  known_ = &known;
  assumptions_ = nullptr;
  assumption_count_ = used_ = 0;
  integrator_ = nullptr;
  count_repeats_ = false;
  stuck_ = false;
  queries_ = 0;
  repeated_ = 0;
  seen_.clear();
  assumed_.clear();
}

void SearchReplay::start(const KnowledgeTable& known, bool count_repeats) {
  reset(known);
  count_repeats_ = count_repeats;
}

void SearchReplay::start_exploration(const KnowledgeTable& known, const unsigned char* assumptions, std::size_t count,
                                     std::size_t used, double mu) {
  reset(known);
  assumptions_ = assumptions;
  assumption_count_ = count;
  used_ = used;
  mu_ = mu;
}

void SearchReplay::start_integrating(const KnowledgeTable& known, LaneIntegrator& integrator) {
  reset(known);
  integrator_ = &integrator;
  count_repeats_ = true;
}

void SearchReplay::integrate(double strength) {
  if (!count_repeats_ || stuck_) return;
  const std::uint64_t bits = strength_bits(strength);
  if (std::find(seen_.begin(), seen_.end(), bits) != seen_.end()) {
    ++repeated_;
  } else {
    seen_.push_back(bits);
  }
}

double SearchReplay::demand(double x) {
  if (stuck_) return kNaN;
  ++queries_;
  const DemandKnowledge* k = known_->find(x);
  if (integrator_ != nullptr && (k == nullptr || !k->complete)) {
    integrator_->integrate_now({x, Ask::exact, 0.0});
    k = known_->find(x);
  }
  if (k != nullptr && k->complete) return k->demand;
  // An assumed centre demand: above or below mu, and inside or outside the 1 % band, so that an
  // exploration can both move on and end the period.
  bool above = false, inside = false;
  if (!assume({x, Ask::exact, 0.0}, above) || !assume({x, Ask::in_band, 0.0}, inside)) return kNaN;
  if (above) return inside ? mu_ * 1.005 : kInf;
  return inside ? mu_ * 0.995 : 0.0;
}

bool SearchReplay::ask(const Query& q) {
  if (stuck_) return false;
  ++queries_;
  Answer a = known_->lookup(q);
  // Integrated on the spot: first only as far as the comparison needs, then, in the rare case
  // that the partial ratio landed exactly on the threshold, to the end.
  if (a == Answer::unknown && integrator_ != nullptr) {
    integrator_->integrate_now(q);
    a = known_->lookup(q);
    if (a == Answer::unknown) {
      integrator_->integrate_now({q.strength, Ask::exact, 0.0});
      a = known_->lookup(q);
    }
  }
  if (a != Answer::unknown) return a == Answer::yes;
  bool answer = false;
  return assume(q, answer) && answer;
}

bool SearchReplay::assume(const Query& q, bool& answer) {
  if (used_ >= assumption_count_) {
    stuck_ = true;
    question_ = StuckQuestion{q, hint(q)};
    return false;
  }
  answer = assumptions_[used_++] != 0;
  assumed_.push_back({q, answer});
  return true;
}

// A bracket end re-derived a few units in the last place from a strength assumed earlier on this
// line answers as that strength would: an assumed centre demand stands for "far above" (yes) or
// "far below" (no) the target.
double SearchReplay::hint(const Query& q) const {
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

}  // namespace torvek
