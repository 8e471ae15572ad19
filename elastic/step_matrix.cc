#include "elastic/step_matrix.hpp"
#include "torvek/portable_math.hpp"

#include <cmath>

namespace torvek::elastic {
namespace {

// The free-vibration part, from the impulse response g(t) = exp(-xi omega t) sin(omega_d t) /
// omega_d and its derivative. No cancellation here: every term is of the order of the result.
void free_vibration(double omega, double xi, double h, StepMatrix& m) {
  const double omega_d = omega * std::sqrt(1.0 - xi * xi);
  const double decay = torvek::math::exp(-xi * omega * h);
  const double s = torvek::math::sin(omega_d * h) / omega_d;  // sin(omega_d h) / omega_d, finite as xi -> 1
  const double c = torvek::math::cos(omega_d * h);
  const double g = decay * s;
  m.uu = decay * (c + xi * omega * s);
  m.uv = g;
  m.vu = -omega * omega * g;
  m.vv = decay * (c - xi * omega * s);
}

}  // namespace

StepMatrix closed_form_step_matrix(double omega, double xi, double h) {
  StepMatrix m{};
  free_vibration(omega, xi, h, m);
  // The ramp a(t) = a0 + (a1 - a0) t / h has the particular solution p0 + p1 t with
  //   p1 = -(a1 - a0) / (omega^2 h),  p0 = -a0 / omega^2 + 2 xi (a1 - a0) / (omega^3 h);
  // from rest the state after the step is the particular solution at h plus the free vibration
  // of the initial offset (-p0, -p1).
  const double w2 = omega * omega;
  const double dp0_da0 = -1.0 / w2 - 2.0 * xi / (w2 * omega * h);
  const double dp0_da1 = 2.0 * xi / (w2 * omega * h);
  const double dp1_da0 = 1.0 / (w2 * h);
  const double dp1_da1 = -1.0 / (w2 * h);
  m.ua0 = (1.0 - m.uu) * dp0_da0 + (h - m.uv) * dp1_da0;
  m.ua1 = (1.0 - m.uu) * dp0_da1 + (h - m.uv) * dp1_da1;
  m.va0 = -m.vu * dp0_da0 + (1.0 - m.vv) * dp1_da0;
  m.va1 = -m.vu * dp0_da1 + (1.0 - m.vv) * dp1_da1;
  return m;
}

StepMatrix series_step_matrix(double omega, double xi, double h) {
  StepMatrix m{};
  free_vibration(omega, xi, h, m);
  // From rest, u(h) = -integral_0^h g(s) a(h - s) ds and v(h) the same with g'. With the Taylor
  // coefficients q_k = g^(k)(0) h^k / k! (q_0 = 0, q_1 = h, and g'' = -2 xi omega g' - omega^2 g):
  //   ua0 = -h sum q_k / (k + 2)        ua1 = -h sum q_k / ((k + 1)(k + 2))
  //   va0 = -sum q_(k+1) (k + 1) / (k + 2)   va1 = -sum q_(k+1) / (k + 2)
  // Terms fall like (2 omega h)^k / k!, with little cancellation for omega h <= 1.
  const double a = 2.0 * xi * omega * h;
  const double b = (omega * h) * (omega * h);
  double q_prev = 0.0;  // q_k
  double q = h;         // q_(k+1)
  double ua0 = 0, ua1 = 0, va0 = 0, va1 = 0;
  for (int k = 0; k < 200; ++k) {
    const double kd = k;
    ua0 += q_prev / (kd + 2.0);
    ua1 += q_prev / ((kd + 1.0) * (kd + 2.0));
    va0 += q * (kd + 1.0) / (kd + 2.0);
    va1 += q / (kd + 2.0);
    const double q_next = -a * q / (kd + 2.0) - b * q_prev / ((kd + 1.0) * (kd + 2.0));
    q_prev = q;
    q = q_next;
    if (k > 2 && std::fabs(q_prev) + std::fabs(q) <= 1e-20 * h) break;
  }
  m.ua0 = -h * ua0;
  m.ua1 = -h * ua1;
  m.va0 = -va0;
  m.va1 = -va1;
  return m;
}

StepMatrix exact_step_matrix(double omega, double xi, double h) {
  return omega * h <= 1.0 ? series_step_matrix(omega, xi, h)
                          : closed_form_step_matrix(omega, xi, h);
}

}  // namespace torvek::elastic
