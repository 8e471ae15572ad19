// Lane-parallel integration of the hysteretic spring laws that are not the routine's own spring:
// several trial strengths integrated at once, one per SIMD lane, each lane bit-identical to the
// scalar hysteretic integrator of the inelastic analyses (analyses/hysteresis/hysteretic_newmark.hpp
// with the law's spring class) from rest.
//
// That integrator solves a step that changes segment to equilibrium by a safeguarded Newton
// iteration. The lanes take the common step together (the tangent the previous step left, the
// spring staying on one straight segment), decided by tests that reach the scalar law's own
// decision exactly; a lane whose step would change segment is finished by the scalar law and
// iteration below, which repeat the scalar forms operation for operation. Such steps are rare (a
// yield starting or an unloading), so a pass runs at about the cost of the common step.
//
// The scalar forms here and in analyses/hysteresis are two writings of one arithmetic; the
// differential tests (analyses/verified/tests/lane_spring_kernel_test.cc) hold every kernel build
// to the analyses' integrator bit for bit.
#pragma once

#include <cmath>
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
using LaneSpringKernelFn = std::int32_t (*)(const StepCoefficients* steps, std::int32_t step_count,
                                            const LaneSpringLanes& lanes, double* peak);

namespace lane_spring {

// What a trial move of a spring gives: the force at its end, the slope of the segment it ends on,
// that segment's index and the changes of segment passed on the way (the scalar laws' SpringTrial
// without the work, which a peak does not need).
struct Trial {
  double force;
  double tangent;
  int line;
  int kinks;
};

// The bilinear spring with kinematic hardening, as analyses/hysteresis/bilinear_spring.cc forms
// it: its trial is the envelope of the elastic line from the current point and the yield line
// toward which the step heads, traced as analyses/hysteresis/spring_path.cc traces it.
struct BilinearState {
  double k, fy, hardening, dy;
  double u, f, tangent;
  bool yielding;

  Trial trial(double du) const {
    if (du == 0.0) return {f, tangent, yielding ? 1 : 0, 0};
    const double yield_line =
        du > 0.0 ? fy + (hardening * (u - dy)) : (0.0 - fy) + (hardening * (u + dy));
    const double sign = du < 0.0 ? -1.0 : 1.0;
    const double x_end = sign * du;
    const double f_yield = sign * yield_line;
    const double f_elastic = sign * f;
    // The line the envelope starts on: the lower at the start, the flatter at a tie.
    if (f_yield < f_elastic || (f_yield == f_elastic && hardening < k))
      return {yield_line + (hardening * du), hardening, 1, 0};
    if (hardening < k) {
      double crossing = (f_yield - f_elastic) / (k - hardening);
      if (crossing < 0.0) crossing = 0.0;
      if (crossing < x_end) return {yield_line + (hardening * du), hardening, 1, 1};
    }
    return {f + (k * du), k, 0, 0};
  }
  void commit(double du, const Trial& t) {
    u = u + du;
    f = t.force;
    tangent = t.tangent;
    yielding = t.line == 1;
  }
};

// Steps of the equilibrium iteration before a step is declared to have failed (as the scalar
// integrator's kMaxStepIterations).
inline constexpr int kMaxIterations = 200;

// Whether a lane's step needs the equilibrium iteration: the trial from the previous tangent
// passed a change of segment or ended on a segment of another slope.
inline bool needs_iteration(const Trial& t, double tangent, double du) {
  return (t.kinks != 0 || t.tangent != tangent) && std::isfinite(du);
}

// The scalar integrator's safeguarded Newton iteration for a hardening law (no negative slope):
// from the increment du and its trial found with the previous tangent, the increment that meets
// (m + c r2) du + fs(u + du) - fs(u) = dp, and its trial. Throws std::runtime_error where the
// scalar integrator does, with its words.
[[noreturn]] void fail_step_too_long();
[[noreturn]] void fail_no_convergence();
template <class Spring>
void iterate_step(const Spring& spring, double dp, double mass_term, double damping_term,
                  double& du, Trial& trial) {
  const double kd = mass_term + damping_term;
  const double f0 = spring.f;
  const double reach = kd + 0.0;
  if (!(reach > 0.0)) fail_step_too_long();
  double lo = dp < 0.0 ? dp / reach : 0.0;
  double hi = dp < 0.0 ? 0.0 : dp / reach;
  int iterations = 0;
  for (;;) {
    const double residual = ((kd * du) + (trial.force - f0)) - dp;
    if (residual == 0.0) break;
    if (residual > 0.0)
      hi = du;
    else
      lo = du;
    double next = du - (residual / (kd + trial.tangent));
    const bool newton = next > lo && next < hi;
    if (!newton) next = 0.5 * (lo + hi);
    if (next == du || !(hi > lo)) break;
    const Trial next_trial = spring.trial(next);
    const bool settled = newton && next_trial.line == trial.line &&
                         next_trial.kinks == trial.kinks && ((next > 0.0) == (du > 0.0));
    du = next;
    trial = next_trial;
    if (settled) break;
    if (++iterations == kMaxIterations) fail_no_convergence();
  }
}

}  // namespace lane_spring
}  // namespace torvek
