// Runs a function with the spring law a SpringParameters names, built for one oscillator. The
// integration loop is instantiated once per law of the registry (spring_laws.hpp), so the spring is
// never reached through a virtual call. A P-Delta coefficient wraps the law in PDeltaSpring.
#pragma once

#include <cstddef>

#include "analyses/hysteresis/pdelta_spring.hpp"
#include "analyses/hysteresis/spring_laws.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek::hysteresis {

namespace detail {
// index < the number of laws: spring_law_index found it in the registry this list is.
template <class Function, class Law, class... Rest>
decltype(auto) with_law(std::size_t index, const SpringParameters& spring, double k,
                        double yield_strength, Function& f, SpringLawList<Law, Rest...>) {
  if constexpr (sizeof...(Rest) > 0) {
    if (index != 0) {
      return with_law(index - 1, spring, k, yield_strength, f, SpringLawList<Rest...>{});
    }
  }
  auto s = [&] {
    if constexpr (requires { Law::make(k, yield_strength, spring); }) {
      return Law::make(k, yield_strength, spring);  // a law with parameters of its own
    } else {
      return Law::make(k, yield_strength, spring.alpha);
    }
  }();
  if constexpr (requires { s.trial(0.0); }) {
    if (spring.pdelta != 0.0) {
      PDeltaSpring<decltype(s)> with_pdelta(s, spring.pdelta * k);
      return f(with_pdelta);
    }
  }
  return f(s);
}
}  // namespace detail

// Throws std::invalid_argument when spring.model names no law (never falls back to another).
template <class Function>
decltype(auto) with_spring(const SpringParameters& spring, double k, double yield_strength,
                           Function&& f) {
  return detail::with_law(spring_law_index(spring.model), spring, k, yield_strength, f,
                          SpringLaws{});
}

}  // namespace torvek::hysteresis
