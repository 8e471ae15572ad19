/*
 * Follows a force-displacement spring through imposed steps, tracing each as a chain of pieces
 * whose path is the envelope of straight lines. A const trial computes force, tangent, work and
 * governing line without touching the state; commit then advances the state with that result, so
 * it needs the trial made from the same state with the same du. Both ask deteriorating_reversal
 * whether the step brings the force to zero, and both apply the damage there through
 * reverse_at_zero, the trial on a copy. The peaks and zero crossings that commit records shape the
 * reloading lines of later trials. Once fail() has run, the force stays zero and only the
 * displacement advances.
 */
#include "analyses/hysteresis/deteriorating_spring.hpp"
#include "torvek/portable_math.hpp"

#include <algorithm>
#include <cmath>

namespace torvek::hysteresis {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// trace_envelope's choice of the line the envelope starts on: the lowest at the start (highest, for
// a decreasing displacement), the flattest among equals.
int starting_line(std::span<const SpringLine> lines, double du) {
  // The sign mirrors a decreasing step, so one comparison serves both directions. The set must not
  // be empty: index 0 is returned without a check. Preferring the flattest among equals matters at
  // a joint between pieces, where the elastic line and the backbone can start at the same force
  // and the flatter one governs.
  const double sign = du < 0.0 ? -1.0 : 1.0;
  std::size_t active = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const double fi = sign * lines[i].force;
    const double fa = sign * lines[active].force;
    if (fi < fa || (fi == fa && lines[i].slope < lines[active].slope)) active = i;
  }
  return static_cast<int>(active);
}

// Strict: an offset of exactly zero is not ahead, which is how trace drops pieces of no length.
bool ahead(double x, double du) { return du > 0.0 ? x > 0.0 : x < 0.0; }
}  // namespace

// The reloading geometry of one step, absolute displacements.
struct DeterioratingSpring::Reload {
  double zero = 0, slope = 0;                 // the line from the change of sign
  double break_u = 0, break_f = 0, slope2 = 0;  // pinched: from the break point to the peak
};

// The residual strength and the ultimate displacement are fixed here from the initial strength and
// stiffness, and deterioration leaves them alone. Both peaks start at the yield points, so the
// first reloading toward a side that has not yielded aims at its yield point.
DeterioratingSpring::DeterioratingSpring(double k, double yield_strength, double alpha,
                                         const DeterioratingParameters& p)
    : k0_(k),
      fy0_(yield_strength),
      fy_(yield_strength),
      hardening_(alpha * k),
      dy_(yield_strength / k),
      ku_(k),
      has_cap_(p.cap_ductility < kInf),
      fr_(p.residual * yield_strength),
      u_ult_(p.ultimate_ductility * (yield_strength / k)),
      p_(p),
      deteriorates_(p.lambda_strength < kInf || p.lambda_cap < kInf || p.lambda_unloading < kInf),
      tangent_(k),
      peak_pos_u_(dy_),
      peak_pos_f_(yield_strength),
      peak_neg_u_(0.0 - dy_),
      peak_neg_f_(0.0 - yield_strength) {
  // The post-capping line is kept as a slope and its intercept at zero displacement. With k = 100,
  // strength 10, alpha 0.05, cap ductility 4 and cap slope -0.1: dy = 0.1, the cap is at (0.4,
  // 11.5), kc_ = -10 and fref_ = 11.5 + 4 = 15.5. Without a cap both stay 0 and must not be used.
  if (has_cap_) {
    const double uc = p.cap_ductility * dy_;
    const double fc = fy_ + (hardening_ * (uc - dy_));
    kc_ = p.cap_slope * k;
    fref_ = fc - (kc_ * uc);
  }
}

// The side of the backbone follows the direction of the step, not the sign of u: an increasing
// step is bounded by the positive side even while u is negative. Reloading lines depend on the
// step's geometry and are evaluated in trace instead.
SpringLine DeterioratingSpring::line_at(int which, double u, bool up) const {
  switch (which) {
    case kHardeningLine:
      return {up ? fy_ + (hardening_ * (u - dy_)) : (0.0 - fy_) + (hardening_ * (u + dy_)),
              hardening_};
    case kCapLine:
      return {up ? fref_ + (kc_ * u) : (0.0 - fref_) + (kc_ * u), kc_};
    case kResidualLine:
      return {up ? fr_ : 0.0 - fr_, 0.0};
    default:
      return {};
  }
}


