// Flag-shaped (self-centring) spring, the law of post-tensioned rocking joints and shape-memory
// alloys: it yields like a bilinear spring but returns to zero displacement when unloaded.
//
// Loading follows the elastic line f = k u to (dy, Fy), then the upper line of slope alpha k.
// Unloading from there is elastic (slope k) over the flag's height beta (1 - alpha) Fy, down to the
// lower line of slope alpha k that meets the elastic line at ((1 - beta) dy, (1 - beta) Fy), then
// along it to that point and along the elastic line back through the origin. Reloading from the
// lower line is elastic up to the upper one. Mirrored for negative displacement. beta = 0 is
// nonlinear elastic (no dissipation); beta = 1 closes the flag at the origin.
//
// Over a step the force is min(elastic line from the current point, U(u)) for an increasing
// displacement, with U the upper boundary of the flag (the lower line on the negative side beyond
// -(1 - beta) dy, the elastic line through the origin up to dy, the upper line beyond), and
// max(elastic line, L(u)) for a decreasing one, L its mirror image; the step is traced piece by
// piece between those breakpoints.
#pragma once

#include "analyses/hysteresis/spring_path.hpp"

namespace torvek::hysteresis {

class FlagSpring {
 public:
  // k > 0, yield_strength > 0, 0 <= alpha < 1, 0 <= beta <= 1.
  FlagSpring(double k, double yield_strength, double alpha, double beta);

  SpringTrial trial(double du) const;
  void commit(double du, const SpringTrial& trial);

  double displacement() const { return u_; }
  double force() const { return f_; }
  double tangent() const { return tangent_; }
  double stiffness() const { return k_; }
  bool yielding() const { return yielding_; }  // on the upper line, loading
  double plastic_displacement() const { return u_ - (f_ / k_); }

 private:
  SpringLine boundary(int piece, double u, bool up) const;

  double k_, fy_, hardening_, dy_, beta_;
  double u_ = 0, f_ = 0, tangent_;
  bool yielding_ = false;
};

}  // namespace torvek::hysteresis
