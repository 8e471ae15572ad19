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

// Every build takes GCC's default scheduling. The 16-lane build once had a copy of its own scheduled
// with the register pressure in view (-fschedule-insns -fsched-pressure), which spilled less with the
// full step; with the step that passes of peaks take (without h a) the default schedule spills less
// and ran 7-20 % faster in alternating runs, so the copy is gone.
extern const LaneKernelTarget kAvx2LaneKernels =
    describe_target<ScalarLanes, VectorLanes<4, 1>, VectorLanes<4, 2>, VectorLanes<4, 3>,
                    VectorLanes<4, 4>>(Kernel::avx2);

}  // namespace torvek
