// Test support: every spring law of the registry, each at the alphas a test wants (a law whose
// post-yield tangent is fixed at 0 only), so that a test sweeping the laws covers a new one without
// an edit.
#pragma once

#include <initializer_list>
#include <vector>

#include "torvek/hysteresis.hpp"

namespace torvek::testing {

inline std::vector<SpringParameters> registered_springs(std::initializer_list<double> ratios) {
  std::vector<SpringParameters> out;
  for (const SpringLaw& law : spring_laws()) {
    if (law.alpha == AlphaRule::fixed) {
      out.push_back({std::string(law.name), 0.0});
      continue;
    }
    for (const double alpha : ratios) out.push_back({std::string(law.name), alpha});
  }
  return out;
}

}  // namespace torvek::testing
