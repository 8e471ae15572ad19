// Lane-parallel integration of the hysteretic spring laws that are not the routine's own spring:
// several trial strengths integrated at once, one per SIMD lane, each lane bit-identical to the
// scalar hysteretic integrator of the inelastic analyses (analyses/hysteresis/hysteretic_newmark.hpp
// with the law's spring class) from rest.
//
// That integrator solves a step that changes segment to equilibrium by a safeguarded Newton
// iteration. The lanes take every step together: the trial from the tangent the previous step
// left, decided by tests that reach the scalar law's own decision exactly, and the iteration for
// the lanes whose step changed segment (a yield starting or an unloading), each lane repeating the
// scalar operations in their order (oscillator/fast/lane_spring_kernel.inc).
//
// The lane body and analyses/hysteresis are two writings of one arithmetic; the differential tests
// (analyses/verified/tests/lane_spring_kernel_test.cc) hold every kernel build to the analyses'
// integrator bit for bit.
#pragma once

#include <cstdint>

#include "oscillator/step_coefficients.hpp"

namespace torvek {

// The laws the lane kernels integrate besides the routine's spring.
enum class LaneSpringLaw : unsigned char { bilinear };
inline constexpr int kLaneSpringLawCount = 1;

// The lanes of one pass: lane l is the oscillator of stiffness stiffness[l] (omega^2), damping
// coefficient damping[l], yield strength strength[l] and post-yield ratio alpha[l]; it may stop
// once fl(peak / (strength / stiffness)) is positive and at least exit_ratio[l] (+inf: run to the
// end; -inf: an unused lane, never waited for). Every lane starts from rest.
struct LaneSpringLanes {
  const double* stiffness;
  const double* damping;
  const double* strength;
  const double* alpha;
  const double* exit_ratio;
};

// Integrates the kernel's own width of lanes over the steps; peak[l] receives lane l's peak |u|
// over the steps integrated. Lanes stop together, at an exit check, once every lane may. Returns the
// number of steps integrated: step_count for a complete run.
using LaneSpringKernelFn = std::int32_t (*)(StepRun steps, std::int32_t step_count,
                                            const LaneSpringLanes& lanes, double* peak);

namespace lane_spring {

// Steps of the equilibrium iteration before a step is declared to have failed (as the scalar
// integrator's kMaxStepIterations).
inline constexpr int kMaxIterations = 200;

// The scalar integrator's failures of the equilibrium iteration, with its words (std::runtime_error):
// a bracket that is not positive (a slope softer than the step's mass and damping terms), and an
// iteration that does not end.
[[noreturn]] void fail_step_too_long();
[[noreturn]] void fail_no_convergence();

}  // namespace lane_spring
}  // namespace torvek
