/*
 * Computes one spectrum from a record's time and acceleration samples, rejecting unusable lengths
 * by exception before it prepares the record and sweeps it over the periods.
 */
#include "torvek/torvek.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "driver/engine.hpp"
#include "driver/prepare_record.hpp"

namespace torvek {

Spectrum compute_spectrum(std::span<const double> time, std::span<const double> accel,
                          const SpectrumParameters& parameters, const EngineOptions& options) {
  // The preparation gets two bare pointers and a single count, so the lengths must agree here.
  if (time.size() != accel.size()) {
    throw std::invalid_argument("time and accel differ in length (" + std::to_string(time.size()) +
                                " and " + std::to_string(accel.size()) + " samples)");
  }
  // Must precede the cast below, which could not hold a larger count.
  if (time.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("a record holds at most 2^31 - 1 samples");
  }
  const auto npts = static_cast<std::int32_t>(time.size());
  const PreparedRecord record = PREPARE_RECORD(time.data(), accel.data(), npts, parameters.nsub);
  OscillatorRecord oscillator;  // every call integrates with an oscillator of its own
  return sweep_record(record, parameters.damping_ratio, parameters.target_ductility, oscillator,
                      options);
}

}  // namespace torvek
