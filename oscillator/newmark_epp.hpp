// Newmark integration of one elastic-perfectly-plastic oscillator of unit mass over a record.
#pragma once

#include <cstdint>

#include "oscillator/oscillator_record.hpp"

namespace torvek {

// The average-acceleration member of Newmark's family, which the strength search always uses.
inline constexpr double kNewmarkGamma = 0.5;
inline constexpr double kNewmarkBeta = 0.25;

// Integrates a + c v + fs(u) = -ag from rest over npts points and returns the peak |u| in
// peak_displacement (0 when npts < 2). `time` and `ground_accel` hold npts entries each. Every step
// recomputes its coefficients from its own length, so the record need not be evenly spaced.
// This is the literal reference integrator: every faster kernel must reproduce it bit for bit.
void NEWMARK_EPP(const std::int32_t& npts, const double* time, const double& gamma,
                 const double& beta, const double* ground_accel, const double& damping,
                 const OscillatorRecord& oscillator, double& peak_displacement,
                 const double& yield_strength);

}  // namespace torvek
