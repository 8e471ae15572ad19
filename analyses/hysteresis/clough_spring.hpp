// Peak-oriented stiffness-degrading spring (modified Clough), the common model of reinforced
// concrete members in flexure.
//
// Backbone: bilinear, elastic stiffness k up to Fy, then alpha k. Unloading is elastic (stiffness
// k) down to zero force. From there the spring reloads along the straight line that aims at the
// largest excursion reached so far on the side it is heading to (the yield point while that side
// has not yielded), and on reaching it continues along the backbone, so every new peak lowers the
// reloading stiffness. An unloading that turns round before the force changes sign retraces the
// elastic line back to the reloading line and then aims at the same peak (the modification of the
// original model, whose reloading would aim at the peak straight from the turning point). Until the
// spring first yields it is linear elastic.
#pragma once

#include "analyses/hysteresis/spring_path.hpp"

namespace torvek::hysteresis {

class CloughSpring {
 public:
  // k > 0 (1/s^2), yield_strength > 0 per unit mass, 0 <= alpha < 1 (checked by the callers).
  CloughSpring(double k, double yield_strength, double alpha);

  SpringTrial trial(double du) const;
  void commit(double du, const SpringTrial& trial);

  double displacement() const { return u_; }
  double force() const { return f_; }
  double tangent() const { return tangent_; }
  double stiffness() const { return k_; }
  bool yielding() const { return yielding_; }  // on the backbone beyond Fy
  double plastic_displacement() const { return u_ - (f_ / k_); }

  // The largest excursion on each side (displacement, force): the reloading targets.
  double positive_peak_displacement() const { return peak_pos_u_; }
  double negative_peak_displacement() const { return peak_neg_u_; }

 private:
  struct Lines;
  Lines lines(double du) const;
  SpringTrial trial_to_the_peak_first(const Lines& l, double du) const;

  double k_, fy_, hardening_, dy_;
  double u_ = 0, f_ = 0, tangent_;
  bool yielding_ = false;
  bool has_yielded_ = false;
  double peak_pos_u_, peak_pos_f_, peak_neg_u_, peak_neg_f_;
  // Displacement at which the force last became positive (negative): where the current reloading
  // line toward the positive (negative) peak starts.
  double zero_pos_ = 0, zero_neg_ = 0;
};

}  // namespace torvek::hysteresis
