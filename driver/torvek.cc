#include "torvek/torvek.hpp"

#include "driver/fast/engine.hpp"
#include "driver/prepare_record.hpp"

namespace torvek {

Spectrum compute_spectrum(std::span<const double> time, std::span<const double> accel,
                          const SpectrumParameters& parameters, const EngineOptions& options) {
  const PreparedRecord record = prepare_caller_record(time, accel, parameters.nsub);
  OscillatorRecord oscillator;  // every call integrates with an oscillator of its own
  return sweep_record(record, parameters.damping_ratio, parameters.target_ductility, oscillator,
                      options);
}

}  // namespace torvek
