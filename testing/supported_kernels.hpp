// Test support: the lane kernels this CPU runs, narrowest first.
#pragma once

#include <vector>

#include "oscillator/fast/lane_kernels.hpp"
#include "torvek/torvek.hpp"

namespace torvek::testing {

inline std::vector<Kernel> supported_kernels() {
  std::vector<Kernel> out;
  for (const Kernel k : {Kernel::scalar, Kernel::sse2, Kernel::avx2})
    if (kernel_supported(k)) out.push_back(k);
  return out;
}

}  // namespace torvek::testing
