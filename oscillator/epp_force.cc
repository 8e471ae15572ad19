#include "oscillator/epp_force.hpp"

#include <cmath>

namespace torvek {

void EPP_FORCE(const double& displacement, double& restoring_force, double& elastic_max,
               double& elastic_min, const double& yield_strength,
               const double& displacement_increment, double& spring_state,
               const OscillatorRecord& oscillator, double& tangent_stiffness) {
  const double k = oscillator.k;
  const double c0 = kPostYieldStiffness;
  const double u = displacement;
  const double du = displacement_increment;
  const double Fy = yield_strength;

  // Elastic at entry: find where the line of slope k through (u, fs) meets each yield line, and
  // start yielding if u has left the elastic range. Both points come from the values at entry.
  if (spring_state == kElastic) {
    const double fs = restoring_force;
    const double dy = Fy / k;
    const bool parallel = !(std::fabs((0.0 - (k - c0)) / (k + c0)) > kParallelSlopeTolerance);

    double xp = dy;
    double fp = Fy;
    if (!parallel) {
      xp = ((((k * u) + Fy) - (c0 * dy)) - fs) / (k - c0);
      fp = ((xp - dy) * c0) + Fy;
    }
    const double nd = 0.0 - dy;
    const double nF = 0.0 - Fy;
    double xn = nd;
    double fn = nF;
    if (!parallel) {
      xn = ((((k * u) - (c0 * nd)) + nF) - fs) / (k - c0);
      fn = nF + ((xn - nd) * c0);
    }

    if (u > elastic_max) {
      elastic_max = xp;
      elastic_min = xp - ((2.0 * Fy) / k);
      restoring_force = fp;
      tangent_stiffness = c0;
      spring_state = kYieldingPositive;
    }
    // Tested against elastic_min as the positive branch may just have moved it.
    if (u < elastic_min) {
      restoring_force = fn;
      tangent_stiffness = c0;
      elastic_max = xn + ((2.0 * Fy) / k);
      elastic_min = xn;
      spring_state = kYieldingNegative;
    }
  }

  // Yielding: the range travels with the displacement; a reversal of the increment unloads, and the
  // range is then anchored at the end of the unloading step, not at the peak.
  if (spring_state == kYieldingPositive) {
    if (du < 0.0) {
      spring_state = kElastic;
      tangent_stiffness = k;
    }
    elastic_max = u;
    elastic_min = u - ((2.0 * Fy) / k);
  }

  if (spring_state == kYieldingNegative) {
    if (du > 0.0) {
      spring_state = kElastic;
      tangent_stiffness = k;
    }
    elastic_min = u;
    elastic_max = u + ((2.0 * Fy) / k);
  }
}

}  // namespace torvek
