// Lane-parallel integrators: several trial strengths of one period integrated at once, one per SIMD
// lane, each lane bit-identical to the literal integrator NEWMARK_EPP.
//
// Vector add, subtract, multiply, divide and absolute value round exactly like their scalar forms;
// only fused multiply-add would not, and it is never generated (no -mfma, -ffp-contract=off). The
// kernels differ from the literal routine only in reading hoisted step coefficients, in skipping
// the yield-point intersections in steps where no lane starts to yield (and every test of the
// spring in a pass whose lanes all have infinite elastic ranges), and, in a pass that returns only
// its peaks or keeps only finite end states, in leaving out the velocity term h a where h is a zero
// (oscillator/fast/lane_kernel.inc shows why the peaks, the end states and the steps run keep their
// bits); none changes a bit of what is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "oscillator/fast/lane_spring_kernels.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/kernels.hpp"

namespace torvek {

// The most lanes any kernel integrates in one pass.
inline constexpr int kMaxLanes = 16;

// The motion of each lane of a pass and the peak |u| it has reached. As a start: an elastic state
// (spring unyielded, force fs) before the pass's first step; a lane from rest is all zeros, a lane
// resumed on its oscillator's elastic trajectory (oscillator/fast/elastic_prefix.hpp) takes the
// stored state. As an end: the state after the last step integrated, which a later pass may resume
// only for lanes that never yielded (an infinite strength, as the elastic trajectories are
// recorded).
struct LaneState {
  double u[kMaxLanes], v[kMaxLanes], a[kMaxLanes], fs[kMaxLanes], peak[kMaxLanes];
};

// What a caller that asks for the end state relies on. A lane's state is finite after a step only
// if every value the step read was finite; in such steps the step without the velocity term h a
// gives the full step's bits (oscillator/fast/lane_kernel.inc), so a caller that keeps only finite
// end states (as the elastic trajectories are recorded: a trajectory ends at its first state that
// is not finite) may let the kernel take it.
enum class EndState : unsigned char {
  every_lane,    // each lane's end state exactly as the full step forms it, finite or not
  finite_lanes,  // the lanes whose end state is finite exactly; the others are infinite or NaN in
                 // at least one of u, v, a and fs in either form, with values that may differ
};

// Integrates `width` lanes (the kernel's own width) over the steps, each from its start state. Lane
// l integrates the oscillator of stiffness stiffness[l] (omega^2) and damping coefficient
// damping[l] with the yield strength strength[l]; lanes may come from different periods. A lane may
// stop early once its partial ductility ratio fl(peak / (Fy / k)) is positive and at least
// exit_ratio[l] (+inf: run to the end; -inf: an unused lane, never waited for); all lanes stop
// together when every lane may. peak[l] receives the peak |u| reached, and *end (unless null) the
// lanes' end states, as exactly as `use` asks (ignored when end is null). Returns the number of
// steps integrated: step_count for a complete run.
using LaneKernelFn = std::int32_t (*)(StepRun steps, std::int32_t step_count,
                                      const double* stiffness, const double* damping,
                                      const double* strength, const double* exit_ratio,
                                      const LaneState& start, double* peak, LaneState* end,
                                      EndState use);

// One build of the kernel body for one lane count, as its translation unit describes it: its width,
// how many steps it integrates between its checks for an early exit (a lane that has settled is
// waited for until the next check), its entry, and the entries of the hysteretic laws' bodies of
// the same lanes (indexed by LaneSpringLaw).
struct LaneKernelVariant {
  int width;
  std::int32_t exit_check_interval;
  LaneKernelFn run;
  LaneSpringKernelFn springs[kLaneSpringLawCount];
};

inline constexpr int kMaxKernelVariants = 6;

// One instruction set's builds, in ascending width (narrow batches run cheaper on a narrower build;
// the widest hides the most latency). Each kernel translation unit defines one of these beside the
// body it builds, with the widths taken from the lane types themselves.
struct LaneKernelBuilds {
  int count;
  LaneKernelVariant variants[kMaxKernelVariants];
};

// One entry of the kernel registry (lane_kernels.cc): the name callers choose it by, whether this
// CPU runs it, its builds, how many lanes a pass of it carries for about the cost of one (the
// speculative searches fill that many), and whether the automatic choice may take it (a kernel not
// yet shown faster than the narrower ones runs only when asked for by name). The CPU check lives in
// the registry's own translation unit, built without any instruction-set flag, so that asking it
// never runs an instruction the CPU lacks.
struct LaneKernelTarget {
  std::string_view name;
  bool (*runs_here)();
  const LaneKernelBuilds* builds;
  std::size_t free_lanes;
  bool automatic;
};

// Every compiled target, narrowest first; the automatic choice is the last this CPU runs of those
// that allow it. Tests and benchmarks sweep them all.
std::span<const LaneKernelTarget> lane_kernel_targets();

// The entry named `name`, or null when no compiled kernel has that name ("automatic" is none).
const LaneKernelTarget* find_lane_kernel(std::string_view name);

// The builds of the chosen instruction set, as the callers use them.
struct LaneKernel {
  std::string_view name;
  std::size_t free_lanes;
  int width;                       // the widest
  int count;                       // builds in widths / runs
  int widths[kMaxKernelVariants];  // ascending
  LaneKernelFn runs[kMaxKernelVariants];
  // The hysteretic laws' builds of the same widths: spring_runs[law][j] beside runs[j].
  LaneSpringKernelFn spring_runs[kLaneSpringLawCount][kMaxKernelVariants];

  // The narrowest build that holds `lanes` lanes (the widest if none does).
  int pick(int lanes) const {
    for (int j = 0; j < count; ++j)
      if (widths[j] >= lanes) return j;
    return count - 1;
  }
};

// The kernel for a request by name; "automatic" is the widest the CPU runs of those the automatic
// choice may take. Throws
// std::invalid_argument for a name no kernel has, or a kernel this CPU cannot run.
LaneKernel select_lane_kernel(std::string_view requested);

// Steps between the checks for an early exit. A check costs a division and a comparison per lane
// register. A build of one register (one lane, SSE2 x2, AVX2 x4) waits on the step's own chain of
// dependent operations, so a check every few steps costs it next to nothing and ends a settled lane
// sooner: on a 100-point record, where most passes are one lane long and many end early, checking
// every 8 steps instead of every 64 integrates 10 % fewer steps. The builds of several registers
// are bound by the number of operations, and their lanes mostly run to the end: they check
// every 64.
inline constexpr std::int32_t kNarrowExitCheckInterval = 8;
inline constexpr std::int32_t kWideExitCheckInterval = 64;
constexpr std::int32_t exit_check_interval(int registers) {
  return registers == 1 ? kNarrowExitCheckInterval : kWideExitCheckInterval;
}

}  // namespace torvek
