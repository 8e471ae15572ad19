/*
 * Turns a requested instruction set into a table that pairs lane widths with the kernel functions
 * built for them. An automatic request is first resolved to the widest supported set, then the
 * choice is checked against the CPU, and only then is the table built. The functions themselves
 * are only declared here, so their definitions must match these signatures exactly to link.
 */
#include "oscillator/lane_kernels.hpp"

#include <stdexcept>
#include <string>

namespace torvek {

#define TORVEK_DECLARE_KERNEL(name)                                                                 \
  std::int32_t name(const StepCoefficients*, std::int32_t, const double*, const double*, const double*, \
                    const double*, double*);
TORVEK_DECLARE_KERNEL(lane_kernel_scalar_x1)
TORVEK_DECLARE_KERNEL(lane_kernel_sse2_x4)
TORVEK_DECLARE_KERNEL(lane_kernel_sse2_x6)
TORVEK_DECLARE_KERNEL(lane_kernel_sse2_x8)
TORVEK_DECLARE_KERNEL(lane_kernel_avx2_x12)
TORVEK_DECLARE_KERNEL(lane_kernel_avx2_x8)
TORVEK_DECLARE_KERNEL(lane_kernel_avx2_x16)
#undef TORVEK_DECLARE_KERNEL

std::string_view kernel_name(Kernel kernel) {
  switch (kernel) {
    case Kernel::automatic: return "automatic";
    case Kernel::scalar: return "scalar";
    case Kernel::sse2: return "sse2";
    case Kernel::avx2: return "avx2";
  }
  return "unknown";
}

// Needs both an x86 build and a CPU that reports the feature; on other architectures only
// automatic and scalar pass.
bool kernel_supported(Kernel kernel) {
  switch (kernel) {
    case Kernel::automatic:
    case Kernel::scalar:
      return true;
    case Kernel::sse2:
#if defined(__x86_64__) || defined(__i386__)
      return __builtin_cpu_supports("sse2");
#else
      return false;
#endif
    case Kernel::avx2:
#if defined(__x86_64__) || defined(__i386__)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

LaneKernel select_lane_kernel(Kernel requested) {
  if (requested == Kernel::automatic) {
    requested = kernel_supported(Kernel::avx2) ? Kernel::avx2
                : kernel_supported(Kernel::sse2) ? Kernel::sse2
                                                 : Kernel::scalar;
  }
  // Only an explicit request can fail here, since the automatic choice ends at scalar, which
  // always passes.
  if (!kernel_supported(requested)) {
    throw std::invalid_argument("the " + std::string(kernel_name(requested)) + " kernel does not run on this CPU");
  }
  switch (requested) {
    case Kernel::avx2:
      // Widths and functions pair by index: 12 lanes, the second width, goes with the x12
      // function.
      return {Kernel::avx2, 16, {8, 12, 16}, {lane_kernel_avx2_x8, lane_kernel_avx2_x12, lane_kernel_avx2_x16}};
    case Kernel::sse2:
      return {Kernel::sse2, 8, {4, 6, 8}, {lane_kernel_sse2_x4, lane_kernel_sse2_x6, lane_kernel_sse2_x8}};
    default:
      // The single one-lane build fills all three slots, so every index stays callable.
      return {Kernel::scalar, 1, {1, 1, 1}, {lane_kernel_scalar_x1, lane_kernel_scalar_x1, lane_kernel_scalar_x1}};
  }
}

}  // namespace torvek
