// A second, independent integration of the inelastic oscillator, for tests only: Newmark's average
// acceleration method with Newton-Raphson iterations in the incremental form of the textbooks
// (effective load, tangent effective stiffness, residual iteration), with its own bilinear and
// Clough spring laws written from their definitions. It shares nothing with the library's
// integrator or springs but the prepared record it integrates and the conventions that define the
// discrete problem: the oscillator starts from rest with zero relative acceleration at the
// record's first point (whatever the ground does there), the acceleration after every step comes
// from the equation of motion, and the demand is the peak |u| over every point of the prepared
// record divided by Fy / k.
//
// Each step is solved to equilibrium: Newton's iteration on the increment with the spring's
// tangent, kept inside the bracket the monotone residual gives and bisected where Newton would
// leave it (a piecewise-linear residual can make plain Newton cycle around a kink). The spring's
// state at a trial displacement is found from its state at the start of the step, along the
// monotone path to the trial point, so that the iteration never leaves a trace in the spring.
#pragma once

#include <cstdint>
#include <vector>

namespace torvek::reference {

// A spring's answer at a trial displacement: the force there and the slope of the segment it lies
// on (the slope arriving there along the step's direction).
struct SpringPoint {
  double force = 0;
  double tangent = 0;
};

// Bilinear with kinematic hardening: the elastic range, 2 (1 - alpha) Fy wide in force, slides
// along the post-yield lines f = +-(1 - alpha) Fy + alpha k u.
class ReferenceBilinear {
 public:
  ReferenceBilinear(double k, double fy, double alpha);
  SpringPoint at(double du) const;  // from the accepted state, moved by du
  void accept(double du);
  double force() const { return f_; }
  double tangent() const { return kt_; }

 private:
  double k_, fy_, alpha_;
  double u_ = 0, f_ = 0, kt_;
};

// Clough's peak-oriented law, as documented for the library's `clough` model: bilinear backbone
// (k, then alpha k beyond Fy); unloading with slope k down to zero force; reloading along the line
// from where the force last became zero towards the largest excursion reached on the side it heads
// to (that side's yield point while it has not yielded), then along the backbone from that peak
// on. An unloading that turns round before the force changes sign climbs back with slope k to the
// reloading line. Until its first yield the spring is linear elastic.
class ReferenceClough {
 public:
  ReferenceClough(double k, double fy, double alpha);
  SpringPoint at(double du) const;
  void accept(double du);
  double force() const { return f_; }
  double tangent() const { return kt_; }

 private:
  struct Walk {
    SpringPoint end;
    bool crossed_zero = false;  // the force changed sign (reached zero) from the other side
    double zero_at = 0;         // where it became zero
    bool on_backbone = false;   // the end lies on the post-yield backbone
  };
  Walk walk(double du) const;
  double backbone(double u, double side) const;  // the post-yield line of one side (+1 or -1)

  double k_, fy_, hard_, dy_;
  double u_ = 0, f_ = 0, kt_;
  bool yielded_ = false;
  // The largest excursion on each side (the yield point until the spring yields there) and where
  // the force last became zero heading to that side.
  double peak_u_[2], peak_f_[2];
  double zero_[2] = {0, 0};
};

// Every point of the prepared record (time and ground acceleration, n points) integrated with the
// spring; returns max |u|.
struct Oscillator {
  double k;  // omega^2, per unit mass
  double c;  // 2 xi omega
};
template <class Spring>
double peak_displacement(const double* time, const double* ground, std::int32_t n,
                         const Oscillator& o, Spring& spring);

// An elastic spring (the elastic strength Fe = k x its peak).
class ReferenceElastic {
 public:
  explicit ReferenceElastic(double k) : k_(k) {}
  SpringPoint at(double du) const { return {f_ + k_ * du, k_}; }
  void accept(double du) { f_ = f_ + k_ * du; }
  double force() const { return f_; }
  double tangent() const { return k_; }

 private:
  double k_, f_ = 0;
};

extern template double peak_displacement(const double*, const double*, std::int32_t,
                                         const Oscillator&, ReferenceBilinear&);
extern template double peak_displacement(const double*, const double*, std::int32_t,
                                         const Oscillator&, ReferenceClough&);
extern template double peak_displacement(const double*, const double*, std::int32_t,
                                         const Oscillator&, ReferenceElastic&);

}  // namespace torvek::reference
