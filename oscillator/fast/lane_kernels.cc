#include "oscillator/fast/lane_kernels.hpp"

#include <stdexcept>
#include <string>

namespace torvek {

// Defined by the kernel translation units, each beside the body it builds.
extern const LaneKernelTarget kAvx2LaneKernels;
extern const LaneKernelTarget kSse2LaneKernels;
extern const LaneKernelTarget kScalarLaneKernels;

namespace {
// The one priority list: the widest instruction set first.
const LaneKernelTarget* const kTargets[] = {&kAvx2LaneKernels, &kSse2LaneKernels, &kScalarLaneKernels};
}  // namespace

std::span<const LaneKernelTarget* const> lane_kernel_targets() { return kTargets; }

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
  for (const LaneKernelTarget* target : kTargets) {
    if (requested == Kernel::automatic ? !kernel_supported(target->kind) : target->kind != requested) continue;
    if (!kernel_supported(target->kind)) break;
    LaneKernel k{target->kind, 0, target->count, {}, {}};
    for (int j = 0; j < target->count; ++j) {
      k.widths[j] = target->variants[j].width;
      k.runs[j] = target->variants[j].run;
    }
    k.width = k.widths[k.count - 1];
    return k;
  }
  throw std::invalid_argument("the " + std::string(kernel_name(requested)) + " kernel does not run on this CPU");
}

}  // namespace torvek
