#include "driver/fast/answer_guess.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvek {
namespace {
bool nearly_equal(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(a); }
// A demand curve falling faster than this in log-log between two known points is taken to jump
// there; between points a few per cent of strength apart a smooth curve falls a few units at most.
constexpr double kSteepSlope = 20.0;
// How much of the change from one period's curve to the next a guess about the period after them
// carries on: a strength spectrum changes smoothly with the period, but not in a straight line (on
// the bundled records half the change cut more passes than none or all of it).
constexpr double kTrendCarried = 0.5;
// A neighbour that knows a point this many times nearer the question than the period's own nearest
// lends its local power law (moved through the period's nearest point): it has seen the shape of
// the curve there, the period's own two points may bracket a stretch many times wider.
constexpr double kNeighbourNearer = 3.0;
}  // namespace

void DemandCurve::take(const KnowledgeTable& known) {
  known_.clear();
  logs_.clear();
  for (const KnowledgeTable::Entry& e : known.entries()) {
    const double y = e.strength;
    const DemandKnowledge& k = e.knowledge;
    known_.push_back(
        Known{y, k.complete ? k.demand : (k.ratio_bound > 0.0 ? k.ratio_bound : 0.0), k.complete});
    if (!(k.complete && k.demand > 0.0 && y > 0.0)) continue;
    if (!e.logged) {
      e.log_strength = std::log(y);
      e.log_demand = std::log(k.demand);
      e.logged = true;
    }
    logs_.push_back(LogPoint{e.log_strength, e.log_demand});
  }
}

bool DemandCurve::power_law_at(double lx, double& log_demand, double* nearest) const {
  double l1 = 0, l2 = 0, d1 = 0, d2 = 0;
  double best1 = std::numeric_limits<double>::infinity(), best2 = best1;
  for (const LogPoint& p : logs_) {
    const double distance = std::fabs(p.strength - lx);
    if (distance < best1) {
      best2 = best1, l2 = l1, d2 = d1;
      best1 = distance, l1 = p.strength, d1 = p.demand;
    } else if (distance < best2 && p.strength != l1) {
      best2 = distance, l2 = p.strength, d2 = p.demand;
    }
  }
  if (!(std::fabs(l2 - l1) > 0.0)) return false;
  log_demand = d1 + (d2 - d1) * (lx - l1) / (l2 - l1);
  if (nearest != nullptr) *nearest = best1;
  return true;
}

