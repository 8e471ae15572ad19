// The AVX2 lane kernel's 16-lane build, defined in lane_kernel_avx2_wide.cc and described with the
// other AVX2 builds in lane_kernel_avx2.cc.
#pragma once

#include <cstdint>

#include "oscillator/step_coefficients.hpp"

namespace torvek {

// A LaneKernelFn for VectorLanes<4, 4>.
std::int32_t avx2_lane_kernel_x16(const StepCoefficients* steps, std::int32_t step_count, const double* stiffness,
                                  const double* damping, const double* strength, const double* exit_ratio,
                                  double* peak);

}  // namespace torvek
