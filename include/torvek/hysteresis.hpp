// Spring laws of the inelastic analyses (which hysteresis the oscillator's spring follows) and the
// ways their strength is given.
#pragma once

#include <optional>
#include <string_view>

namespace torvek {

enum class SpringModel {
  epp,       // the strength search's elastic-perfectly-plastic spring: post-yield tangent 0.001 per unit
             // mass, stepped exactly as the search steps it (its histories, bit for bit)
  bilinear,  // kinematic hardening, post-yield stiffness alpha k; alpha = 0 is exactly elastic-perfectly-
             // plastic, solved to equilibrium in every step
  clough,    // peak-oriented stiffness-degrading (modified Clough) on the bilinear backbone of alpha
};

struct SpringParameters {
  SpringModel model = SpringModel::epp;
  double alpha = 0;  // post-yield stiffness over elastic stiffness, 0 <= alpha < 1; bilinear and clough
};

std::string_view model_name(SpringModel model);                 // "epp", "bilinear", "clough"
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
double resolve_strength(StrengthMeasure measure, double value, double elastic_strength, double gravity);

// Throws std::invalid_argument when alpha is not in [0, 1), or is not 0 for epp (whose post-yield
// tangent is fixed).
void check_spring(const SpringParameters& spring);

}  // namespace torvek
