// The lane-kernel registry: every kernel compiled in, by name. A kernel is its entry in kTargets
// below plus its own translation unit (the builds of lane_kernel.inc for its lane types, compiled
// with its instruction-set flags in oscillator/CMakeLists.txt).
#include "oscillator/fast/lane_kernels.hpp"

#include <stdexcept>
#include <string>

#include "torvek/torvek.hpp"

namespace torvek {

// Defined by the kernel translation units, each beside the body it builds.
extern const LaneKernelBuilds kScalarLaneBuilds;
extern const LaneKernelBuilds kSse2LaneBuilds;
extern const LaneKernelBuilds kAvx2LaneBuilds;

namespace {

bool runs_everywhere() { return true; }

#if defined(__x86_64__) || defined(__i386__)
bool cpu_runs_sse2() { return __builtin_cpu_supports("sse2"); }
bool cpu_runs_avx2() { return __builtin_cpu_supports("avx2"); }
#else
bool cpu_runs_sse2() { return false; }
bool cpu_runs_avx2() { return false; }
#endif

// Narrowest first. The free lanes: a step is one chain of dependent operations, so the narrow
// vector builds run about as fast as the one-lane build (row LaneKernel/... of the benchmarks:
// AVX2 x8 13.7 and x12 15.2 ns a step against 13.0 for one lane, x16 20; SSE2 x4 14 against x6 20).
// Filling AVX2 passes to 12 rather than 8 took 4-7 % off the modelled kernel time of El Centro at
// nsub 1 and 10 and of Castaic at nsub 10.
const LaneKernelTarget kTargets[] = {
    {"scalar", runs_everywhere, &kScalarLaneBuilds, 1},
    {"sse2", cpu_runs_sse2, &kSse2LaneBuilds, 4},
    {"avx2", cpu_runs_avx2, &kAvx2LaneBuilds, 12},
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
      if (t.runs_here()) target = &t;
  } else {
    target = find_lane_kernel(requested);
    if (target == nullptr) {
      throw std::invalid_argument("no lane kernel is named '" + std::string(requested) + "' (" + listed_names() +
                                  ")");
    }
    if (!target->runs_here()) {
      throw std::invalid_argument("the " + std::string(requested) + " kernel does not run on this CPU");
    }
  }
  const LaneKernelBuilds& builds = *target->builds;
  LaneKernel k{target->name, target->free_lanes, 0, builds.count, {}, {}};
  for (int j = 0; j < builds.count; ++j) {
    k.widths[j] = builds.variants[j].width;
    k.runs[j] = builds.variants[j].run;
  }
  k.width = k.widths[k.count - 1];
  return k;
}

}  // namespace torvek
