// The lane kernel built for AVX2: 4 to 16 lanes in 4-wide registers, and a one-lane build for
// passes that carry a single question (one dependency chain runs no faster in a vector).
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "oscillator/epp_force.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace

// A second copy of the body for the 16-lane build, scheduled before register allocation with the
// register pressure in view (GCC's -fschedule-insns -fsched-pressure). At 16 lanes a lane quantity
// takes four of the sixteen registers and the body's state cannot stay in registers; scheduled with
// the pressure in view, the step spills less and runs 5-8 % faster. The narrower builds, whose state
// fits, run slower with the same options and keep the defaults.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif
namespace pressure_scheduled {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace
}  // namespace pressure_scheduled
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

extern const LaneKernelTarget kAvx2LaneKernels =
    describe_target<ScalarLanes, VectorLanes<4, 1>, VectorLanes<4, 2>, VectorLanes<4, 3>,
                    pressure_scheduled::KernelBody<pressure_scheduled::VectorLanes<4, 4>>>(Kernel::avx2);

}  // namespace torvek
