// The hysteretic laws' lane kernels against the scalar hysteretic integrator of the analyses, bit
// for bit: every build (lane count) of every compiled instruction set this CPU runs, on records
// and lane mixes chosen to make the lanes yield, unload and re-yield in both directions at once,
// with damaged samples, and stopped early. A failure names the law, the kernel, the build and the
// lane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/hysteresis/hysteretic_newmark.hpp"
#include "analyses/hysteresis/spring_model.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "testing/bit_exact.hpp"

namespace torvek {
namespace {

using testing::bits;
using testing::Record;

// The lanes give up where the scalar integrator does.
static_assert(lane_spring::kMaxIterations == hysteresis::kMaxStepIterations);

// Every law with a lane body, by the registry's name.
struct LawCase {
  const char* model;
  LaneSpringLaw law;
};
const LawCase kLaws[] = {{"bilinear", LaneSpringLaw::bilinear}};

// A decaying two-tone motion that yields the weaker lanes many times in both directions.
Record motion(int npts, double dt = 0.01) {
  Record r;
  for (int i = 0; i < npts; ++i) {
    const double t = i * dt;
    r.time.push_back(t);
    r.accel.push_back(3.0 * std::exp(-0.3 * t) *
                      (std::sin(9.0 * t) + 0.6 * std::sin(2.3 * t + 1.0)));
  }
  return r;
}

// The same motion sampled at irregular times, so every step has coefficients of its own.
Record irregular_motion(int npts) {
  Record r = motion(npts);
  for (int i = 1; i < npts; ++i) r.time[i] = r.time[i - 1] + 0.004 + 0.012 * ((i * 7) % 5) / 4.0;
  return r;
}

struct Lane {
  double stiffness, damping, strength, alpha, exit_ratio;
};

// Lanes of mixed oscillators (periods 0.05 to 2 s, damping 0 to 20 %), post-yield ratios 0 to 0.5
// and strengths from heavily yielding to never yielding, integrated to the end unless `exit` is
// given (a NaN exit ratio is never reached, not even by an infinite demand).
std::vector<Lane> mixed_lanes(int width, double exit = testing::kNaN) {
  const double periods[] = {0.5, 0.05, 1.0, 2.0, 0.2, 0.1, 1.5};
  const double dampings[] = {0.05, 0.0, 0.02, 0.2};
  const double strengths[] = {0.05, 0.3, 1.0, 2.5, 0.01, 1e6, 0.6, 4.0, 0.15};
  const double alphas[] = {0.05, 0.0, 0.2, 0.5, 0.01};
  std::vector<Lane> lanes;
  for (int l = 0; l < width; ++l) {
    const double omega = 6.283184051513672 / periods[l % 7];
    lanes.push_back(
        {omega * omega, 2.0 * dampings[l % 4] * omega, strengths[l % 9], alphas[l % 5], exit});
  }
  return lanes;
}

// Peak |u| of the scalar integrator with the law over the first `steps` steps.
double scalar_peak(const char* model, const Record& r, const RecordCoefficients& coefficients,
                   const Lane& lane, std::int32_t steps) {
  double peak = 0.0;
  hysteresis::with_spring(
      SpringParameters{model, lane.alpha}, lane.stiffness, lane.strength, [&](auto& spring) {
        hysteresis::integrate_hysteretic(coefficients, r.time.data(), r.accel.data(), lane.damping,
                                         spring,
                                         [&](const hysteresis::StepState& s, const auto&) {
                                           peak = std::max(peak, std::fabs(s.displacement));
                                           return s.index < steps;
                                         });
      });
  return peak;
}

struct KernelRun {
  std::int32_t steps;
  std::vector<double> peak;
};

KernelRun run_kernel(LaneSpringKernelFn run, const RecordCoefficients& coefficients,
                     const std::vector<Lane>& lanes) {
  std::vector<double> stiffness, damping, strength, alpha, exit;
  for (const Lane& l : lanes) {
    stiffness.push_back(l.stiffness);
    damping.push_back(l.damping);
    strength.push_back(l.strength);
    alpha.push_back(l.alpha);
    exit.push_back(l.exit_ratio);
  }
  KernelRun out{0, std::vector<double>(lanes.size(), testing::kNaN)};
  const LaneSpringLanes pass{stiffness.data(), damping.data(), strength.data(), alpha.data(),
                             exit.data()};
  out.steps = run(coefficients.steps(), coefficients.step_count(), pass, out.peak.data());
  return out;
}

// Calls check(law, kernel name, width, exit check interval, entry) for every build of every kernel
// this CPU runs.
template <class Check>
void for_every_build(Check&& check) {
  for (const LawCase& law : kLaws)
    for (const LaneKernelTarget& target : lane_kernel_targets()) {
      if (!target.runs_here()) continue;
      for (int j = 0; j < target.builds->count; ++j) {
        const LaneKernelVariant& build = target.builds->variants[j];
        check(law, std::string(target.name), build.width, build.exit_check_interval,
              build.springs[static_cast<int>(law.law)]);
      }
    }
}

// Whole-record passes: every lane's peak is the scalar integrator's, on a regular and an irregular
// record and on records whose damaged samples make the state not finite from some step on.
TEST(LaneSpringKernel, EveryBuildMatchesTheScalarIntegrator) {
  struct RecordCase {
    std::string what;
    Record record;
  };
  std::vector<RecordCase> records{{"a regular record", motion(1500)},
                                  {"an irregular record", irregular_motion(700)}};
  for (const testing::RecordDamage& damage : testing::kNonFiniteDamages) {
    Record r = motion(400);
    damage.damage(r);
    records.push_back({damage.what, r});
  }
  for (const RecordCase& rc : records) {
    const RecordCoefficients coefficients(rc.record.time.data(), rc.record.accel.data(),
                                          rc.record.npts());
    for_every_build([&](const LawCase& law, const std::string& kernel, int width, std::int32_t,
                        LaneSpringKernelFn run) {
      const std::vector<Lane> lanes = mixed_lanes(width);
      const KernelRun k = run_kernel(run, coefficients, lanes);
      EXPECT_EQ(k.steps, coefficients.step_count()) << law.model << " " << kernel << " x" << width;
      for (int l = 0; l < width; ++l)
        EXPECT_EQ(bits(k.peak[l]),
                  bits(scalar_peak(law.model, rc.record, coefficients, lanes[l], k.steps)))
            << law.model << " " << kernel << " x" << width << " lane " << l << " on " << rc.what
            << ": peak " << k.peak[l];
    }
    );
  }
}

// Passes that stop early: the pass stops at the first exit check where every lane has reached its
// exit ratio (an unused lane never waited for), and each lane's peak is the scalar integrator's
// over exactly the steps the pass integrated.
TEST(LaneSpringKernel, StopsEarlyWithTheScalarPeaksOfTheStepsIntegrated) {
  const Record r = motion(3000, 0.005);
  const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
  for_every_build([&](const LawCase& law, const std::string& kernel, int width,
                      std::int32_t interval, LaneSpringKernelFn run) {
    // Every lane yields early; the last used lane waits for a larger demand than the others.
    std::vector<Lane> lanes = mixed_lanes(width, 1.5);
    for (Lane& l : lanes) l.strength = 0.05;
    lanes.back().exit_ratio = width > 1 ? -HUGE_VAL : 3.0;
    if (width > 1) lanes[width - 2].exit_ratio = 3.0;
    const KernelRun k = run_kernel(run, coefficients, lanes);
    const std::string where = std::string(law.model) + " " + kernel + " x" + std::to_string(width);
    ASSERT_LT(k.steps, coefficients.step_count()) << where << ": the pass did not stop early";
    bool all_reached = true;
    for (int l = 0; l < width; ++l) {
      const Lane& lane = lanes[l];
      const double peak = scalar_peak(law.model, r, coefficients, lane, k.steps);
      EXPECT_EQ(bits(k.peak[l]), bits(peak)) << where << " lane " << l;
      if (lane.exit_ratio != -HUGE_VAL)
        all_reached = all_reached && peak / (lane.strength / lane.stiffness) >= lane.exit_ratio;
    }
    EXPECT_TRUE(all_reached) << where << ": stopped before every lane reached its exit ratio";
    // One check earlier, some lane had not reached it.
    const std::int32_t earlier = k.steps - interval;
    bool reached_earlier = true;
    for (int l = 0; l < width; ++l) {
      const Lane& lane = lanes[l];
      if (lane.exit_ratio == -HUGE_VAL) continue;
      const double peak = scalar_peak(law.model, r, coefficients, lane, earlier);
      reached_earlier =
          reached_earlier && peak / (lane.strength / lane.stiffness) >= lane.exit_ratio;
    }
    EXPECT_FALSE(reached_earlier) << where << ": could have stopped at step " << earlier;
  });
}

}  // namespace
}  // namespace torvek
