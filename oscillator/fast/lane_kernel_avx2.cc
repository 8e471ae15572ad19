// The lane kernel built for AVX2: 4 to 16 lanes in 4-wide registers, and a one-lane build for
// passes that carry a single question (one dependency chain runs no faster in a vector).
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

// Every build takes GCC's default scheduling. The 16-lane build once had a copy of its own scheduled
// with the register pressure in view (-fschedule-insns -fsched-pressure), which spilled less with the
// full step; with the step that passes of peaks take (without h a) the default schedule spills less
// and ran 7-20 % faster in alternating runs, so the copy is gone.
// No build is wider than 16 lanes: none ran faster per lane-step (one pass over Castaic at nsub 10,
// ns per step per lane, alternating runs on 24 December 2026). 20, 24 and 32 lanes in 5, 6 and 8
// registers spill and ran at 1.24-1.31, 1.13-1.33 and 1.18-1.25 against 1.03-1.17 for 16. The same
// widths with their lanes' state in an array in L1, walking groups of 4 or 8 lanes through each step
// (no spills, but 41 instructions for each 4 lanes), 1.21-1.25 and 1.28-1.33. Two groups whose steps
// are skewed by half a step in the order of the code (one group's work after its divisions placed
// beside the other's divisions), at 16, 24 and 32 lanes, 1.00-1.07, 0.99-1.04 and 0.99-1.05 against
// 1.01-1.09 for this 16-lane build: within the noise. Up to 16 lanes a step costs about the chain of
// one register (30 cycles) plus 3-4 cycles for each further register, the divisions of all registers
// falling due together on one divider; beyond that, at 8.5 to 10 instructions a lane-step, the
// instructions the core keeps in flight, not the chains, set the cost (2.4-2.8 cycles a lane-step).
extern const LaneKernelBuilds kAvx2LaneBuilds =
    describe_builds<ScalarLanes, VectorLanes<4, 1>, VectorLanes<4, 2>, VectorLanes<4, 3>, VectorLanes<4, 4>>();

}  // namespace torvek
