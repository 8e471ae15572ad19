// Newmark step coefficients formed once instead of at every step of every integration.
//
// The literal integrator recomputes about a dozen divisions per step from the step length. Those
// values depend only on the record, so the fast kernels read them from here and form the few terms
// that involve the damping coefficient per lane. Each is formed by exactly the expression, in
// exactly the order, that the literal integrator uses, so the kernels see the same bits.
#pragma once

#include <cstdint>
#include <vector>

namespace torvek {

// One time step from point i to point i + 1 of the prepared record.
struct StepCoefficients {
  double dag;          // ag_i - ag_{i+1}: the load increment's ground term
  double ag;           // ag_{i+1}
  double minus_ag;     // 0 - ag_{i+1}
  double r2;           // (gamma / beta) / dt
  double h;            // ((gamma / (beta 2)) - 1) dt
  double inv_beta_dt;  // 1 / (beta dt)
  double stiff;        // (1 / beta) / (dt dt)
  // How many steps from this one on (this one included) have an h that is a zero, +0 or -0: the
  // steps where the lane kernels may take their step without h (oscillator/fast/lane_kernel.inc).
  std::int32_t zero_h_run;
};

class RecordCoefficients {
 public:
  // time and ground_accel hold npts entries; fewer than two points give no step.
  RecordCoefficients(const double* time, const double* ground_accel, std::int32_t npts);

  const StepCoefficients* steps() const { return steps_.data(); }
  std::int32_t step_count() const { return static_cast<std::int32_t>(steps_.size()); }

 private:
  std::vector<StepCoefficients> steps_;
};

}  // namespace torvek
