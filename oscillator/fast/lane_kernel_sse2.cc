// The lane kernel built for SSE2: 4, 6 and 8 lanes in 2-wide registers, and a one-lane build.
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "oscillator/epp_force.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/fast/lane_kernel.inc"
}  // namespace

extern const LaneKernelBuilds kSse2LaneBuilds =
    describe_builds<ScalarLanes, VectorLanes<2, 2>, VectorLanes<2, 3>, VectorLanes<2, 4>>();

}  // namespace torvek
