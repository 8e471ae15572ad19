// The lane kernel built for width 1, plain doubles.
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

extern const LaneKernelBuilds kScalarLaneBuilds = describe_builds<ScalarLanes>();

}  // namespace torvek
