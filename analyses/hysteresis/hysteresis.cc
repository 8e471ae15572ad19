#include <cctype>
#include <cstdio>
#include <cmath>
#include <stdexcept>
#include <string>

#include "analyses/hysteresis/analysis_checks.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek {
using hysteresis::decimal;

std::string_view model_name(SpringModel model) {
  switch (model) {
    case SpringModel::bilinear: return "bilinear";
    case SpringModel::clough: return "clough";
    case SpringModel::epp: break;
  }
  return "epp";
}

std::optional<SpringModel> parse_model(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (SpringModel m : {SpringModel::epp, SpringModel::bilinear, SpringModel::clough}) {
    if (lower == model_name(m)) return m;
  }
  return std::nullopt;
}

std::string_view measure_name(StrengthMeasure measure) {
  switch (measure) {
    case StrengthMeasure::yield_coefficient: return "cy";
    case StrengthMeasure::reduction_factor: return "R";
    case StrengthMeasure::target_ductility: return "ductility";
    case StrengthMeasure::yield_strength: break;
  }
  return "strength";
}

double resolve_strength(StrengthMeasure measure, double value, double elastic_strength, double gravity) {
  if (!(std::isfinite(value) && value > 0.0)) {
    throw std::invalid_argument(std::string(measure_name(measure)) + ": " + decimal(value) +
                                " is not a number above 0");
  }
  switch (measure) {
    case StrengthMeasure::yield_coefficient:
      if (!(std::isfinite(gravity) && gravity > 0.0)) {
        throw std::invalid_argument("gravity: " + decimal(gravity) + " is not a positive acceleration");
      }
      return value * gravity;
    case StrengthMeasure::reduction_factor: return elastic_strength / value;
    case StrengthMeasure::target_ductility:
      throw std::invalid_argument("ductility: a target ductility gives a strength only through the strength search");
    case StrengthMeasure::yield_strength: break;
  }
  return value;
}

void check_spring(const SpringParameters& spring) {
  if (spring.model == SpringModel::epp) {
    if (spring.alpha != 0.0) {
      throw std::invalid_argument("alpha: the epp spring has a fixed post-yield tangent (0.001 per unit "
                                  "mass); use the bilinear model for a post-yield stiffness alpha k");
    }
    return;
  }
  if (!(std::isfinite(spring.alpha) && spring.alpha >= 0.0 && spring.alpha < 1.0)) {
    throw std::invalid_argument("alpha: " + decimal(spring.alpha) +
                                " is not a post-yield stiffness ratio from 0 up to, not including, 1");
  }
}

}  // namespace torvek
