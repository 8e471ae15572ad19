// The lane kernel built for AVX2: 4 to 16 lanes in 4-wide registers, and a one-lane build for
// passes that carry a single question (one dependency chain runs no faster in a vector). The
// 16-lane build is compiled in lane_kernel_avx2_wide.cc.
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "oscillator/epp_force.hpp"
#include "oscillator/lane_kernel_avx2_wide.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace

extern const LaneKernelTarget kAvx2LaneKernels = describe_target<ScalarLanes, VectorLanes<4, 1>, VectorLanes<4, 2>, VectorLanes<4, 3>,
                                                                    BuiltElsewhere<VectorLanes<4, 4>, &avx2_lane_kernel_x16>>(
    Kernel::avx2);

}  // namespace torvek