// The step is split at the change of sign only when that change deteriorates the spring; otherwise
// one trace covers it all. The ultimate displacement is not tested here but in commit, so a trial
// past it still reports a force.
SpringTrial DeterioratingSpring::trial(double du) const {
  if (du == 0.0) return {f_, tangent_, 0.0, 0, 0};
  if (failed_) return {0.0, 0.0, 0.0, kFailedLine, 0};
  const double x0 = deteriorating_reversal(du);
  if (x0 == 0.0) return trial_without_reversal(du);
  // The change of sign ends an excursion: the rest of the step follows the deteriorated spring.
  DeterioratingSpring at_zero = *this;
  // Works on the copy, as the trial may be repeated with other steps before one is committed.
  at_zero.reverse_at_zero(x0);
  // Triangle under the elastic line down to zero force. From force 8 at ku_ = 100, x0 = -0.08 and
  // the work is 0.5 * 8 * -0.08 = -0.32, energy given back by the spring.
  const double first_work = (0.5 * f_) * x0;
  const double rest = du - x0;
  // Nothing is left to trace when the step stops exactly at zero force or the damage has failed
  // the spring; the nested trial then returns at one of its first two tests.
  if (rest == 0.0 || at_zero.failed_) {
    const SpringTrial t = at_zero.trial(rest);
    return {t.force, t.tangent, first_work, at_zero.failed_ ? kFailedLine : kElasticLine,
            at_zero.failed_ ? 1 : 0};
  }
  // The first part is elastic; the rest starts on the reloading line when there is one.
  int first_line = kElasticLine;
  SpringTrial t = at_zero.trial_without_reversal(rest, &first_line);
  t.work = first_work + t.work;
  t.kinks = t.kinks + (first_line == kElasticLine ? 0 : 1);
  return t;
}

// Uses the current unloading stiffness, before this reversal's damage. A force already at zero
// gives 0, so the remainder of a split step does not deteriorate the spring a second time.
double DeterioratingSpring::deteriorating_reversal(double du) const {
  if (!deteriorates_ || !has_yielded_ || failed_) return 0.0;
  const bool up = du > 0.0;
  if (!(up ? f_ < 0.0 : f_ > 0.0)) return 0.0;
  const double x0 = (0.0 - f_) / ku_;
  return (up ? du >= x0 : du <= x0) ? x0 : 0.0;
}

// Builds the list of pieces and leaves the path to trace. Until the spring has yielded there is no
// reloading line, just the elastic line and the backbone.
SpringTrial DeterioratingSpring::trial_without_reversal(double du, int* first_line) const {
  const bool up = du > 0.0;
  Reload r;
  bool reload = false, pieces_to_peak = false;
  double to_peak = 0;
  if (has_yielded_) {
    // As CloughSpring: the reloading line starts where the force changes (or last changed) sign and
    // aims at the peak of the side the step heads to.
    const bool crossing = up ? f_ < 0.0 : f_ > 0.0;
    r.zero = crossing ? u_ - (f_ / ku_) : (up ? zero_pos_ : zero_neg_);
    const double peak_u = up ? peak_pos_u_ : peak_neg_u_;
    const double peak_f = up ? peak_pos_f_ : peak_neg_f_;
    const double span = peak_u - r.zero;
    // A zero crossing at or beyond the peak leaves no line to aim along, so the backbone alone
    // bounds the elastic line.
    if (up ? span > 0.0 : span < 0.0) {
      r.slope = peak_f / span;
      to_peak = peak_u - u_;
      if (p_.pinching) {
        reload = true;
        pieces_to_peak = true;
        // With zero 0.2, peak (0.6, 12), pinch_displacement 0.25 and pinch_force 0.5, the break
        // point is (0.3, 6): slope 60 up to it, then 6 / 0.3 = 20 to the peak, against 30 for the
        // unpinched line.
        r.break_u = r.zero + (p_.pinch_displacement * span);
        r.break_f = p_.pinch_force * peak_f;
        r.slope = r.break_f / (r.break_u - r.zero);
        r.slope2 = (peak_f - r.break_f) / (peak_u - r.break_u);
      } else if (r.slope > hardening_ && r.slope <= ku_) {
        reload = true;
      } else if (r.slope <= hardening_) {
        // Flatter than the backbone: the backbone extended back would bound the reloading before
        // the peak, so it is taken only from the peak on.
        reload = true;
        pieces_to_peak = true;
      }
    }
  }

  std::array<Piece, 5> pieces{};
  int count = 0;
  // Ends are offsets from u_ and may lie behind the start or beyond du; trace skips or clamps
  // them.
  if (pieces_to_peak) {
    if (p_.pinching) {
      Piece& a = pieces[count++];
      a.end = r.break_u - u_;
      a.lines[a.count++] = kReloadLine;
      Piece& b = pieces[count++];
      b.end = to_peak;
      b.lines[b.count++] = kPinchedLine;
    } else {
      Piece& a = pieces[count++];
      a.end = to_peak;
      a.lines[a.count++] = kReloadLine;
    }
    Piece& c = pieces[count++];
    c.end = du;
    c.lines[c.count++] = kHardeningLine;
    if (has_cap_) c.lines[c.count++] = kCapLine;
  } else {
    Piece& a = pieces[count++];
    a.end = du;
    if (reload) a.lines[a.count++] = kReloadLine;
    a.lines[a.count++] = kHardeningLine;
    if (has_cap_) a.lines[a.count++] = kCapLine;
  }

  if (has_cap_) {
    // Beyond the point where the post-capping line reaches the residual strength, the residual
    // bounds the backbone instead: pieces are split there.
    const double u_r = up ? (fr_ - fref_) / kc_ : ((0.0 - fr_) + fref_) / kc_;
    const double x_r = u_r - u_;
    std::array<Piece, 5> split{};
    int n = 0;
    double start = 0.0;
    for (int i = 0; i < count; ++i) {
      Piece piece = pieces[i];
      int cap = -1;
      for (int j = 0; j < piece.count; ++j)
        if (piece.lines[j] == kCapLine) cap = j;
      if (cap >= 0) {
        // A piece that contains the crossing becomes two, the second with the residual in place of
        // the cap line; one starting at or past it just swaps the line. Only the last piece lists
        // the cap line, so five slots suffice.
        if (ahead(x_r - start, du) && ahead(piece.end - x_r, du)) {
          Piece before = piece;
          before.end = x_r;
          split[n++] = before;
          piece.lines[cap] = kResidualLine;
        } else if (!ahead(x_r - start, du)) {
          piece.lines[cap] = kResidualLine;
        }
      }
      split[n++] = piece;
      start = piece.end;
    }
    return trace(split.data(), n, du, r, first_line);
  }
  return trace(pieces.data(), count, du, r, first_line);
}

