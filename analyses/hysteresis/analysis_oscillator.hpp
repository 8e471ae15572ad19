// The oscillator an inelastic analysis integrates at a period.
#pragma once

#include "torvek/oscillator.hpp"

namespace torvek::hysteresis {

// omega = 2 pi / T in double precision at every period, the oscillator of the verified strength
// search and of the elastic strength Fe, so that a strength the verified search reports, handed to
// an analysis with the epp model, gives back the demand the search achieved, bit for bit. Throws
// std::invalid_argument unless the period is positive and finite.
OscillatorProperties analysis_oscillator(double period, double damping_ratio);

}  // namespace torvek::hysteresis
