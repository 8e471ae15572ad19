/*
 * Lists kernel names from the registry, automatic choice first: everything compiled in, or only
 * what this CPU runs.
 */
#include "torvek/kernels.hpp"

#include "oscillator/fast/lane_kernels.hpp"

namespace torvek {

std::span<const std::string_view> kernel_names() {
  // Static because the returned span points into this vector, which must outlive the call.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out{kAutomaticKernel};
    for (const LaneKernelTarget& target : lane_kernel_targets()) out.push_back(target.name);
    return out;
  }();
  return names;
}

std::vector<std::string_view> available_kernels() {
  std::vector<std::string_view> out{kAutomaticKernel};
  // Ignores the automatic flag, so avx512 is listed where it runs although automatic selection
  // skips it.
  for (const LaneKernelTarget& target : lane_kernel_targets())
    if (target.runs_here()) out.push_back(target.name);
  return out;
}

}  // namespace torvek
