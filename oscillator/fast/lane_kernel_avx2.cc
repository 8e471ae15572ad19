// The lane kernel built for AVX2: 4 to 16 lanes in 4-wide registers, and a one-lane build for
// passes that carry a single question (one dependency chain runs no faster in a vector).
#include <cstdint>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "oscillator/epp_force.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

// On x86 this file is built with its instruction set and without FMA (oscillator/CMakeLists.txt);
// a build that lost its flags would still give the same bits, only slowly, so it is stopped here.
#if (defined(__x86_64__) || defined(__i386__)) && (!defined(__AVX2__) || defined(__FMA__))
#error "lane_kernel_avx2.cc must be built with -mavx2 -mno-fma"
#endif

namespace torvek {
namespace {
#include "oscillator/fast/lane_kernel.inc"
}  // namespace

// Every build takes GCC's default scheduling: with the step that passes of peaks take (without h a)
// it spills less than scheduling with the register pressure in view (-fschedule-insns
// -fsched-pressure), which helped only the full step.
// No build is wider than 16 lanes: wider ones were no faster per lane-step, whether in more
// registers (they spill), with the lanes' state in an array in L1 walked group by group (no spills,
// but many more instructions), or as two groups skewed by half a step. Up to 16 lanes a step costs
// about the chain of one register plus a few cycles for each further register, the divisions of all
// registers falling due together on one divider; beyond that the instructions the core keeps in
// flight, not the chains, set the cost. bench/README.md gives the figures.
extern const LaneKernelBuilds kAvx2LaneBuilds =
    describe_builds<ScalarLanes, VectorLanes<4, 1>, VectorLanes<4, 2>, VectorLanes<4, 3>,
                    VectorLanes<4, 4>>();

}  // namespace torvek
