#include "oscillator/newmark_epp.hpp"

#include <cmath>

#include "oscillator/epp_force.hpp"

namespace torvek {

void NEWMARK_EPP(const std::int32_t& npts, const double* time, const double& gamma,
                 const double& beta, const double* ground_accel, const double& damping,
                 const OscillatorRecord& oscillator, double& peak_displacement,
                 const double& yield_strength) {
  const double k = oscillator.k;
  const double c = damping;
  const double Fy = yield_strength;

  // From rest, with an elastic spring. The relative acceleration at the first point is 0 whatever
  // the ground does there.
  peak_displacement = 0.0;
  double u = 0.0;
  double v = 0.0;
  double a = 0.0;
  double restoring_force = 0.0;
  double tangent_stiffness = k;
  double elastic_max = Fy / k;
  double elastic_min = 0.0 - (Fy / k);
  double spring_state = 0.0;

  if (npts < 2) return;

  // Arrays are read 0-based here: entry i of the record is time[i - 1].
  for (std::int32_t i = 2; i <= npts; ++i) {
    const double ag_prev = ground_accel[i - 2];
    const double ag = ground_accel[i - 1];
    const double kt = tangent_stiffness;

    const double dt = time[i - 1] - time[i - 2];
    const double r1 = gamma / beta;
    const double r2 = r1 / dt;
    const double r3 = gamma / (beta * 2.0);
    const double h = (r3 - 1.0) * dt;
    const double ca = (1.0 / (beta * 2.0)) + (c * h);
    const double cv = (1.0 / (beta * dt)) + (c * r1);

    // The load increment carries the ground acceleration with its sign in the equation of motion.
    const double dp = ((ag_prev - ag) + (ca * a)) + (cv * v);
    const double k_eff = (kt + ((1.0 / beta) / (dt * dt))) + (c * r2);
    const double du = dp / k_eff;
    const double dv = ((r2 * du) - (h * a)) - (r1 * v);
    u = u + du;
    v = v + dv;

    EPP_FORCE(u, restoring_force, elastic_max, elastic_min, Fy, du, spring_state, oscillator,
              tangent_stiffness);

    // The force advances with the tangent this step's spring update left; the effective stiffness
    // above used the one the previous step left.
    restoring_force = (tangent_stiffness * du) + restoring_force;
    // The acceleration always comes from the equation of motion, never from the Newmark relation.
    a = (0.0 - (ag + restoring_force)) - (v * c);

    const double abs_u = std::fabs(u);
    if (abs_u > peak_displacement) peak_displacement = abs_u;
  }
}

}  // namespace torvek
