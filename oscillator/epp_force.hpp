// State determination of the elastic-perfectly-plastic spring, once per time step.
#pragma once

#include "oscillator/oscillator_record.hpp"

namespace torvek {

// Post-yield stiffness per unit mass (1/s^2): the tangent while yielding and the slope of both
// yield lines. It is an absolute value, the same for every oscillator, not a fraction of k.
inline constexpr double kPostYieldStiffness = 0.001;

// Below this the elastic line and the yield lines count as parallel.
inline constexpr double kParallelSlopeTolerance = 1e-10;

// spring_state values: a double holding exactly one of these, tested by exact equality.
inline constexpr double kElastic = 0.0;
inline constexpr double kYieldingPositive = 1.0;
inline constexpr double kYieldingNegative = -1.0;

// Decides whether the spring stays elastic, starts to yield or unloads in this step, moves its
// elastic displacement range [elastic_min, elastic_max] and sets the tangent stiffness. The caller
// advances the force itself, as (tangent_stiffness * displacement_increment) + restoring_force.
// Yielding is detected from the displacement alone; the force is never compared with the yield
// strength.
void EPP_FORCE(const double& displacement, double& restoring_force, double& elastic_max,
               double& elastic_min, const double& yield_strength,
               const double& displacement_increment, double& spring_state,
               const OscillatorRecord& oscillator, double& tangent_stiffness);

}  // namespace torvek
