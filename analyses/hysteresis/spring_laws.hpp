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
#include "analyses/hysteresis/deteriorating_spring.hpp"
#include "analyses/hysteresis/flag_spring.hpp"
#include "analyses/hysteresis/routine_epp_spring.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek::hysteresis {

// How far a step against the sign of the force stays elastic (slope k). A law that unloads to zero
// force does so whatever it has been through. Under kinematic hardening the elastic range moves
// with the plastic displacement and stays 2 Fy wide in force, so from the backbone a step is
// elastic over a change of 2 Fy, which a hardened force beyond 2 Fy exceeds before it reaches zero.
// A flag-shaped law unloads elastically from its backbone over the flag's height only
// (Law::flag_height), then along its lower line.
enum class ElasticUnloading { to_zero_force, over_two_fy, over_flag_height };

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

// The parameters of the deteriorating laws (deteriorating_spring.hpp), in the order
// DeterioratingLaw::parameters_from reads them. Every default turns its feature off, so the
// peak-oriented law with no parameters is clough; a study gives the calibrated ones.
inline constexpr double kNoLimit = DeterioratingParameters::kNone;
inline constexpr LawParameter kCappedBackboneParameters[] = {
    {"cap_ductility", "capping displacement over dy, inf: no cap", 1, kNoLimit, false, true,
     kNoLimit},
    {"cap_slope", "post-capping stiffness over k", -1, 0, false, false, -0.1},
    {"residual", "residual strength over Fy; 0: failure where the post-capping line reaches zero",
     0, 1, true, false, 0},
    {"ultimate_ductility", "ultimate displacement over dy, where the force drops to zero", 1,
     kNoLimit, false, true, kNoLimit},
    {"lambda_strength", "yield strength and hardening: energy capacity over Fy dy, inf: none", 0,
     kNoLimit, false, true, kNoLimit},
    {"lambda_cap", "post-capping line: energy capacity over Fy dy, inf: none", 0, kNoLimit, false,
     true, kNoLimit},
    {"lambda_unloading", "unloading stiffness: energy capacity over Fy dy, inf: none", 0, kNoLimit,
     false, true, kNoLimit},
    {"exponent", "c of beta = (E_i / (E_t - sum E_j))^c", 0, 10, false, true, 1},
};
inline constexpr LawParameter kPinchedParameters[] = {
    kCappedBackboneParameters[0], kCappedBackboneParameters[1], kCappedBackboneParameters[2],
    kCappedBackboneParameters[3], kCappedBackboneParameters[4], kCappedBackboneParameters[5],
    kCappedBackboneParameters[6], kCappedBackboneParameters[7],
    {"pinch_force", "kappa_f: force of the break point over the target's", 0, 1, false, true, 0.25},
    {"pinch_displacement",
     "kappa_d: where the break point lies from the change of sign to the target, as a fraction", 0,
     1, false, false, 0.5},
};

template <bool Pinching>
struct DeterioratingLaw {
  static DeterioratingParameters parameters_from(const std::vector<double>& v) {
    DeterioratingParameters p;
    p.cap_ductility = v[0];
    p.cap_slope = v[1];
    p.residual = v[2];
    p.ultimate_ductility = v[3];
    p.lambda_strength = v[4];
    p.lambda_cap = v[5];
    p.lambda_unloading = v[6];
    p.exponent = v[7];
    p.pinching = Pinching;
    if constexpr (Pinching) {
      p.pinch_force = v[8];
      p.pinch_displacement = v[9];
    }
    return p;
  }
};

struct ImkPeakLaw : DeterioratingLaw<false> {
  static constexpr SpringLaw info{
      "imk",
      "peak-oriented with a capped backbone (post-capping slope, residual strength, ultimate "
      "displacement) and cyclic deterioration driven by the hysteretic energy (modified "
      "Ibarra-Medina-Krawinkler); clough when no parameter is given",
      AlphaRule::post_yield_ratio,
      "",
      false,
      kCappedBackboneParameters};
  static constexpr ElasticUnloading unloading = ElasticUnloading::to_zero_force;
  static DeterioratingSpring make(double k, double yield_strength, const SpringParameters& s) {
    return DeterioratingSpring(k, yield_strength, s.alpha, parameters_from(law_parameter_values(s)));
  }
  static DeterioratingSpring make(double k, double yield_strength, double alpha) {
    return make(k, yield_strength, SpringParameters{std::string(info.name), alpha});
  }
};

struct ImkPinchingLaw : DeterioratingLaw<true> {
  static constexpr SpringLaw info{
      "imk-pinching",
      "imk with pinched reloading: first toward a break point (pinch_force, pinch_displacement), "
      "then toward the peak",
      AlphaRule::post_yield_ratio,
      "",
      false,
      kPinchedParameters};
  static constexpr ElasticUnloading unloading = ElasticUnloading::to_zero_force;
  static DeterioratingSpring make(double k, double yield_strength, const SpringParameters& s) {
    return DeterioratingSpring(k, yield_strength, s.alpha, parameters_from(law_parameter_values(s)));
  }
  static DeterioratingSpring make(double k, double yield_strength, double alpha) {
    return make(k, yield_strength, SpringParameters{std::string(info.name), alpha});
  }
};

inline constexpr LawParameter kFlagParameters[] = {
    {"beta", "the flag's height over (1 - alpha) Fy: 0 nonlinear elastic, 1 closed at the origin",
     0, 1, true, true, 0.8},
};

struct FlagLaw {
  static constexpr SpringLaw info{
      "flag",
      "flag-shaped, self-centring: bilinear loading, unloading over the flag's height beta (1 - "
      "alpha) Fy to a lower line that returns through the origin",
      AlphaRule::post_yield_ratio,
      "",
      false,
      kFlagParameters};
  // The suite's elastic range from the backbone: the flag's height.
  static constexpr ElasticUnloading unloading = ElasticUnloading::over_flag_height;
  static double flag_height(double yield_strength, double alpha) {
    return kFlagParameters[0].default_value * (1.0 - alpha) * yield_strength;
  }
  static FlagSpring make(double k, double yield_strength, const SpringParameters& s) {
    return FlagSpring(k, yield_strength, s.alpha, law_parameter_values(s)[0]);
  }
  static FlagSpring make(double k, double yield_strength, double alpha) {
    return make(k, yield_strength, SpringParameters{std::string(info.name), alpha});
  }
};

template <class... Laws>
struct SpringLawList {};

// The registry, the default law first.
using SpringLaws =
    SpringLawList<EppLaw, BilinearLaw, CloughLaw, ImkPeakLaw, ImkPinchingLaw, FlagLaw>;

}  // namespace torvek::hysteresis
