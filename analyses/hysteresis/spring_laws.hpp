// The spring-law registry: every law the inelastic analyses integrate, one entry each. An entry
// names its law, describes it, says how it takes alpha, says whether the lane kernels integrate it,
// says how far it unloads elastically (checked by the typed suite) and builds its spring for one
// oscillator. The public list (torvek::spring_laws()), the names the
// front ends accept, the verified search's choice of integrator and the integration loops of the
// response histories and the constant-strength spectra all read this list.
//
// Adding a law: its spring class (analyses/hysteresis/NAME_spring.*, the interface of
// BilinearSpring) and one entry below added to SpringLawList. Its name is its identity everywhere.
#pragma once

#include "analyses/hysteresis/bilinear_spring.hpp"
#include "analyses/hysteresis/clough_spring.hpp"
#include "analyses/hysteresis/routine_epp_spring.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek::hysteresis {

// How far a step against the sign of the force stays elastic (slope k). A law that unloads to zero
// force does so whatever it has been through. Under kinematic hardening the elastic range moves
// with the plastic displacement and stays 2 Fy wide in force, so from the backbone a step is
// elastic over a change of 2 Fy, which a hardened force beyond 2 Fy exceeds before it reaches zero.
enum class ElasticUnloading { to_zero_force, over_two_fy };

struct EppLaw {
  static constexpr SpringLaw info{"epp",
                                  "the strength search's elastic-perfectly-plastic spring "
                                  "(post-yield tangent 0.001 per unit mass)",
                                  AlphaRule::fixed,
                                  "0.001 per unit mass",
                                  true};
  static constexpr ElasticUnloading unloading = ElasticUnloading::to_zero_force;
  static RoutineEppSpring make(double k, double yield_strength, double /*alpha*/) {
    return RoutineEppSpring(k, yield_strength);
  }
};

struct BilinearLaw {
  static constexpr SpringLaw info{
      "bilinear",
      "kinematic hardening with post-yield stiffness alpha k (alpha = 0: exactly "
      "elastic-perfectly-plastic)",
      AlphaRule::post_yield_ratio,
      "",
      false};
  static constexpr ElasticUnloading unloading = ElasticUnloading::over_two_fy;
  static BilinearSpring make(double k, double yield_strength, double alpha) {
    return BilinearSpring(k, yield_strength, alpha);
  }
};

struct CloughLaw {
  static constexpr SpringLaw info{
      "clough",
      "peak-oriented stiffness-degrading (modified Clough) on the bilinear backbone "
      "of alpha",
      AlphaRule::post_yield_ratio,
      "",
      false};
  static constexpr ElasticUnloading unloading = ElasticUnloading::to_zero_force;
  static CloughSpring make(double k, double yield_strength, double alpha) {
    return CloughSpring(k, yield_strength, alpha);
  }
};

template <class... Laws>
struct SpringLawList {};

// The registry, the default law first.
using SpringLaws = SpringLawList<EppLaw, BilinearLaw, CloughLaw>;

}  // namespace torvek::hysteresis
