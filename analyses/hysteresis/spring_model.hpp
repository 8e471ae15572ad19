// Runs a function with the spring law a SpringParameters names, built for one oscillator. The
// integration loop is instantiated once per law, so the spring is never reached through a virtual call.
#pragma once

#include "analyses/hysteresis/bilinear_spring.hpp"
#include "analyses/hysteresis/clough_spring.hpp"
#include "analyses/hysteresis/routine_epp_spring.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek::hysteresis {

template <class Function>
decltype(auto) with_spring(const SpringParameters& spring, double k, double yield_strength, Function&& f) {
  switch (spring.model) {
    case SpringModel::bilinear: {
      BilinearSpring s(k, yield_strength, spring.alpha);
      return f(s);
    }
    case SpringModel::clough: {
      CloughSpring s(k, yield_strength, spring.alpha);
      return f(s);
    }
    case SpringModel::epp:
    default: {
      RoutineEppSpring s(k, yield_strength);
      return f(s);
    }
  }
}

}  // namespace torvek::hysteresis
