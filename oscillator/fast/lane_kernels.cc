// The lane-kernel registry: every kernel compiled in, by name. A kernel is its entry in kTargets
// below plus its own translation unit (the builds of lane_kernel.inc for its lane types, compiled
// with its instruction-set flags in oscillator/CMakeLists.txt).
#include "oscillator/fast/lane_kernels.hpp"

#include <stdexcept>
#include <string>

#include "torvek/kernels.hpp"

namespace torvek {

// Defined by the kernel translation units, each beside the body it builds.
extern const LaneKernelBuilds kScalarLaneBuilds;
extern const LaneKernelBuilds kSse2LaneBuilds;
extern const LaneKernelBuilds kAvx2LaneBuilds;
extern const LaneKernelBuilds kAvx512LaneBuilds;
extern const LaneKernelBuilds kSimd128LaneBuilds;
extern const bool kSimd128Built;  // built with WebAssembly SIMD instructions

namespace {

bool runs_everywhere() { return true; }

#if defined(__x86_64__) || defined(__i386__)
bool cpu_runs_sse2() { return __builtin_cpu_supports("sse2"); }
bool cpu_runs_avx2() { return __builtin_cpu_supports("avx2"); }
// Its build uses AVX-512 F and DQ (the compiler may take DQ's instructions for the masks and the
// 64-bit lanes).
bool cpu_runs_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}
#else
bool cpu_runs_sse2() { return false; }
bool cpu_runs_avx2() { return false; }
bool cpu_runs_avx512() { return false; }
#endif
// A WebAssembly engine without SIMD refuses a module that has SIMD instructions as a whole, so a
// program whose simd128 kernel was built with them runs them.
bool cpu_runs_simd128() { return kSimd128Built; }

// The registry, narrowest first. The free lanes are those a pass carries for little more than the
// cost of one: a step is one chain of dependent operations, so the narrow vector builds take about
// as long a step as the one-lane build, and the widest take markedly longer (rows LaneKernel/... of
// the benchmarks; bench/README.md). On AVX2, 12 rather than 8: the passes that the four more lanes
// save outweigh their small cost a step.
//
// AVX-512 is chosen by name only, until it has been timed against AVX2 on a CPU that runs it: on
// some cores an instruction on 8 doubles issues as two on 4, so that it need not be faster than
// AVX2, and the automatic choice should not move to an untimed kernel. For the same reason its
// free lanes are those of one register, which costs about what one lane does on every target
// timed so far; further lanes await a measurement.
const LaneKernelTarget kTargets[] = {
    {"scalar", runs_everywhere, &kScalarLaneBuilds, 1, true},
    {"sse2", cpu_runs_sse2, &kSse2LaneBuilds, 4, true},
    {"simd128", cpu_runs_simd128, &kSimd128LaneBuilds, 4, true},
    {"avx2", cpu_runs_avx2, &kAvx2LaneBuilds, 12, true},
    {"avx512", cpu_runs_avx512, &kAvx512LaneBuilds, 8, false},
};

std::string listed_names() {
  std::string out(kAutomaticKernel);
  for (const LaneKernelTarget& target : kTargets) out += ", " + std::string(target.name);
  return out;
}

}  // namespace

std::span<const LaneKernelTarget> lane_kernel_targets() { return kTargets; }

const LaneKernelTarget* find_lane_kernel(std::string_view name) {
  for (const LaneKernelTarget& target : kTargets)
    if (target.name == name) return &target;
  return nullptr;
}

LaneKernel select_lane_kernel(std::string_view requested) {
  const LaneKernelTarget* target = nullptr;
  if (requested == kAutomaticKernel) {
    for (const LaneKernelTarget& t : kTargets)
      if (t.automatic && t.runs_here()) target = &t;
  } else {
    target = find_lane_kernel(requested);
    if (target == nullptr) {
      throw std::invalid_argument("no lane kernel is named '" + std::string(requested) + "' (" +
                                  listed_names() + ")");
    }
    if (!target->runs_here()) {
      throw std::invalid_argument("the " + std::string(requested) +
                                  " kernel does not run on this CPU");
    }
  }
  const LaneKernelBuilds& builds = *target->builds;
  LaneKernel k{target->name, target->free_lanes, 0, builds.count, {}, {}, {}};
  for (int j = 0; j < builds.count; ++j) {
    k.widths[j] = builds.variants[j].width;
    k.runs[j] = builds.variants[j].run;
    for (int law = 0; law < kLaneSpringLawCount; ++law)
      k.spring_runs[law][j] = builds.variants[j].springs[law];
  }
  k.width = k.widths[k.count - 1];
  return k;
}

namespace lane_spring {

// The scalar hysteretic integrator's words for the same failures.
void fail_step_too_long() {
  throw std::runtime_error(
      "a hysteretic step is too long for the spring's negative slope: give more sub-steps");
}
void fail_no_convergence() {
  throw std::runtime_error("the equilibrium iteration of a hysteretic step did not converge");
}

}  // namespace lane_spring

}  // namespace torvek
