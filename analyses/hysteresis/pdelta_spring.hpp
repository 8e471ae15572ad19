// P-Delta on any spring law: the gravity load on the displaced mass adds a destabilising force
// theta k u, so the force the oscillator feels is the law's force less theta k u. Every slope of
// the law drops by theta k (the post-yield slope becomes (alpha - theta) k, negative when theta
// exceeds alpha), the law's state itself is untouched.
#pragma once

#include "analyses/hysteresis/spring_path.hpp"

namespace torvek::hysteresis {

template <class Law>
class PDeltaSpring {
 public:
  // geometric = theta k, 0 < theta < 1.
  PDeltaSpring(const Law& law, double geometric) : law_(law), g_(geometric) {}

  SpringTrial trial(double du) const {
    SpringTrial t = law_.trial(du);
    const double u = law_.displacement();
    t.force = t.force - (g_ * (u + du));
    t.tangent = t.tangent - g_;
    // The work of -g u over the step, exactly.
    t.work = t.work - ((g_ * du) * (u + (0.5 * du)));
    return t;
  }
  // The law moves along its own trial of the step (the same du gives the same path), so its state
  // never carries the rounding of adding theta k u back.
  void commit(double du, const SpringTrial& /*trial*/) { law_.commit(du, law_.trial(du)); }

  double displacement() const { return law_.displacement(); }
  double force() const { return law_.force() - (g_ * law_.displacement()); }
  double tangent() const { return law_.tangent() - g_; }
  double stiffness() const { return law_.stiffness(); }
  bool yielding() const { return law_.yielding(); }
  // Where the law's own force is zero: the residual displacement once the motion ends.
  double plastic_displacement() const { return law_.plastic_displacement(); }
  // The energy the spring gives back: the law's strain energy less the gravity load's potential.
  double stored_energy() const {
    const double f = law_.force();
    const double u = law_.displacement();
    return ((f * f) / (2.0 * law_.stiffness())) - ((0.5 * g_) * (u * u));
  }
  double softest_slope() const {
    if constexpr (requires { law_.softest_slope(); }) {
      return law_.softest_slope() - g_;
    } else {
      return 0.0 - g_;
    }
  }
  // The law's own failure, or the gravity load overcoming the yielding spring: the force with
  // P-Delta has turned against the law's own, so nothing holds the drift back.
  bool collapsed() const {
    if constexpr (requires { law_.collapsed(); }) {
      if (law_.collapsed()) return true;
    }
    return law_.yielding() && (law_.force() * force()) < 0.0;
  }
  const Law& law() const { return law_; }

 private:
  Law law_;
  double g_;
};

}  // namespace torvek::hysteresis
