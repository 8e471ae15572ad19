// The exact one-step map of a damped linear oscillator under a ground acceleration that varies
// linearly over the step.
#pragma once

namespace torvek::elastic {

// Over a step of length h from (u0, v0), with ground acceleration a0 at its start and a1 at its
// end:
//   u1 = uu u0 + uv v0 + ua0 a0 + ua1 a1
//   v1 = vu u0 + vv v0 + va0 a0 + va1 a1
// for u'' + 2 xi omega u' + omega^2 u = -a(t).
struct StepMatrix {
  double uu, uv, vu, vv;      // free vibration: the state's own decay and rotation
  double ua0, ua1, va0, va1;  // response from rest to the linear acceleration ramp
};

// Picks the accurate form for omega h: the power series below 1, the closed form above.
StepMatrix exact_step_matrix(double omega, double damping_ratio, double h);

// The two forms, for checking them against each other where both are accurate. The closed form
// subtracts terms of order 1 / (omega^3 h) to leave a result of order h^2, so it loses about
// 2 log10(1 / (omega h)) digits for short steps; the series converges like (omega h)^k / k!.
StepMatrix closed_form_step_matrix(double omega, double damping_ratio, double h);
StepMatrix series_step_matrix(double omega, double damping_ratio, double h);

}  // namespace torvek::elastic
