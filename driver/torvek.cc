/*
 * Implements the C++ API: a spectrum call prepares the caller's record and sweeps it, while the
 * two kernel listings put the automatic choice first and then walk the same targets, one keeping
 * only those that run here.
 */
#include "torvek/torvek.hpp"

#include "driver/fast/engine.hpp"
#include "driver/prepare_record.hpp"
#include "oscillator/fast/lane_kernels.hpp"

namespace torvek {

std::span<const std::string_view> kernel_names() {
  // Built once, on the first call, and kept for the life of the program because the returned span
  // points into it.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out{kAutomaticKernel};
    for (const LaneKernelTarget& target : lane_kernel_targets()) out.push_back(target.name);
    return out;
  }();
  return names;
}

std::vector<std::string_view> available_kernels() {
  std::vector<std::string_view> out{kAutomaticKernel};
  for (const LaneKernelTarget& target : lane_kernel_targets())
    if (target.runs_here()) out.push_back(target.name);
  return out;
}

Spectrum compute_spectrum(std::span<const double> time, std::span<const double> accel,
                          const SpectrumParameters& parameters, const EngineOptions& options) {
  const PreparedRecord record = prepare_caller_record(time, accel, parameters.nsub);
  OscillatorRecord oscillator;  // every call integrates with an oscillator of its own
  return sweep_record(record, parameters.damping_ratio, parameters.target_ductility, oscillator,
                      options);
}

}  // namespace torvek
