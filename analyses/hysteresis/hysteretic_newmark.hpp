// Newmark average-acceleration integration of one oscillator of unit mass with any spring law.
//
// The step is the strength search's step: the same coefficients, formed in the same order from the
// step's own length, the velocity from the Newmark relation and the acceleration from the equation
// of motion a = -(ag + fs) - c v. What differs between the laws is how a step that crosses a change
// of stiffness is treated:
//
// - the routine's spring (RoutineEppSpring) keeps the routine's treatment: the step is solved with
//   the tangent the previous step left and the spring then places its force at the intersection of
//   the elastic and the yield line. Nothing is iterated, so the strength search's histories are
//   reproduced bit for bit, at the price of a small out-of-balance force on each step that starts
//   or ends yielding.
// - every other law is solved to equilibrium inside the step: the step is first solved with the
//   tangent the previous step left; if the spring stays on one straight segment over it, that is
//   the exact answer (the law is piecewise linear). Otherwise the increment du is found by Newton's
//   method on  (m + c r2) du + fs(u + du) - fs(u) = dp , with the spring's own tangent at each
//   trial, kept inside the bracket [0, dp / (m + c r2)] and bisected when a Newton step would leave
//   it. The left side is piecewise linear and increasing, so this ends, typically in one or two
//   corrections, on the exact root of the segment the step ends on. Equilibrium at every step is
//   what lets the energy balance close; an elastic history (a strength above Fe) is the routine's,
//   bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "analyses/hysteresis/routine_epp_spring.hpp"
#include "analyses/hysteresis/spring_path.hpp"
#include "oscillator/newmark_epp.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek::hysteresis {

// Steps of the solution inside one time step before it is declared to have failed; a piecewise
// linear spring needs a handful.
inline constexpr int kMaxStepIterations = 200;

struct StepIncrement {
  double du = 0;    // displacement increment of the step
  double work = 0;  // work the spring absorbed over it, per unit mass
};

// The routine's stepping: no iteration.
inline StepIncrement advance_spring(RoutineEppSpring& spring, double dp, double mass_term,
                                    double damping_term) {
  const double f0 = spring.force();
  const double du = dp / ((spring.tangent() + mass_term) + damping_term);
  spring.step(du);
  // The routine's force has no defined path inside the step; its work is taken by the trapezoid.
  return {du, (0.5 * (f0 + spring.force())) * du};
}

// The most negative slope a law can meet over a step: 0 unless it softens (post-capping, P-Delta).
template <class Law>
double softest_slope_of(const Law& spring) {
  if constexpr (requires { spring.softest_slope(); }) {
    return spring.softest_slope() < 0.0 ? spring.softest_slope() : 0.0;
  } else {
    return 0.0;
  }
}

// Equilibrium iteration for a law with trial()/commit().
template <class Law>
StepIncrement advance_spring(Law& spring, double dp, double mass_term, double damping_term) {
  const double kt = spring.tangent();
  double du = dp / ((kt + mass_term) + damping_term);
  SpringTrial trial = spring.trial(du);
  if ((trial.kinks != 0 || trial.tangent != kt) && std::isfinite(du)) {
    const double kd = mass_term + damping_term;
    const double f0 = spring.force();
    // The left side grows at least as fast as kd plus the softest slope the spring can meet (0 for
    // a hardening law, so the bracket is dp / kd exactly); a softening slope widens the bracket.
    const double reach = kd + softest_slope_of(spring);
    if (!(reach > 0.0)) {
      throw std::runtime_error(
          "a hysteretic step is too long for the spring's negative slope: give more sub-steps");
    }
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
      const SpringTrial next_trial = spring.trial(next);
      const bool settled = newton && next_trial.line == trial.line &&
                           next_trial.kinks == trial.kinks && ((next > 0.0) == (du > 0.0));
      du = next;
      trial = next_trial;
      // Newton's step from a segment that the new trial still ends on is that segment's root.
      if (settled) break;
      if (++iterations == kMaxStepIterations) {
        throw std::runtime_error("the equilibrium iteration of a hysteretic step did not converge");
      }
    }
  }
  spring.commit(du, trial);
  return {du, trial.work};
}

// What the observer sees after every point of the record (point 0 is the oscillator at rest).
struct StepState {
  std::int32_t index = 0;
  double time = 0;
  double ground_acceleration = 0;
  double displacement = 0;
  double velocity = 0;
  double acceleration = 0;  // relative
  double du = 0;            // displacement increment of the step that ended here
  double dv = 0;
  double spring_work = 0;  // work the spring absorbed over that step
  double previous_ground_acceleration = 0;
  double previous_velocity = 0;
};

// Integrates a + c v + fs(u) = -ag from rest over the record whose step coefficients are `steps`
// (time and ground_accel the prepared record's arrays, one entry more than steps) and calls
// observe(state, spring) at every point, the first included. The coefficients are formed once per
// record (RecordCoefficients) by the expressions the strength search's integrator uses, so every
// analysis of one record shares them. An observer that returns bool stops the integration by
// returning false (after the point it was shown); one that returns nothing sees every point.
template <class Spring, class Observer>
void integrate_hysteretic(const RecordCoefficients& steps, const double* time,
                          const double* ground_accel, double damping, Spring& spring,
                          Observer&& observe) {
  const double c = damping;
  const double r1 = kNewmarkGamma / kNewmarkBeta;
  const double half_inv_beta = 1.0 / (kNewmarkBeta * 2.0);
  const double c_r1 = c * r1;
  StepState s;
  const std::int32_t n = steps.step_count();
  if (time == nullptr) return;
  s.time = time[0];
  s.ground_acceleration = ground_accel[0];
  // Whether the observer lets the integration go on after the point it has just been shown.
  const auto go_on = [&] {
    if constexpr (std::is_same_v<decltype(observe(static_cast<const StepState&>(s),
                                                  static_cast<const Spring&>(spring))),
                                 bool>) {
      return observe(static_cast<const StepState&>(s), static_cast<const Spring&>(spring));
    } else {
      observe(static_cast<const StepState&>(s), static_cast<const Spring&>(spring));
      return true;
    }
  };
  if (!go_on()) return;
  for (std::int32_t i = 0; i < n; ++i) {
    const StepCoefficients& k = steps.steps()[i];
    const double ca = half_inv_beta + (c * k.h);
    const double cv = k.inv_beta_dt + c_r1;
    const double dp = (k.dag + (ca * s.acceleration)) + (cv * s.velocity);

    const StepIncrement inc = advance_spring(spring, dp, k.stiff, c * k.r2);
    const double dv = ((k.r2 * inc.du) - (k.h * s.acceleration)) - (r1 * s.velocity);
    s.previous_velocity = s.velocity;
    s.previous_ground_acceleration = s.ground_acceleration;
    s.displacement = s.displacement + inc.du;
    s.velocity = s.velocity + dv;
    s.acceleration = (0.0 - (k.ag + spring.force())) - (s.velocity * c);
    s.index = i + 1;
    s.time = time[i + 1];
    s.ground_acceleration = k.ag;
    s.du = inc.du;
    s.dv = dv;
    s.spring_work = inc.work;
    if (!go_on()) return;
  }
}

}  // namespace torvek::hysteresis