// Each piece starts from the force where the previous one ended, with a fresh elastic line through
// that point.
SpringTrial DeterioratingSpring::trace(const Piece* pieces, int count, double du,
                                       const Reload& r, int* first_line) const {
  auto reload_line_at = [&r](int which, double u) -> SpringLine {
    if (which == kReloadLine) return {r.slope * (u - r.zero), r.slope};
    return {r.break_f + (r.slope2 * (u - r.break_u)), r.slope2};
  };
  const bool up = du > 0.0;
  SpringTrial total;
  double start = 0.0;
  double force = f_;
  int previous = -1;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    double end = pieces[i].end;
    if (ahead(end - du, du)) end = du;
    if (!ahead(end - start, du)) continue;
    std::array<SpringLine, 5> lines{};
    std::array<int, 5> index{};
    int n = 0;
    index[n] = kElasticLine;
    lines[n++] = {force, ku_};
    const double u = i == 0 || !any ? u_ : u_ + start;
    for (int j = 0; j < pieces[i].count; ++j) {
      const int which = pieces[i].lines[j];
      index[n] = which;
      lines[n++] = which == kReloadLine || which == kPinchedLine ? reload_line_at(which, u)
                                                                 : line_at(which, u, up);
    }
    const std::span<const SpringLine> set(lines.data(), n);
    const double length = any ? end - start : end;
    const SpringTrial t = trace_envelope(set, length);
    const int first = index[starting_line(set, length)];
    if (!any && first_line != nullptr) *first_line = first;
    total.work = total.work + t.work;
    // Adds a kink at a joint only if the governing line changes there; the same line running on
    // across two pieces counts none.
    total.kinks = total.kinks + t.kinks + (previous >= 0 && previous != first ? 1 : 0);
    total.force = t.force;
    total.tangent = t.tangent;
    total.line = index[t.line];
    previous = total.line;
    force = t.force;
    start = end;
    any = true;
    if (end == du) break;
  }
  return total;
}

// The force and tangent are set before deteriorate, since it may call fail(), whose zero tangent
// must stand.
void DeterioratingSpring::reverse_at_zero(double x0) {
  const double at_zero = work_ + ((0.5 * f_) * x0);
  u_ = u_ + x0;
  if (x0 > 0.0)
    zero_pos_ = u_;
  else
    zero_neg_ = u_;
  f_ = 0.0;
  tangent_ = ku_;
  yielding_ = false;
  work_ = at_zero;
  deteriorate(at_zero);
}

double DeterioratingSpring::backbone_magnitude(double u) const {
  double b = fy_ + (hardening_ * (u - dy_));
  if (has_cap_) b = std::max(std::min(b, fref_ + (kc_ * u)), fr_);
  return b;
}

