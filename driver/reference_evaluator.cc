/*
 * Integrates one trial strength over the whole record and keeps its ductility demand, which later
 * queries read until the next integration replaces it.
 */
#include "driver/reference_evaluator.hpp"

#include "oscillator/newmark_epp.hpp"

namespace torvek {

double ductility_demand(double peak_displacement, double strength, double omega_squared) {
  const double dy = strength / omega_squared;
  const double ratio = peak_displacement / dy;
  // Zero strength with zero peak gives 0 / 0, which fails the comparison and becomes 0.
  return ratio > 0.0 ? ratio : 0.0;
}

void ReferenceEvaluator::integrate(double strength) {
  // The stiffness goes into the oscillator record before every integration.
  oscillator_.k = period_.omega_squared;
  double peak = 0.0;
  NEWMARK_EPP(record_.rec_npts, record_.time(), kNewmarkGamma, kNewmarkBeta, record_.accel(),
              period_.damping_coefficient, oscillator_, peak, strength);
  last_demand_ = ductility_demand(peak, strength, period_.omega_squared);
  ++integrations_;
}

}  // namespace torvek
