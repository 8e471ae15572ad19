#include "analyses/hysteresis/clough_spring.hpp"

#include <array>

namespace torvek::hysteresis {

struct CloughSpring::Lines {
  std::array<SpringLine, 3> line{};
  int count = 0;
  int yield_line = 0;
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
    // A reloading line is steeper than the backbone and no steeper than the elastic line whenever the
    // peaks are reached along the backbone; anything else would be rounding at a degenerate peak.
    if (up ? span > 0.0 : span < 0.0) {
      const double slope = peak_f / span;
      if (slope > hardening_ && slope <= k_) l.line[l.count++] = {slope * (u_ - zero), slope};
    }
  }
  l.yield_line = l.count;
  l.line[l.count++] = {up ? fy_ + (hardening_ * (u_ - dy_)) : (0.0 - fy_) + (hardening_ * (u_ + dy_)),
                       hardening_};
  return l;
}

SpringTrial CloughSpring::trial(double du) const {
  if (du == 0.0) return {f_, tangent_, 0.0, 0, 0};
  const Lines l = lines(du);
  SpringTrial t = trace_envelope(std::span<const SpringLine>(l.line.data(), l.count), du);
  // Report the yield line as line 2 whether or not a reloading line was present.
  if (t.line == l.yield_line) t.line = 2;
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
