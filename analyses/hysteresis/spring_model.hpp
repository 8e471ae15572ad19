// Runs a function with the spring law a SpringParameters names, built for one oscillator. The
// integration loop is instantiated once per law of the registry (spring_laws.hpp), so the spring is
// never reached through a virtual call.
#pragma once

#include "analyses/hysteresis/spring_laws.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek::hysteresis {

namespace detail {
// The first law of the registry stands in for a model no entry has.
template <class Default, class Function>
decltype(auto) with_law(const SpringParameters& spring, double k, double yield_strength,
                        Function& f, SpringLawList<>) {
  auto s = Default::make(k, yield_strength, spring.alpha);
  return f(s);
}

template <class Default, class Function, class Law, class... Rest>
decltype(auto) with_law(const SpringParameters& spring, double k, double yield_strength,
                        Function& f, SpringLawList<Law, Rest...>) {
  if (spring.model == Law::info.model) {
    auto s = Law::make(k, yield_strength, spring.alpha);
    return f(s);
  }
  return with_law<Default>(spring, k, yield_strength, f, SpringLawList<Rest...>{});
}

template <class Default, class... Laws, class Function>
decltype(auto) with_registered_law(const SpringParameters& spring, double k, double yield_strength,
                                   Function& f, SpringLawList<Default, Laws...> laws) {
  return with_law<Default>(spring, k, yield_strength, f, laws);
}
}  // namespace detail

template <class Function>
decltype(auto) with_spring(const SpringParameters& spring, double k, double yield_strength,
                           Function&& f) {
  return detail::with_registered_law(spring, k, yield_strength, f, SpringLaws{});
}

}  // namespace torvek::hysteresis
