// The routine's own elastic-perfectly-plastic spring (EPP_FORCE, post-yield tangent 0.001 per unit
// mass), held as a state machine so that the response and constant-strength analyses can step it.
//
// It is stepped the way the strength search's integrator steps it, not iterated: the step's
// displacement comes from the tangent the previous step left, EPP_FORCE then decides the state at
// the new displacement (placing the force on the yield line where the elastic line from the old
// force meets it) and the force advances with the new tangent. A displacement history integrated
// with this spring is therefore the one the strength search measures, bit for bit.
#pragma once

#include "oscillator/oscillator_record.hpp"

namespace torvek::hysteresis {

class RoutineEppSpring {
 public:
  RoutineEppSpring(double k, double yield_strength);

  // Moves the spring by du (the displacement after the step is displacement() + du) the way
  // NEWMARK_EPP does: EPP_FORCE at the new displacement, then force += tangent * du.
  void step(double du);

  double displacement() const { return u_; }
  double force() const { return force_; }
  double tangent() const { return tangent_; }
  double stiffness() const { return oscillator_.k; }
  bool yielding() const { return state_ != 0.0; }
  double plastic_displacement() const { return u_ - (force_ / oscillator_.k); }

 private:
  OscillatorRecord oscillator_;
  double fy_;
  double u_ = 0, force_ = 0, tangent_;
  double elastic_max_, elastic_min_;
  double state_ = 0.0;
};

}  // namespace torvek::hysteresis
