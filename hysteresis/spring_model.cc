/*
 * Converts spring models to and from their names and validates a spring's alpha against its model.
 * Parsing compares with the names model_name returns, so the two directions agree.
 */
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>

#include "torvek/hysteresis.hpp"

namespace torvek {

std::string_view model_name(SpringModel model) {
  switch (model) {
    case SpringModel::bilinear: return "bilinear";
    case SpringModel::clough: return "clough";
    case SpringModel::epp: break;
  }
  // Also reached by a model without a case above, which is therefore named "epp".
  return "epp";
}

std::optional<SpringModel> parse_model(std::string_view name) {
  std::string lower(name);
  // The unsigned char cast matters: tolower is undefined for negative values other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (SpringModel m : {SpringModel::epp, SpringModel::bilinear, SpringModel::clough}) {
    if (lower == model_name(m)) return m;
  }
  return std::nullopt;
}

void check_spring(const SpringParameters& spring) {
  if (spring.model == SpringModel::epp) {
    // NaN compares unequal to 0, so it is refused here too.
    if (spring.alpha != 0.0) {
      throw std::invalid_argument("alpha: the epp spring has a fixed post-yield tangent (0.001 per unit "
                                  "mass); use the bilinear model for a post-yield stiffness alpha k");
    }
    return;
  }
  if (!(std::isfinite(spring.alpha) && spring.alpha >= 0.0 && spring.alpha < 1.0)) {
    throw std::invalid_argument("alpha: " + std::to_string(spring.alpha) +
                                " is not a post-yield stiffness ratio from 0 up to, not including, 1");
  }
}

}  // namespace torvek
