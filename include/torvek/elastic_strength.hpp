// The elastic strength Fe of an oscillator: the yield strength per unit mass it would need to stay
// elastic under a record, Fe = omega^2 x its peak elastic displacement.
//
// Fe comes from the same Newmark integrator (average acceleration, gamma 0.5, beta 0.25) on the
// same prepared record as every strength search, run with a spring that never yields. A strength Fy
// is therefore comparable with Fe to rounding: Fy = Fe is the strength at which the oscillator just
// reaches its yield displacement, the reduction factor is R = Fe / Fy, and eta = Fy / Fe does not
// depend on the record's unit or scale.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "torvek/oscillator.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

// Fe for each oscillator, in the unit of accel: omega^2 x the peak |u| of the elastic oscillator on
// the record prepared with nsub. 0 for a record without motion (or of fewer than two prepared
// points); infinite when the response overflows. The fast engine runs the lane kernels, the
// reference the literal integrator; both give the same bits. Throws std::invalid_argument when
// time and accel differ in length.
std::vector<double> elastic_strengths(std::span<const double> time, std::span<const double> accel,
                                      std::int32_t nsub,
                                      std::span<const OscillatorProperties> oscillators,
                                      const EngineOptions& options = {});

// The same at periods (seconds) with one damping ratio, using oscillator_at_period.
std::vector<double> elastic_strengths(std::span<const double> time, std::span<const double> accel,
                                      std::int32_t nsub, double damping_ratio,
                                      std::span<const double> periods,
                                      const EngineOptions& options = {});

// The ductility demand at given strengths (one per oscillator), each integrated over the whole
// prepared record: the peak |u| over the yield displacement Fy / omega^2, 0 where that is not
// positive. Used to measure what a reported strength actually achieves.
std::vector<double> ductility_demands(std::span<const double> time, std::span<const double> accel,
                                      std::int32_t nsub,
                                      std::span<const OscillatorProperties> oscillators,
                                      std::span<const double> strengths,
                                      const EngineOptions& options = {});

// Both measures in one call on one prepared record: Fe at every oscillator, and the demand (as
// ductility_demands gives it) at strengths[i] wherever that is a number, NaN elsewhere. The same
// bits as the two calls, for less: the lane kernels record each oscillator's elastic run once,
// which gives Fe and lets every demand's integration start at its first yield. Throws
// std::invalid_argument unless there is one strength per oscillator.
StrengthChecks strength_checks(std::span<const double> time, std::span<const double> accel,
                               std::int32_t nsub, std::span<const OscillatorProperties> oscillators,
                               std::span<const double> strengths,
                               const EngineOptions& options = {});

}  // namespace torvek
