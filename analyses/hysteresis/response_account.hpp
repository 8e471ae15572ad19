// What an analysis keeps from a hysteretic history: the peak, the yield excursions and the energy
// account, accumulated step by step without storing the history.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analyses/hysteresis/hysteretic_newmark.hpp"

namespace torvek::hysteresis {

// Energies per unit mass in the relative-motion form: input = kinetic + damping + spring work, with
// spring work = strain (recoverable, fs^2 / 2k) + hysteretic. Input and damping are integrated with
// the trapezoid rule over each step, consistent with the average-acceleration step (du is the
// trapezoid of v over the step); the spring work comes from the spring's own path.
class ResponseAccount {
 public:
  explicit ResponseAccount(double damping) : c_(damping) {}

  template <class Spring>
  void operator()(const StepState& s, const Spring& spring) {
    if (s.index > 0) {
      input_ = input_ +
               ((0.0 - (0.5 * (s.previous_ground_acceleration + s.ground_acceleration))) * s.du);
      damping_ = damping_ + ((c_ * (0.5 * (s.previous_velocity + s.velocity))) * s.du);
      spring_work_ = spring_work_ + s.spring_work;
    }
    kinetic_ = 0.5 * (s.velocity * s.velocity);
    const double k = spring.stiffness();
    force_ = spring.force();
    if constexpr (requires { spring.stored_energy(); }) {
      strain_ = spring.stored_energy();  // P-Delta: less the gravity load's potential
    } else {
      strain_ = (force_ * force_) / (2.0 * k);
    }
    plastic_ = spring.plastic_displacement();
    peak_ = std::max(peak_, std::fabs(s.displacement));
    peak_force_ = std::max(peak_force_, std::fabs(force_));
    if (spring.yielding() && !was_yielding_) ++excursions_;
    was_yielding_ = spring.yielding();
    const double imbalance = std::fabs(input_ - ((kinetic_ + damping_) + spring_work_));
    worst_imbalance_ = std::max(worst_imbalance_, imbalance);
    peak_input_ = std::max(peak_input_, std::fabs(input_));
  }

  double input_energy() const { return input_; }
  double kinetic_energy() const { return kinetic_; }
  double damping_energy() const { return damping_; }
  double strain_energy() const { return strain_; }
  double hysteretic_energy() const { return spring_work_ - strain_; }
  double plastic_displacement() const { return plastic_; }
  double peak_displacement() const { return peak_; }
  double peak_force() const { return peak_force_; }
  std::int32_t yield_excursions() const { return excursions_; }
  // Worst |input - (kinetic + damping + spring work)| over the largest |input|; 0 without input.
  double balance_error() const { return peak_input_ > 0.0 ? worst_imbalance_ / peak_input_ : 0.0; }

 private:
  double c_;
  double input_ = 0, damping_ = 0, spring_work_ = 0, kinetic_ = 0, strain_ = 0, force_ = 0,
         plastic_ = 0;
  double peak_ = 0, peak_force_ = 0, worst_imbalance_ = 0, peak_input_ = 0;
  std::int32_t excursions_ = 0;
  bool was_yielding_ = false;
};

}  // namespace torvek::hysteresis
