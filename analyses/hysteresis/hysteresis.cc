#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <stdexcept>
#include <string>

#include "analyses/hysteresis/analysis_checks.hpp"
#include "analyses/hysteresis/spring_laws.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek {
using hysteresis::decimal;

namespace {
template <class... Laws>
constexpr std::array<SpringLaw, sizeof...(Laws)> law_table(hysteresis::SpringLawList<Laws...>) {
  return {Laws::info...};
}
constexpr auto kSpringLaws = law_table(hysteresis::SpringLaws{});
}  // namespace

std::span<const SpringLaw> spring_laws() { return kSpringLaws; }

const SpringLaw& spring_law(SpringModel model) {
  for (const SpringLaw& law : kSpringLaws)
    if (law.model == model) return law;
  return kSpringLaws.front();
}

std::string_view model_name(SpringModel model) { return spring_law(model).name; }

std::optional<SpringModel> parse_model(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const SpringLaw& law : kSpringLaws) {
    if (lower == law.name) return law.model;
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
  const SpringLaw& law = spring_law(spring.model);
  if (law.alpha == AlphaRule::fixed) {
    if (spring.alpha != 0.0) {
      throw std::invalid_argument("alpha: the " + std::string(law.name) + " spring has a fixed post-yield tangent (" +
                                  std::string(law.fixed_tangent) +
                                  "); use the bilinear model for a post-yield stiffness alpha k");
    }
    return;
  }
  if (!(std::isfinite(spring.alpha) && spring.alpha >= 0.0 && spring.alpha < 1.0)) {
    throw std::invalid_argument("alpha: " + decimal(spring.alpha) +
                                " is not a post-yield stiffness ratio from 0 up to, not including, 1");
  }
}

}  // namespace torvek
