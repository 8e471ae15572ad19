// The oscillator an inelastic analysis integrates at a period.
#pragma once

#include "torvek/elastic_strength.hpp"

namespace torvek::hysteresis {

// On the routine's own periods (the single-precision 0.01 ... 4.00 s, as the routine grid holds them)
// the routine's oscillator, omega formed as the strength search forms it, so that an epp result there
// is measured on exactly the search's oscillator; at any other period omega = 2 pi / T in double.
// Throws std::invalid_argument unless the period is positive and finite.
OscillatorProperties analysis_oscillator(double period, double damping_ratio);

}  // namespace torvek::hysteresis
