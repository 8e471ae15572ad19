#include "analyses/hysteresis/clough_spring.hpp"

#include <array>

namespace torvek::hysteresis {

struct CloughSpring::Lines {
  std::array<SpringLine, 3> line{};
  int count = 0;
  int yield_line = 0;
  // Set when the reloading line is no steeper than the backbone: the force last changed sign (or is
  // about to) so far beyond the other side's yield, (1/alpha - 1) dy and more, that the backbone
  // extended back to there still has the old sign of force. The reloading line then lies above the
  // backbone's line everywhere before the peak, which bounds the force only from the peak on,
  // `to_peak` away (along the step's direction).
  bool backbone_from_peak = false;
  double to_peak = 0;
};

CloughSpring::CloughSpring(double k, double yield_strength, double alpha)
    : k_(k),
      fy_(yield_strength),
      hardening_(alpha * k),
      dy_(yield_strength / k),
      tangent_(k),
      peak_pos_u_(dy_),
      peak_pos_f_(yield_strength),
      peak_neg_u_(0.0 - dy_),
      peak_neg_f_(0.0 - yield_strength) {}

CloughSpring::Lines CloughSpring::lines(double du) const {
  Lines l;
  l.line[l.count++] = {f_, k_};
  const bool up = du > 0.0;
  if (has_yielded_) {
    // Heading into the other sign of force the elastic line first runs to zero force, and the
    // reloading line starts there; otherwise it starts where the force last changed sign.
    const bool crossing = up ? f_ < 0.0 : f_ > 0.0;
    const double zero = crossing ? u_ - (f_ / k_) : (up ? zero_pos_ : zero_neg_);
    const double peak_u = up ? peak_pos_u_ : peak_neg_u_;
    const double peak_f = up ? peak_pos_f_ : peak_neg_f_;
    const double span = peak_u - zero;
    // A reloading line is steeper than the backbone and no steeper than the elastic line whenever
    // the peaks are reached along the backbone; anything else would be rounding at a degenerate
    // peak.
    if (up ? span > 0.0 : span < 0.0) {
      const double slope = peak_f / span;
      if (slope > hardening_ && slope <= k_) {
        l.line[l.count++] = {slope * (u_ - zero), slope};
      } else if (slope <= hardening_) {
        l.line[l.count++] = {slope * (u_ - zero), slope};
        l.backbone_from_peak = true;
        l.to_peak = peak_u - u_;
      }
    }
  }
  l.yield_line = l.count;
  l.line[l.count++] = {
      up ? fy_ + (hardening_ * (u_ - dy_)) : (0.0 - fy_) + (hardening_ * (u_ + dy_)), hardening_};
  return l;
}

SpringTrial CloughSpring::trial(double du) const {
  if (du == 0.0) return {f_, tangent_, 0.0, 0, 0};
  const Lines l = lines(du);
  if (l.backbone_from_peak) return trial_to_the_peak_first(l, du);
  SpringTrial t = trace_envelope(std::span<const SpringLine>(l.line.data(), l.count), du);
  // Report the yield line as line 2 whether or not a reloading line was present.
  if (t.line == l.yield_line) t.line = 2;
  return t;
}

// Up to the peak the path is the lower envelope (upper, for a decreasing displacement) of the
// elastic and the reloading line alone; from the peak on, of the elastic line from where the first
// part ended and the backbone. A step that stays short of the peak is the first part alone.
SpringTrial CloughSpring::trial_to_the_peak_first(const Lines& l, double du) const {
  const bool up = du > 0.0;
  const std::array<SpringLine, 2> before{{l.line[0], l.line[1]}};
  const bool reaches_peak = up ? du > l.to_peak : du < l.to_peak;
  const bool before_peak = up ? l.to_peak > 0.0 : l.to_peak < 0.0;
  if (!reaches_peak) return trace_envelope(before, du);
  SpringTrial first{f_, k_, 0.0, 0, 0};
  double rest = du;
  if (before_peak) {
    first = trace_envelope(before, l.to_peak);
    rest = du - l.to_peak;
  }
  const double peak_u = u_ + l.to_peak;
  const double backbone =
      up ? fy_ + (hardening_ * (peak_u - dy_)) : (0.0 - fy_) + (hardening_ * (peak_u + dy_));
  const std::array<SpringLine, 2> after{{{first.force, k_}, {backbone, hardening_}}};
  const SpringTrial second = trace_envelope(after, rest);
  // Lines: 0 elastic, 1 reloading, 2 the backbone. The second part starts on the elastic line
  // unless it passed to the backbone at once; a step that starts at the peak has only the second
  // part.
  const int second_starts = second.kinks == 0 && second.line == 1 ? 2 : 0;
  SpringTrial t;
  t.force = second.force;
  t.tangent = second.tangent;
  t.work = first.work + second.work;
  t.line = second.line == 1 ? 2 : 0;
  t.kinks = first.kinks + second.kinks + (before_peak && first.line != second_starts ? 1 : 0);
  return t;
}

void CloughSpring::commit(double du, const SpringTrial& trial) {
  if (du > 0.0 && f_ < 0.0 && trial.force >= 0.0) zero_pos_ = u_ - (f_ / k_);
  if (du < 0.0 && f_ > 0.0 && trial.force <= 0.0) zero_neg_ = u_ - (f_ / k_);
  u_ = u_ + du;
  f_ = trial.force;
  tangent_ = trial.tangent;
  yielding_ = du != 0.0 ? trial.line == 2 : yielding_;
  if (yielding_) has_yielded_ = true;
  if (du > 0.0 && u_ > peak_pos_u_ && has_yielded_) {
    peak_pos_u_ = u_;
    peak_pos_f_ = f_;
  }
  if (du < 0.0 && u_ < peak_neg_u_ && has_yielded_) {
    peak_neg_u_ = u_;
    peak_neg_f_ = f_;
  }
}

}  // namespace torvek::hysteresis
