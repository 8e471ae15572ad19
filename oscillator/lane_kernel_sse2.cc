// The lane kernel built for sse2 (8 lane(s)).
#include <cstdint>

#include "oscillator/epp_force.hpp"
#include "oscillator/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {
#include "oscillator/lane_kernel.inc"
}  // namespace

std::int32_t lane_kernel_sse2_x4(const StepCoefficients* steps, std::int32_t step_count, const double* stiffness,
                      const double* damping, const double* strength, const double* exit_ratio, double* peak) {
  return KernelBody<VectorLanes<2, 2>>::run(steps, step_count, stiffness, damping, strength, exit_ratio, peak);
}

std::int32_t lane_kernel_sse2_x6(const StepCoefficients* steps, std::int32_t step_count, const double* stiffness,
                      const double* damping, const double* strength, const double* exit_ratio, double* peak) {
  return KernelBody<VectorLanes<2, 3>>::run(steps, step_count, stiffness, damping, strength, exit_ratio, peak);
}

std::int32_t lane_kernel_sse2_x8(const StepCoefficients* steps, std::int32_t step_count, const double* stiffness,
                      const double* damping, const double* strength, const double* exit_ratio, double* peak) {
  return KernelBody<VectorLanes<2, 4>>::run(steps, step_count, stiffness, damping, strength, exit_ratio, peak);
}

}  // namespace torvek
