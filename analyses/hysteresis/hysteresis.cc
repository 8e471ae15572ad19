#include <cctype>
#include <cstdio>
#include <cmath>
#include <stdexcept>
#include <string>

#include "analyses/hysteresis/analysis_checks.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/parameters.hpp"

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
  if (const std::string problem = parameters::check_positive(value); !problem.empty()) {
    throw std::invalid_argument(std::string(measure_name(measure)) + ": " + problem);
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
  // The front ends' rule (torvek/parameters.hpp), so that the library and they word it alike.
  const std::string problem = parameters::check_alpha(spring.alpha, spring.model == SpringModel::epp);
  if (!problem.empty()) throw std::invalid_argument("alpha: " + problem);
}

}  // namespace torvek
