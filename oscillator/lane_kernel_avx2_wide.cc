// The 16-lane AVX2 build of the lane kernel, in a translation unit of its own so that it can be
// compiled with instruction scheduling before register allocation, aware of register pressure
// (GCC's -fschedule-insns -fsched-pressure, see CMakeLists.txt). At 16 lanes a lane quantity takes
// four of the sixteen registers and the body's state cannot stay in registers; scheduled with the
// pressure in view the step spills less and runs 5-8 % faster, while the narrower builds, whose
// state fits, run slower with the same options and stay in lane_kernel_avx2.cc.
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

std::int32_t avx2_lane_kernel_x16(const StepCoefficients* steps, std::int32_t step_count, const double* stiffness,
                                  const double* damping, const double* strength, const double* exit_ratio,
                                  double* peak) {
  return KernelBody<VectorLanes<4, 4>>::run(steps, step_count, stiffness, damping, strength, exit_ratio, peak);
}

}  // namespace torvek
