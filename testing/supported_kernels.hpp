// Test support: the lane kernels this CPU runs, narrowest first.
#pragma once

#include <string>
#include <vector>

#include "oscillator/fast/lane_kernels.hpp"

namespace torvek::testing {

inline std::vector<std::string> supported_kernels() {
  std::vector<std::string> out;
  for (const LaneKernelTarget& t : lane_kernel_targets())
    if (t.runs_here()) out.emplace_back(t.name);
  return out;
}

}  // namespace torvek::testing
