// Spring laws of the inelastic analyses (which hysteresis the oscillator's spring follows) and the
// ways their strength is given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvek {

enum class SpringModel {
  epp,  // the strength search's elastic-perfectly-plastic spring: post-yield tangent 0.001 per unit
        // mass, stepped exactly as the search steps it (its histories, bit for bit)
  bilinear,  // kinematic hardening, post-yield stiffness alpha k; alpha = 0 is exactly
             // elastic-perfectly- plastic, solved to equilibrium in every step
  clough,  // peak-oriented stiffness-degrading (modified Clough) on the bilinear backbone of alpha
};

struct SpringParameters {
  SpringModel model = SpringModel::epp;
  double alpha =
      0;  // post-yield stiffness over elastic stiffness, 0 <= alpha < 1; bilinear and clough
};

// How a spring law takes alpha.
enum class AlphaRule {
  fixed,             // the law's post-yield tangent is its own: alpha must be 0
  post_yield_ratio,  // post-yield stiffness alpha k, 0 <= alpha < 1
};

// One spring law as the front ends see it: its name, a one-line description for help texts, how it
// takes alpha, and whether the strength search integrates it with the lane kernels (their bits;
// the others take the scalar hysteretic integrator, a few times slower).
struct SpringLaw {
  SpringModel model;
  std::string_view name;
  std::string_view description;
  AlphaRule alpha;
  std::string_view
      fixed_tangent;  // AlphaRule::fixed: the post-yield tangent the law keeps, as messages name it
  bool lane_kernels;
};

// Every spring law, the default (epp) first.
std::span<const SpringLaw> spring_laws();
// The names of the laws the strength search integrates off the lane kernels, for messages:
// "bilinear or clough".
std::string laws_off_the_lane_kernels();
// The names of the laws that take a post-yield stiffness ratio alpha: "bilinear and clough".
std::string laws_taking_alpha();
// The entry of a model (the default law's for a value no entry has).
const SpringLaw& spring_law(SpringModel model);

std::string_view model_name(SpringModel model);  // the entry's name: "epp", "bilinear", ...
std::optional<SpringModel> parse_model(std::string_view name);  // those names, case-insensitive

// How the yield strength of an oscillator is given.
enum class StrengthMeasure {
  yield_strength,     // Fy itself, per unit mass, in the record's acceleration unit
  yield_coefficient,  // Cy: Fy = Cy g, g standard gravity in the record's unit
  reduction_factor,   // R: Fy = Fe / R, Fe the elastic strength of the oscillator under the record
  target_ductility,   // mu: Fy from the verified strength search for that ductility, searched with
                      // the history's own spring law; response histories only
};

std::string_view measure_name(StrengthMeasure measure);  // "strength", "cy", "R", "ductility"

// Fy from a value of the measure (not target_ductility, which needs the search). Throws
// std::invalid_argument unless the value is finite and above 0.
double resolve_strength(StrengthMeasure measure, double value, double elastic_strength,
                        double gravity);

// Throws std::invalid_argument when alpha is not in [0, 1), or is not 0 for a law whose post-yield
// tangent is fixed (epp).
void check_spring(const SpringParameters& spring);

}  // namespace torvek
