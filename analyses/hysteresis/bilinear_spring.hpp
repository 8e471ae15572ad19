// Bilinear spring with kinematic hardening: elastic stiffness k, post-yield stiffness alpha k.
//
// The elastic range keeps its width 2 Fy in force and travels with the yield lines
// f = +-(1 - alpha) Fy + alpha k u, so unloading from any point is elastic over 2 Fy before the
// opposite yield line is met. alpha = 0 is exactly elastic-perfectly-plastic.
#pragma once

#include "analyses/hysteresis/spring_path.hpp"

namespace torvek::hysteresis {

class BilinearSpring {
 public:
  // k > 0 (1/s^2), yield_strength > 0 per unit mass, 0 <= alpha < 1 (checked by the callers).
  BilinearSpring(double k, double yield_strength, double alpha);

  // The state the spring would reach after moving by du from where it is; changes nothing.
  SpringTrial trial(double du) const;
  // Moves the spring by du along the path `trial(du)` returned.
  void commit(double du, const SpringTrial& trial);

  double displacement() const { return u_; }
  double force() const { return f_; }
  double tangent() const { return tangent_; }  // of the segment the last step ended on
  double stiffness() const { return k_; }
  bool yielding() const { return yielding_; }
  // Where the spring would come to zero force if unloaded now: u - f / k.
  double plastic_displacement() const { return u_ - (f_ / k_); }

 private:
  double k_, fy_, hardening_, dy_;
  double u_ = 0, f_ = 0, tangent_;
  bool yielding_ = false;
};

}  // namespace torvek::hysteresis