// Certain-looking evidence first: the demand normally falls as the strength rises, so a weaker
// strength already below a scan's threshold, or a stronger one already above it, decides the guess.
// Then a local power-law model D ~ x^p through the two known strengths nearest the question, taken
// from this period or, failing that, from the previous one.
double likely_yes(const DemandCurve& here, const DemandCurve& fallback, const Query& q, double mu,
                  const QuestionLogs& logs, const DemandCurve* before_fallback) {
  const bool band = q.ask == Ask::in_band;
  const Ask ask = q.ask == Ask::exact || band ? Ask::above : q.ask;
  const double t = guessed_threshold(q, mu);
  const double x = q.strength;
  for (const DemandCurve::Known& k : here.known_) {
    const double y = k.strength, low = k.least;
    // The bracket ends are re-derived from the centre and the half width, and often land a few
    // units in the last place away from a strength already integrated: almost surely the same
    // answer.
    if (k.complete && !band && nearly_equal(y, x)) {
      const bool yes = ask == Ask::below ? low < t : low > t;
      return yes ? 0.98 : 0.02;
    }
    // No monotone shortcut for "within 1 %", nor for a comparison with mu itself (a bracket end or
    // a centre): those strengths lie where the demand nears mu, and there the curve is jagged
    // rather than monotone, so the nearest points' power law guesses them far more often right than
    // the shortcut's 95 % would claim; for the scans' mu +- 0.01 the shortcut holds in nearly all.
    if (band || t == mu) continue;
    if (ask == Ask::below) {
      if (y <= x && k.complete && low < t) return 0.95;
      if (y >= x && low >= t && low > 0.0) return 0.05;
    } else {
      if (y >= x && low > t) return 0.95;
      if (y <= x && k.complete && low <= t) return 0.05;
    }
  }
  const bool borrow = here.logs_.size() < 2;
  if (here.logs_.size() + (borrow ? fallback.logs_.size() : 0) < 2 || !(x > 0.0) || !(t > 0.0))
    return 0.5;

  // The two known strengths nearest x in log strength.
  const double lx = logs.strength;
  double l1 = 0, l2 = 0, d1 = 0, d2 = 0;
  double best1 = std::numeric_limits<double>::infinity(), best2 = best1;
  // And the nearest on either side of it.
  double l_below = -std::numeric_limits<double>::infinity(),
         l_above = std::numeric_limits<double>::infinity();
  double d_below = 0, d_above = 0;
  const auto consider = [&](const std::vector<DemandCurve::LogPoint>& points, bool nearest) {
    for (const DemandCurve::LogPoint& p : points) {
      if (p.strength <= lx && p.strength > l_below) l_below = p.strength, d_below = p.demand;
      if (p.strength >= lx && p.strength < l_above) l_above = p.strength, d_above = p.demand;
      if (!nearest) continue;
      const double distance = std::fabs(p.strength - lx);
      if (distance < best1) {
        best2 = best1, l2 = l1, d2 = d1;
        best1 = distance, l1 = p.strength, d1 = p.demand;
      } else if (distance < best2 &&
                 p.strength != l1) {  // a strength both periods know counts once
        best2 = distance, l2 = p.strength, d2 = p.demand;
      }
    }
  };
  // A period that knows one exact point reads the neighbour's power law moved through that point:
  // a line through its own point and the neighbour's nearest would take the offset between the two
  // curves for a slope.
  const bool anchored = here.logs_.size() == 1 && fallback.logs_.size() >= 2;
  consider(here.logs_, !anchored);
  if (borrow) consider(fallback.logs_, true);
  if (!(std::fabs(l2 - l1) > 0.0)) return 0.5;
  double predicted = d1 + (d2 - d1) * (lx - l1) / (l2 - l1);
  if (anchored) {
    const DemandCurve::LogPoint& own = here.logs_.front();
    predicted += own.demand - (d1 + (d2 - d1) * (own.strength - l1) / (l2 - l1));
  }
  double at_x = 0, nearest = 0, at_own = 0;
  if (!borrow && fallback.power_law_at(lx, at_x, &nearest) && kNeighbourNearer * nearest < best1 &&
      fallback.power_law_at(l1, at_own)) {
    predicted = at_x + (d1 - at_own);
  }
  // One that knows none of its own carries on part of the change from the period before the
  // neighbour to the neighbour.
  double neighbour = 0, before = 0;
  if (here.logs_.empty() && before_fallback != nullptr && fallback.power_law_at(lx, neighbour) &&
      before_fallback->power_law_at(lx, before)) {
    predicted += kTrendCarried * (neighbour - before);
  }
  const double lt = logs.threshold;
  // Between two points far steeper than a power law falls, the curve jumps (the bisection of a
  // short record can chase such a jump for all its moves): the demand there is either side's, as
  // likely one as the other, and inside the band about as often as the band's width is of the gap.
  const double gap = std::fabs(d_above - d_below);
  if (l_above - l_below < std::numeric_limits<double>::infinity() &&
      gap > kSteepSlope * (l_above - l_below) && (d_below - lt) * (d_above - lt) < 0.0) {
    return band ? std::min(0.5, 0.02 / gap) : 0.5;
  }
  if (band) {
    // Inside the band when the predicted demand is within 1 % of mu, by how far, in 0.5 % units.
    const double inside = (0.01 - std::fabs(predicted - lt)) / 0.005;
    return std::isfinite(inside) ? 0.5 + 0.45 * std::clamp(inside, -1.0, 1.0) : 0.5;
  }
  const double margin = (predicted - lt) / 0.0025;  // in units of a 0.25 % demand difference
  if (!std::isfinite(margin)) return 0.5;
  const double above = 0.5 + 0.45 * std::clamp(margin, -1.0, 1.0);
  return ask == Ask::above ? above : 1.0 - above;
}

}  // namespace torvek
