/*
 * Carries displacement, force, tangent and yield state from step to step, so increments must
 * arrive in order.
 */
#include "analyses/hysteresis/routine_epp_spring.hpp"

#include "oscillator/epp_force.hpp"

namespace torvek::hysteresis {

// Divides by k, so k must be nonzero: k 100 and strength 20 give limits of ±0.2.
RoutineEppSpring::RoutineEppSpring(double k, double yield_strength)
    : oscillator_{k},
      fy_(yield_strength),
      tangent_(k),
      elastic_max_(yield_strength / k),
      elastic_min_(0.0 - (yield_strength / k)) {}

void RoutineEppSpring::step(double du) {
  u_ = u_ + du;
  EPP_FORCE(u_, force_, elastic_max_, elastic_min_, fy_, du, state_, oscillator_, tangent_);
  force_ = (tangent_ * du) + force_;
}

}  // namespace torvek::hysteresis
