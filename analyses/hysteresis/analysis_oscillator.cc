/*
 * Forwards to oscillator_at_period, so inelastic and elastic analyses share one oscillator
 * definition.
 */
#include "analyses/hysteresis/analysis_oscillator.hpp"

namespace torvek::hysteresis {

OscillatorProperties analysis_oscillator(double period, double damping_ratio) {
  return oscillator_at_period(period, damping_ratio);
}

}  // namespace torvek::hysteresis
