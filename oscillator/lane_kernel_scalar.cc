// The lane kernel built for width 1, plain doubles.
#include <cstdint>

#include "oscillator/epp_force.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace

TORVEK_LANE_KERNEL(lane_kernel_scalar_x1, ScalarLanes)

}  // namespace torvek
