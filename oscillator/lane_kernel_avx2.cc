// The lane kernel built for AVX2: 8, 12 and 16 lanes in 4-wide registers.
#include <cstdint>

#include "oscillator/epp_force.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace

TORVEK_LANE_KERNEL(lane_kernel_avx2_x8, VectorLanes<4, 2>)
TORVEK_LANE_KERNEL(lane_kernel_avx2_x12, VectorLanes<4, 3>)
TORVEK_LANE_KERNEL(lane_kernel_avx2_x16, VectorLanes<4, 4>)

}  // namespace torvek
