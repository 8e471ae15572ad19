// Spring laws of the inelastic analyses: which hysteresis the oscillator's spring follows.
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

// Throws std::invalid_argument when alpha is not in [0, 1), or is not 0 for epp (whose post-yield
// tangent is fixed).
void check_spring(const SpringParameters& spring);

}  // namespace torvek
