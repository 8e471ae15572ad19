#include "oscillator/step_coefficients.hpp"

#include "oscillator/newmark_epp.hpp"

namespace torvek {

RecordCoefficients::RecordCoefficients(const double* time, const double* ground_accel,
                                       std::int32_t npts) {
  if (npts < 2) return;
  const double gamma = kNewmarkGamma;
  const double beta = kNewmarkBeta;
  steps_.resize(static_cast<std::size_t>(npts) - 1);
  for (std::int32_t i = 1; i < npts; ++i) {
    StepCoefficients& s = steps_[i - 1];
    const double dt = time[i] - time[i - 1];
    const double r1 = gamma / beta;
    const double r3 = gamma / (beta * 2.0);
    s.dag = ground_accel[i - 1] - ground_accel[i];
    s.ag = ground_accel[i];
    s.minus_ag = 0.0 - ground_accel[i];
    s.r2 = r1 / dt;
    s.h = (r3 - 1.0) * dt;
    s.stiff = (1.0 / beta) / (dt * dt);
    s.inv_beta_dt = 1.0 / (beta * dt);
  }
  // h is a zero exactly when dt is finite; NaN otherwise.
  std::int32_t run = 0;
  for (std::size_t j = steps_.size(); j-- > 0;) {
    run = steps_[j].h == 0.0 ? run + 1 : 0;
    steps_[j].zero_h_run = run;
  }
}

}  // namespace torvek
