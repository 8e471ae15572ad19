// The lane kernel built for SSE2: 4, 6 and 8 lanes in 2-wide registers.
#include <cstdint>

#include "oscillator/epp_force.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace

TORVEK_LANE_KERNEL(lane_kernel_sse2_x4, VectorLanes<2, 2>)
TORVEK_LANE_KERNEL(lane_kernel_sse2_x6, VectorLanes<2, 3>)
TORVEK_LANE_KERNEL(lane_kernel_sse2_x8, VectorLanes<2, 4>)

}  // namespace torvek