// The capacity left already excludes the excursion just ended. With strength 10, k 100 and lambda
// 10 the capacity is 10; a first excursion of 2 leaves 8, so beta = 2 / 8 = 0.25 at exponent 1 and
// the strength falls to 7.5.
void DeterioratingSpring::deteriorate(double dissipated) {
  const double excursion = dissipated - dissipated_;
  dissipated_ = dissipated;
  ++excursions_;
  const double reference = fy0_ * (fy0_ / k0_);
  auto beta = [&](double lambda) {
    // An excursion without positive energy does no damage, which also keeps a negative base out of
    // pow.
    if (!(lambda < kInf) || !(excursion > 0.0)) return 0.0;
    const double left = (lambda * reference) - dissipated;
    if (!(left > 0.0)) return 1.0;
    return std::min(1.0, torvek::math::pow(excursion / left, p_.exponent));
  };
  betas_ = {beta(p_.lambda_strength), beta(p_.lambda_cap), beta(p_.lambda_unloading)};
  const auto [bs, bc, bk] = betas_;
  if (bs == 0.0 && bc == 0.0 && bk == 0.0) return;
  if (bs == 1.0 || bc == 1.0 || bk == 1.0) {
    fail();
    return;
  }
  fy_ = std::max((1.0 - bs) * fy_, fr_);
  hardening_ = (1.0 - bs) * hardening_;
  // The initial stiffness is used, not ku_: the yield point slides down the original elastic line.
  dy_ = fy_ / k0_;
  fref_ = (1.0 - bc) * fref_;
  ku_ = (1.0 - bk) * ku_;
  // The targets move onto the deteriorated backbone.
  if (pos_at_yield_) {
    peak_pos_u_ = dy_;
    peak_pos_f_ = fy_;
  } else {
    // The peak keeps its displacement and can only lose force.
    peak_pos_f_ = std::min(peak_pos_f_, backbone_magnitude(peak_pos_u_));
  }
  if (neg_at_yield_) {
    peak_neg_u_ = 0.0 - dy_;
    peak_neg_f_ = 0.0 - fy_;
  } else {
    peak_neg_f_ = 0.0 - std::min(0.0 - peak_neg_f_, backbone_magnitude(0.0 - peak_neg_u_));
  }
}

void DeterioratingSpring::fail() {
  failed_ = true;
  f_ = 0.0;
  tangent_ = 0.0;
  yielding_ = false;
}

// Repeats the trial's split on the real state.
void DeterioratingSpring::commit(double du, const SpringTrial& trial) {
  const double work_before = work_;
  if (failed_) {
    u_ = u_ + du;
    return;
  }
  double rest = du;
  const double x0 = deteriorating_reversal(du);
  if (x0 != 0.0) {
    reverse_at_zero(x0);
    rest = du - x0;
  }
  if (failed_ || rest == 0.0) {
    u_ = u_ + rest;
    // Counts from work_before because trial.work already includes the part up to zero force that
    // reverse_at_zero added.
    work_ = work_before + trial.work;
    return;
  }
  // Records crossings that caused no deterioration, and must run while u_ and f_ still hold the
  // step's start. After reverse_at_zero f_ is 0, so neither test holds and its record stands.
  if (rest > 0.0 && f_ < 0.0 && trial.force >= 0.0) zero_pos_ = u_ - (f_ / ku_);
  if (rest < 0.0 && f_ > 0.0 && trial.force <= 0.0) zero_neg_ = u_ - (f_ / ku_);
  u_ = u_ + rest;
  f_ = trial.force;
  tangent_ = trial.tangent;
  work_ = work_before + trial.work;
  yielding_ = trial.line == kHardeningLine || trial.line == kCapLine ||
              trial.line == kResidualLine;
  // Set before the peak updates, so the first yielding step already moves its peak.
  if (yielding_) has_yielded_ = true;
  if (rest > 0.0 && u_ > peak_pos_u_ && has_yielded_) {
    peak_pos_u_ = u_;
    peak_pos_f_ = f_;
    pos_at_yield_ = false;
  }
  if (rest < 0.0 && u_ < peak_neg_u_ && has_yielded_) {
    peak_neg_u_ = u_;
    peak_neg_f_ = f_;
    neg_at_yield_ = false;
  }
  // Collapse: the force gone to zero on the post-capping branch, or the ultimate displacement.
  if ((trial.line == kResidualLine && fr_ == 0.0) || std::fabs(u_) >= u_ult_) fail();
}

}  // namespace torvek::hysteresis
