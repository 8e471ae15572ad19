#include "analyses/tests/newmark_reference.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace torvek::reference {

ReferenceBilinear::ReferenceBilinear(double k, double fy, double alpha)
    : k_(k), fy_(fy), alpha_(alpha), kt_(k) {}

SpringPoint ReferenceBilinear::at(double du) const {
  if (du == 0) return {f_, kt_};
  // Elastic predictor, then the return to whichever post-yield line it overshoots: the path from
  // the accepted state is monotone, elastic until it meets that line and along it afterwards.
  const double u = u_ + du;
  const double trial = f_ + k_ * du;
  const double upper = (1 - alpha_) * fy_ + alpha_ * k_ * u;
  const double lower = -(1 - alpha_) * fy_ + alpha_ * k_ * u;
  if (trial > upper) return {upper, alpha_ * k_};
  if (trial < lower) return {lower, alpha_ * k_};
  return {trial, k_};
}

void ReferenceBilinear::accept(double du) {
  const SpringPoint p = at(du);
  u_ += du;
  f_ = p.force;
  kt_ = p.tangent;
}

ReferenceClough::ReferenceClough(double k, double fy, double alpha)
    : k_(k), fy_(fy), hard_(alpha * k), dy_(fy / k), kt_(k) {
  peak_u_[0] = dy_;
  peak_f_[0] = fy_;
  peak_u_[1] = -dy_;
  peak_f_[1] = -fy_;
}

double ReferenceClough::backbone(double u, double side) const {
  return side * fy_ + hard_ * (u - side * dy_);
}

// The path from the accepted state (u_, f_) to u_ + du, segment by segment. `side` is the direction
// of motion (+1 or -1); "ahead" means further in that direction.
ReferenceClough::Walk ReferenceClough::walk(double du) const {
  const double side = du > 0 ? 1.0 : -1.0;
  const int s = du > 0 ? 0 : 1;
  const double end = u_ + du;
  const auto ahead = [&](double a, double b) { return side * (a - b) > 0; };
  Walk w;
  double x = u_, g = f_;
  const auto elastic = [&] { return SpringPoint{g + k_ * (end - x), k_}; };
  // From (x, g) with slope k until the backbone, then along it.
  const auto elastic_then_backbone = [&] {
    const double meets = x + (backbone(x, side) - g) / (k_ - hard_);
    if (!ahead(end, meets)) {
      w.end = elastic();
    } else {
      w.end = {backbone(end, side), hard_};
      w.on_backbone = true;
    }
    return w;
  };

  double anchor = zero_[s];
  if (side * g < 0) {
    // The force opposes the motion: elastic unloading down to zero force first.
    const double zero = x - g / k_;
    if (!ahead(end, zero)) {
      w.end = elastic();
      if (end == zero) {
        w.crossed_zero = true;
        w.zero_at = zero;
      }
      return w;
    }
    w.crossed_zero = true;
    w.zero_at = zero;
    x = zero;
    g = 0;
    anchor = zero;
  }
  if (!yielded_) return elastic_then_backbone();

  const double peak_u = peak_u_[s], peak_f = peak_f_[s];
  const double span = peak_u - anchor;
  if (side * span > 0) {
    const double slope = peak_f / span;
    if (slope < k_) {
      // Slope k from (x, g) up to the reloading line through (anchor, 0) and the peak.
      const double gap = std::max(0.0, side * (slope * (x - anchor) - g));
      const double meets = x + side * gap / (k_ - slope);
      if (ahead(peak_u, meets)) {
        if (!ahead(end, meets)) {
          w.end = elastic();
        } else if (!ahead(end, peak_u)) {
          w.end = {slope * (end - anchor), slope};
        } else {
          w.end = {backbone(end, side), hard_};
          w.on_backbone = true;
        }
        return w;
      }
    }
  }
  // At (or, by rounding, past) the peak: the elastic line meets the backbone there.
  return elastic_then_backbone();
}

SpringPoint ReferenceClough::at(double du) const {
  if (du == 0) return {f_, kt_};
  return walk(du).end;
}

void ReferenceClough::accept(double du) {
  if (du == 0) return;
  const Walk w = walk(du);
  const int s = du > 0 ? 0 : 1;
  const double side = du > 0 ? 1.0 : -1.0;
  if (w.crossed_zero) zero_[s] = w.zero_at;
  u_ += du;
  f_ = w.end.force;
  kt_ = w.end.tangent;
  if (w.on_backbone) yielded_ = true;
  if (yielded_ && side * (u_ - peak_u_[s]) > 0) {
    peak_u_[s] = u_;
    peak_f_[s] = f_;
  }
}

namespace {

constexpr double kBeta = 0.25;  // average acceleration
constexpr double kGamma = 0.5;
constexpr int kMaxIterations = 300;

// The increment du with  kd du + fs(u + du) - fs(u) = load : Newton on the tangent, safeguarded by
// the bracket [0, load / kd] (fs never decreases, so the residual grows at least as fast as kd).
template <class Spring>
double solve_step(const Spring& spring, double kd, double load) {
  const double f0 = spring.force();
  double lo = std::min(0.0, load / kd), hi = std::max(0.0, load / kd);
  double du = load / (kd + spring.tangent());
  for (int it = 0; it < kMaxIterations; ++it) {
    const SpringPoint p = spring.at(du);
    const double residual = kd * du + (p.force - f0) - load;
    if (residual == 0) return du;
    if (residual > 0)
      hi = du;
    else
      lo = du;
    double next = du - residual / (kd + p.tangent);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - du) <= 1e-15 * std::fabs(du) || next == du) return next;
    du = next;
  }
  throw std::runtime_error("reference step did not converge");
}

}  // namespace

template <class Spring>
double peak_displacement(const double* time, const double* ground, std::int32_t n,
                         const Oscillator& o, Spring& spring) {
  double u = 0, v = 0, a = 0, peak = 0;
  const double c = o.c;
  for (std::int32_t i = 1; i < n; ++i) {
    const double dt = time[i] - time[i - 1];
    // Effective stiffness less the spring's tangent (unit mass), and the effective load increment.
    const double kd = 1 / (kBeta * dt * dt) + kGamma / (kBeta * dt) * c;
    const double load = -(ground[i] - ground[i - 1]) + (1 / (kBeta * dt) + kGamma / kBeta * c) * v +
                        (1 / (2 * kBeta) + dt * (kGamma / (2 * kBeta) - 1) * c) * a;
    const double du = solve_step(spring, kd, load);
    spring.accept(du);
    const double dv =
        kGamma / (kBeta * dt) * du - kGamma / kBeta * v + dt * (1 - kGamma / (2 * kBeta)) * a;
    u += du;
    v += dv;
    a = -ground[i] - c * v - spring.force();
    peak = std::max(peak, std::fabs(u));
  }
  return peak;
}

template double peak_displacement(const double*, const double*, std::int32_t, const Oscillator&,
                                  ReferenceBilinear&);
template double peak_displacement(const double*, const double*, std::int32_t, const Oscillator&,
                                  ReferenceClough&);
template double peak_displacement(const double*, const double*, std::int32_t, const Oscillator&,
                                  ReferenceElastic&);

}  // namespace torvek::reference
