#include "analyses/hysteresis/bilinear_spring.hpp"

#include <array>

namespace torvek::hysteresis {

BilinearSpring::BilinearSpring(double k, double yield_strength, double alpha)
    : k_(k), fy_(yield_strength), hardening_(alpha * k), dy_(yield_strength / k), tangent_(k) {}

SpringTrial BilinearSpring::trial(double du) const {
  if (du == 0.0) return {f_, tangent_, 0.0, yielding_ ? 1 : 0, 0};
  // Loading meets the upper yield line, unloading the lower one; the elastic line from the current
  // point bounds both.
  const double yield_line =
      du > 0.0 ? fy_ + (hardening_ * (u_ - dy_)) : (0.0 - fy_) + (hardening_ * (u_ + dy_));
  const std::array<SpringLine, 2> lines{{{f_, k_}, {yield_line, hardening_}}};
  return trace_envelope(lines, du);
}

void BilinearSpring::commit(double du, const SpringTrial& trial) {
  u_ = u_ + du;
  f_ = trial.force;
  tangent_ = trial.tangent;
  yielding_ = trial.line == 1;
}

}  // namespace torvek::hysteresis
