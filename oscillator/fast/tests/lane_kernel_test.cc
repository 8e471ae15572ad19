// The lane kernels tested directly against the literal integrator NEWMARK_EPP, bit for bit: every
// build (lane count) of every compiled instruction set this CPU runs, on records and lane mixes
// chosen to break kernels. A failure names the lane, the build and the first step that differs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/newmark_epp.hpp"
#include "oscillator/oscillator_record.hpp"
#include "oscillator/step_coefficients.hpp"
#include "testing/bit_exact.hpp"

namespace torvek {
namespace {

using testing::bits;
using testing::kInf;
using testing::kNaN;
using testing::Record;

// A decaying two-tone motion strong enough to yield the weaker lanes many times in both directions.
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

struct Lane {
  double stiffness, damping, strength, exit_ratio;
};

// Lanes of mixed oscillators (periods 0.05 to 2 s, damping 0 to 20 %) and strengths from heavily
// yielding to never yielding, all integrated to the end unless `exit` is given.
std::vector<Lane> mixed_lanes(int width, double exit = kNaN) {
  const double periods[] = {0.5, 0.05, 1.0, 2.0, 0.2, 0.1, 1.5};
  const double dampings[] = {0.05, 0.0, 0.02, 0.2};
  const double strengths[] = {0.05, 0.3, 1.0, 2.5, 0.01, 1e6, 0.6, 4.0, 0.15};
  std::vector<Lane> lanes;
  for (int l = 0; l < width; ++l) {
    const double omega = 6.283184051513672 / periods[l % 7];
    lanes.push_back({omega * omega, 2.0 * dampings[l % 4] * omega, strengths[l % 9], exit});
  }
  return lanes;
}

// Peak |u| of the literal integrator after the first `steps` steps.
double literal_peak(const Record& r, const Lane& lane, std::int32_t steps) {
  const std::int32_t npts = steps + 1 < r.npts() ? steps + 1 : r.npts();
  const OscillatorRecord oscillator{lane.stiffness};
  double peak = 0.0;
  NEWMARK_EPP(npts, r.time.data(), kNewmarkGamma, kNewmarkBeta, r.accel.data(), lane.damping,
              oscillator, peak, lane.strength);
  return peak;
}

struct KernelRun {
  std::int32_t steps;
  std::vector<double> peak;
  LaneState end;  // when asked for
};

// How a pass is asked to run: for its peaks only, as the searches' passes are (the kernels may then
// take their shorter step wherever it is exact), with every lane's end state kept (always the full
// step), or with only the finite end states relied on, as the elastic trajectories are recorded
// (the shorter step again).
enum class Ask { peaks, end_state, finite_end_states };
constexpr Ask kAsks[] = {Ask::peaks, Ask::end_state, Ask::finite_end_states};
const char* name_of(Ask ask) {
  switch (ask) {
    case Ask::peaks:
      return "peaks only";
    case Ask::end_state:
      return "end state kept";
    case Ask::finite_end_states:
      return "finite end states kept";
  }
  return "?";
}

bool finite_end(const LaneState& s, std::size_t l) {
  return std::isfinite(s.u[l]) && std::isfinite(s.v[l]) && std::isfinite(s.a[l]) &&
         std::isfinite(s.fs[l]);
}

KernelRun run_kernel(const LaneKernelVariant& k, const Record& r, const std::vector<Lane>& lanes,
                     std::int32_t step_limit, Ask ask, const LaneState& start = LaneState{}) {
  const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
  std::vector<double> stiffness, damping, strength, exit;
  for (const Lane& l : lanes) {
    stiffness.push_back(l.stiffness);
    damping.push_back(l.damping);
    strength.push_back(l.strength);
    exit.push_back(l.exit_ratio);
  }
  KernelRun out{0, std::vector<double>(lanes.size(), kNaN), LaneState{}};
  const std::int32_t steps = std::min(step_limit, coefficients.step_count());
  const bool keeps_end = ask != Ask::peaks;
  out.steps = k.run(coefficients.steps(), steps, stiffness.data(), damping.data(), strength.data(),
                    exit.data(), start, out.peak.data(), keeps_end ? &out.end : nullptr,
                    ask == Ask::finite_end_states ? EndState::finite_lanes : EndState::every_lane);
  if (keeps_end) {
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      EXPECT_EQ(bits(out.end.peak[l]), bits(out.peak[l]))
          << "lane " << l << ": the end state's peak is not the peak";
    }
  }
  return out;
}

std::string name_of(const LaneKernelTarget& t, const LaneKernelVariant& k) {
  return std::string(t.name) + " x" + std::to_string(k.width) + " kernel";
}

// Every lane of a complete run against the literal integrator, asked both ways. On a difference,
// the first step at which that lane's peak differs (kernel and integrator run over ever longer
// prefixes).
void expect_lanes_match(const LaneKernelTarget& t, const LaneKernelVariant& k, const Record& r,
                        const std::vector<Lane>& lanes, const std::string& what) {
  const std::int32_t step_count = r.npts() > 1 ? r.npts() - 1 : 0;
  for (const Ask ask : kAsks) {
    const KernelRun run = run_kernel(k, r, lanes, step_count, ask);
    ASSERT_EQ(run.steps, step_count)
        << name_of(t, k) << ", " << what << ": a lane run to the end stopped early";
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      if (lanes[l].exit_ratio == -kInf) continue;  // padding
      const double expected = literal_peak(r, lanes[l], step_count);
      if (bits(run.peak[l]) == bits(expected)) continue;
      std::int32_t first = 1;
      while (first < step_count && bits(run_kernel(k, r, lanes, first, ask).peak[l]) ==
                                       bits(literal_peak(r, lanes[l], first)))
        ++first;
      ADD_FAILURE() << "lane " << l << " of the " << name_of(t, k) << " at step " << first << " ("
                    << what << ", " << name_of(ask) << "): peak " << run.peak[l] << ", NEWMARK_EPP "
                    << expected;
    }
  }
  // A pass that relies only on finite end states may take the shorter step: a lane's end state is
  // finite in both forms or in neither, and where it is, it has the full step's bits.
  const KernelRun full = run_kernel(k, r, lanes, step_count, Ask::end_state);
  const KernelRun finite = run_kernel(k, r, lanes, step_count, Ask::finite_end_states);
  for (std::size_t l = 0; l < lanes.size(); ++l) {
    if (lanes[l].exit_ratio == -kInf) continue;
    const std::string where =
        "lane " + std::to_string(l) + " of the " + name_of(t, k) + " (" + what + ")";
    ASSERT_EQ(finite_end(full.end, l), finite_end(finite.end, l))
        << where << ": the end state is finite in one form only";
    if (!finite_end(full.end, l)) continue;
    EXPECT_EQ(bits(finite.end.u[l]), bits(full.end.u[l])) << where << ": u";
    EXPECT_EQ(bits(finite.end.v[l]), bits(full.end.v[l])) << where << ": v";
    EXPECT_EQ(bits(finite.end.a[l]), bits(full.end.a[l])) << where << ": a";
    EXPECT_EQ(bits(finite.end.fs[l]), bits(full.end.fs[l])) << where << ": fs";
  }
}

template <class F>
void for_each_kernel(F&& f) {
  int tested = 0;
  for (const LaneKernelTarget& t : lane_kernel_targets()) {
    if (!t.runs_here()) continue;
    for (int v = 0; v < t.builds->count; ++v, ++tested) f(t, t.builds->variants[v]);
  }
  ASSERT_GT(tested, 0) << "no kernel runs on this CPU";
}

TEST(LaneKernelTargets, DescribeThemselvesConsistently) {
  for (const LaneKernelTarget& target : lane_kernel_targets()) {
    const LaneKernelBuilds& t = *target.builds;
    ASSERT_GE(t.count, 1) << target.name;
    ASSERT_LE(t.count, kMaxKernelVariants);
    EXPECT_GE(target.free_lanes, 1u) << target.name;
    EXPECT_LE(target.free_lanes, static_cast<std::size_t>(t.variants[t.count - 1].width))
        << target.name;
    EXPECT_EQ(find_lane_kernel(target.name), &target) << target.name << ": names are unique";
    for (int v = 0; v < t.count; ++v) {
      EXPECT_NE(t.variants[v].run, nullptr);
      EXPECT_LE(t.variants[v].width, kMaxLanes);
      if (v > 0) {
        EXPECT_LT(t.variants[v - 1].width, t.variants[v].width) << target.name << ": widths ascend";
      }
    }
    if (!target.runs_here()) {
      EXPECT_THROW(select_lane_kernel(target.name), std::invalid_argument);
      continue;
    }
    // The selected kernel is this target's builds, as described.
    const LaneKernel k = select_lane_kernel(target.name);
    EXPECT_EQ(k.name, target.name);
    EXPECT_EQ(k.free_lanes, target.free_lanes);
    ASSERT_EQ(k.count, t.count);
    EXPECT_EQ(k.width, t.variants[t.count - 1].width);
    for (int v = 0; v < t.count; ++v) {
      EXPECT_EQ(k.widths[v], t.variants[v].width);
      EXPECT_EQ(k.runs[v], t.variants[v].run);
      EXPECT_EQ(k.widths[k.pick(t.variants[v].width)], t.variants[v].width)
          << "the narrowest build that holds";
    }
    EXPECT_EQ(k.pick(k.width + 1), k.count - 1);
  }
  // The automatic choice is the last target in the registry (the widest) that this CPU runs and
  // that allows it, never one chosen by name only; a name no kernel has is refused, not taken for
  // the automatic choice.
  const LaneKernelTarget* widest = nullptr;
  for (const LaneKernelTarget& t : lane_kernel_targets())
    if (t.automatic && t.runs_here()) widest = &t;
  ASSERT_NE(widest, nullptr) << "no kernel runs on this CPU";
  EXPECT_TRUE(find_lane_kernel("scalar")->automatic)
      << "the kernel that runs everywhere backs the automatic choice";
  EXPECT_EQ(select_lane_kernel(kAutomaticKernel).name, widest->name);
  EXPECT_EQ(find_lane_kernel(kAutomaticKernel), nullptr);
  for (const std::string_view unknown : {"", "neon", "AVX2", "scalar "}) {
    EXPECT_EQ(find_lane_kernel(unknown), nullptr) << unknown;
    EXPECT_THROW(select_lane_kernel(unknown), std::invalid_argument) << unknown;
  }
}

// The public lists are the registry's: every compiled kernel once, after "automatic", and of
// those the ones this CPU runs.
TEST(LaneKernelTargets, PublicNamesAreTheRegistrysNames) {
  const std::span<const std::string_view> names = kernel_names();
  const std::span<const LaneKernelTarget> targets = lane_kernel_targets();
  ASSERT_EQ(names.size(), targets.size() + 1);
  EXPECT_EQ(names[0], kAutomaticKernel);
  std::vector<std::string_view> runnable{kAutomaticKernel};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(names[i + 1], targets[i].name);
    if (targets[i].runs_here()) runnable.push_back(targets[i].name);
  }
  EXPECT_EQ(available_kernels(), runnable);
}

TEST(LaneKernel, MixedLanesMatchTheLiteralIntegratorAroundTheExitCheckInterval) {
  const std::int32_t N = kNarrowExitCheckInterval, I = kWideExitCheckInterval;
  for (const std::int32_t npts : {0, 1, 2, 3, N, N + 1, N + 2, 2 * N, 2 * N + 1, 2 * N + 2, I,
                                  I + 1, I + 2, 2 * I, 2 * I + 1, 2 * I + 2, 700}) {
    for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
      expect_lanes_match(t, k, motion(npts), mixed_lanes(k.width),
                         std::to_string(npts) + " points");
    });
  }
}

TEST(LaneKernel, PaddingLanesNeitherDisturbNorHoldTheLiveOnes) {
  for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
    for (int live = 1; live < k.width; ++live) {
      std::vector<Lane> lanes = mixed_lanes(k.width);
      // Padding lanes carry whatever the caller left there, however wild.
      const double junk[] = {kNaN, 0.0, -1.0, kInf, 1e-300};
      for (int l = live; l < k.width; ++l)
        lanes[l] = {junk[l % 5], junk[(l + 1) % 5], junk[(l + 2) % 5], -kInf};
      expect_lanes_match(t, k, motion(300), lanes, std::to_string(live) + " live lanes");
    }
  });
}

TEST(LaneKernel, NonFiniteAndIrregularSamplesMatchTheLiteralIntegrator) {
  std::vector<testing::RecordDamage> cases(std::begin(testing::kNonFiniteDamages),
                                           std::end(testing::kNonFiniteDamages));
  cases.insert(cases.end(),
               {
                   {"a decreasing time", [](Record& r) { std::swap(r.time[80], r.time[81]); }},
                   {"irregular steps",
                    [](Record& r) {
                      for (std::size_t i = 1; i < r.time.size(); ++i)
                        r.time[i] = r.time[i - 1] + 0.004 + 0.003 * double(i % 5);
                    }},
                   {"signed zeros",
                    [](Record& r) {
                      for (std::size_t i = 0; i < r.accel.size(); i += 3)
                        r.accel[i] = (i % 2) ? -0.0 : 0.0;
                    }},
                   {"huge accelerations",
                    [](Record& r) {
                      for (double& a : r.accel) a *= 1e150;
                    }},
               });
  for (const testing::RecordDamage& c : cases) {
    Record r = motion(200);
    c.damage(r);
    for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
      expect_lanes_match(t, k, r, mixed_lanes(k.width), c.what);
    });
  }
}

// A pass whose every lane has an infinite elastic range (Fy / k = +inf, as the elastic trajectories
// are recorded) leaves the spring's tests out; one lane whose range is not [-inf, +inf] (a negative
// or NaN stiffness, a finite strength) must put them back for the whole pass.
TEST(LaneKernel, PassesOfInfiniteStrengthsMatchTheLiteralIntegrator) {
  struct Case {
    const char* what;
    Lane odd;  // lane 0's oscillator and strength, the others of infinite strength
  };
  const double omega = 6.283184051513672 / 0.3;
  const Case cases[] = {
      {"every lane of infinite strength", {omega * omega, 0.1 * omega, kInf, kNaN}},
      {"a zero stiffness (Fy / k = +inf)", {0.0, 0.1 * omega, kInf, kNaN}},
      {"a negative stiffness (Fy / k = -inf)", {-omega * omega, 0.1 * omega, kInf, kNaN}},
      {"a NaN stiffness", {kNaN, 0.1 * omega, kInf, kNaN}},
      {"an infinite stiffness", {kInf, 0.1 * omega, kInf, kNaN}},
      {"a finite strength that yields", {omega * omega, 0.1 * omega, 0.05, kNaN}},
  };
  std::vector<testing::RecordDamage> damages(std::begin(testing::kNonFiniteDamages),
                                             std::end(testing::kNonFiniteDamages));
  damages.push_back({"no damage", [](Record&) {}});
  for (const testing::RecordDamage& d : damages) {
    Record r = motion(2 * kWideExitCheckInterval + 72);
    d.damage(r);
    for (const Case& c : cases) {
      for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
        std::vector<Lane> lanes = mixed_lanes(k.width);
        for (Lane& l : lanes) l.strength = kInf;
        lanes[0] = c.odd;
        expect_lanes_match(t, k, r, lanes, std::string(c.what) + ", " + d.what);
      });
    }
  }
}

// Where h = ((gamma / (beta 2)) - 1) dt is a zero (every finite dt), a pass asked for its peaks
// only takes the step without h; elsewhere it must take the full one. The records aim at where that
// could go wrong: signed zeros of the state and of dt, a state that sits at +0 while the increments
// are -0, subnormal and overflowing values, steps whose h is NaN (infinite times) at the ends of
// the exit-check intervals, and dampings that are not finite. The lanes add oscillators that make
// those corners observable: a slow one whose peak grows at every step for the whole record (so that
// one step taken in the wrong form changes its peak), and dampings and stiffnesses that are zero,
// negative, huge or not finite.
Record constant_ground(int npts, double ag, double dt) {
  Record r;
  for (int i = 0; i < npts; ++i) {
    r.time.push_back(i * dt);
    r.accel.push_back(ag);
  }
  return r;
}

std::vector<Lane> corner_lanes(int width, int offset) {
  const double omega = 6.283184051513672 / 0.4;
  const double slow = 6.283184051513672 / 40.0;
  const Lane corners[] = {
      {slow * slow, 0.0, kInf, kNaN},         // elastic; |u| grows at every step
      {slow * slow, 0.1 * slow, 1e-3, kNaN},  // slow and yielding
      {omega * omega, kNaN, 0.3, kNaN},
      {omega * omega, kInf, 0.3, kNaN},
      {omega * omega, -kInf, 0.3, kNaN},
      {omega * omega, 1e300, 0.3, kNaN},
      {omega * omega, -0.0, 0.3, kNaN},
      {omega * omega, -0.05 * omega, 0.3, kNaN},  // negative damping: a growing motion
      {0.0, 0.1, 0.3, kNaN},
      {1e-300, 0.0, 1e-310, kNaN},
      {omega * omega, 0.1 * omega, 0.05, kNaN},
      {omega * omega, 0.1 * omega, kInf, kNaN},
  };
  constexpr int kCount = static_cast<int>(std::size(corners));
  std::vector<Lane> lanes;
  for (int l = 0; l < width; ++l) lanes.push_back(corners[(l + offset) % kCount]);
  return lanes;
}

// The wide builds' intervals end at steps where the narrow builds' end too, so records built around
// the wide interval's ends aim at interval ends of every build.
static_assert(kWideExitCheckInterval % kNarrowExitCheckInterval == 0);

TEST(LaneKernel, TheStepWithoutHIsTakenOnlyWhereItKeepsTheLiteralBits) {
  const std::int32_t I = kWideExitCheckInterval;
  struct Case {
    const char* what;
    Record (*record)();
  };
  const Case cases[] = {
      {"constant ground acceleration from point 1", [] { return constant_ground(300, 0.8, 0.01); }},
      {"constant ground acceleration, times decreasing from +0",
       [] { return constant_ground(300, 0.8, -0.01); }},
      {"constant -0.0 ground acceleration", [] { return constant_ground(300, -0.0, 0.01); }},
      {"-0.0 accelerations at rest, then motion",
       [] {
         Record r = motion(300);
         for (int i = 0; i < 100; ++i) r.accel[i] = -0.0;
         return r;
       }},
      {"a first step of length -0",
       [] {
         Record r = motion(300);
         r.time[1] = -0.0;
         return r;
       }},
      {"all times equal", [] { return constant_ground(200, 0.5, 0.0); }},
      {"times decreasing throughout",
       [] {
         Record r = motion(300);
         for (double& t : r.time) t = -t;
         return r;
       }},
      {"subnormal accelerations",
       [] {
         Record r = motion(300);
         for (double& a : r.accel) a *= 1e-310;
         return r;
       }},
      {"the smallest subnormal accelerations, alternating",
       [] {
         Record r = constant_ground(300, 0.0, 0.01);
         for (std::size_t i = 0; i < r.accel.size(); ++i)
           r.accel[i] = (i % 2 ? -1 : 1) * 4.9406564584124654e-324;
         return r;
       }},
      {"accelerations near the largest double (the state overflows)",
       [] {
         Record r = motion(300);
         for (double& a : r.accel) a *= 5e307;
         return r;
       }},
      {"steps 1e200 s long", [] { return constant_ground(200, 0.8, 1e200); }},
      {"an infinite time at the last step of the first interval",
       [] {
         Record r = constant_ground(4 * I, 0.8, 0.01);
         r.time[I] = kInf;
         return r;
       }},
      {"an infinite time at the first step of the second interval",
       [] {
         Record r = constant_ground(4 * I, 0.8, 0.01);
         r.time[I + 1] = kInf;
         return r;
       }},
      {"-infinite time at the last step of the second interval",
       [] {
         Record r = constant_ground(4 * I, 0.8, 0.01);
         r.time[2 * I] = -kInf;
         return r;
       }},
      {"a first time of -infinity (a NaN h in the first step only)",
       [] {
         Record r = constant_ground(4 * I, 0.8, 0.01);
         r.time[0] = -kInf;
         return r;
       }},
      {"one step whose length overflows, the first of the second interval",
       [] {
         Record r = constant_ground(4 * I, 0.8, 0.01);
         for (std::int32_t i = 0; i < r.npts(); ++i)
           r.time[i] = i <= I ? -1.7e308 + i * 1e293 : 1e308 + (i - I) * 1e293;
         return r;
       }},
      {"an infinite time in the middle of a motion",
       [] {
         Record r = motion(300);
         r.time[150] = kInf;
         return r;
       }},
      {"times that overflow to infinity", [] { return constant_ground(300, 0.8, 1e307); }},
  };
  for (const Case& c : cases) {
    const Record r = c.record();
    for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
      for (int offset = 0; offset < 12; offset += k.width)
        expect_lanes_match(t, k, r, corner_lanes(k.width, offset), c.what);
    });
  }
}

// A finite end state of an elastic lane (an infinite strength), kept as the elastic trajectories
// keep theirs, is the literal integrator's state at that step: a pass resumed from it, with any
// strength the lane has not yet reached, gives NEWMARK_EPP's peak over the whole record. Split
// points around the exit-check interval; records with non-finite samples and with the corners of
// the shorter step.
TEST(LaneKernel, FiniteEndStatesResumeWithTheLiteralBits) {
  const std::int32_t N = kNarrowExitCheckInterval, I = kWideExitCheckInterval;
  struct Case {
    const char* what;
    Record (*record)();
  };
  const Case cases[] = {
      {"a motion", [] { return motion(300); }},
      {"a NaN acceleration",
       [] {
         Record r = motion(300);
         r.accel[150] = kNaN;
         return r;
       }},
      {"an infinite acceleration",
       [] {
         Record r = motion(300);
         r.accel[70] = kInf;
         return r;
       }},
      {"an infinite time at the last step of the first interval",
       [] {
         Record r = motion(4 * I);
         r.time[I] = kInf;
         return r;
       }},
      {"accelerations near the largest double (the state overflows)",
       [] {
         Record r = motion(300);
         for (double& a : r.accel) a *= 5e307;
         return r;
       }},
      {"-0.0 accelerations at rest, then motion",
       [] {
         Record r = motion(300);
         for (int i = 0; i < 100; ++i) r.accel[i] = -0.0;
         return r;
       }},
  };
  for (const Case& c : cases) {
    const Record r = c.record();
    const std::int32_t step_count = r.npts() - 1;
    for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
      std::vector<Lane> elastic = mixed_lanes(k.width);
      std::vector<Lane> corners = corner_lanes(k.width, 0);
      for (int l = 0; l < k.width; ++l) {
        elastic[l].strength = kInf;
        if (l % 2 == 1) elastic[l] = {corners[l].stiffness, corners[l].damping, kInf, kNaN};
      }
      for (const std::int32_t split : {1, N - 1, N, N + 1, I - 1, I, I + 1, 150}) {
        for (const Ask ask : {Ask::end_state, Ask::finite_end_states}) {
          const KernelRun head = run_kernel(k, r, elastic, split, ask);
          // The rest of the record from the kept states, at strengths the lanes reach later or
          // never.
          std::vector<Lane> resumed = elastic;
          const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
          std::vector<double> stiffness, damping, strength, exit,
              peak(static_cast<std::size_t>(k.width));
          for (int l = 0; l < k.width; ++l) {
            // A strength whose yield displacement is above the peak so far (the lane has not
            // yielded at it yet), where the rounding of Fy / k allows one.
            const double p = head.end.peak[l] > 0.0 ? head.end.peak[l] : 1e-3;
            const double fy = 1.5 * p * resumed[l].stiffness;
            resumed[l].strength =
                l % 3 != 0 && fy / resumed[l].stiffness > head.end.peak[l] ? fy : kInf;
            stiffness.push_back(resumed[l].stiffness);
            damping.push_back(resumed[l].damping);
            strength.push_back(resumed[l].strength);
            exit.push_back(kNaN);
          }
          k.run(coefficients.steps() + split, step_count - split, stiffness.data(), damping.data(),
                strength.data(), exit.data(), head.end, peak.data(), nullptr, EndState::every_lane);
          for (std::size_t l = 0; l < resumed.size(); ++l) {
            if (!finite_end(head.end, l)) continue;  // never kept
            EXPECT_EQ(bits(peak[l]), bits(literal_peak(r, resumed[l], step_count)))
                << "lane " << l << " of the " << name_of(t, k) << " resumed at step " << split
                << " (" << c.what << ", " << name_of(ask) << ")";
          }
        }
      }
    });
  }
}

// Lanes with exit ratios may stop only at a multiple of their build's check interval, and exactly
// at the first such check where every live lane's partial ratio is positive and at least its exit
// ratio; the peaks are then those of the literal integrator over the steps run.
TEST(LaneKernel, StopsEarlyExactlyAtTheFirstCheckWhereEveryLaneIsSettled) {
  const Record r = motion(1500);
  const std::int32_t step_count = r.npts() - 1;
  struct Case {
    const char* what;
    double exit;          // for every live lane
    int run_to_end_lane;  // a lane that runs to the end (NaN exit), or -1
  };
  const Case cases[] = {
      {"low exit ratios", 1.0, -1},
      {"exit ratios reached late", 6.0, -1},
      {"exit ratios never reached", 1e9, -1},
      {"one lane integrated to the end", 1.0, 0},
      {"an exit ratio of zero (a positive ratio is still needed)", 0.0, -1},
      {"an infinite exit ratio", kInf, -1},
  };
  int stopped_early = 0;
  for (const Case& c : cases) {
    for_each_kernel([&](const LaneKernelTarget& t, const LaneKernelVariant& k) {
      std::vector<Lane> lanes = mixed_lanes(k.width, c.exit);
      // Strengths that all yield, so that every lane can settle.
      const double strengths[] = {0.05, 0.3, 0.01, 0.6, 0.15, 0.02};
      for (std::size_t l = 0; l < lanes.size(); ++l) lanes[l].strength = strengths[l % 6];
      if (c.run_to_end_lane >= 0) lanes[c.run_to_end_lane].exit_ratio = kNaN;
      std::int32_t expected = step_count;
      const std::int32_t every = k.exit_check_interval;
      for (std::int32_t check = every; check < step_count; check += every) {
        bool all = true;
        for (const Lane& l : lanes) {
          const double ratio = literal_peak(r, l, check) / (l.strength / l.stiffness);
          all = all && ratio > 0.0 && ratio >= l.exit_ratio;
        }
        if (all) {
          expected = check;
          break;
        }
      }
      if (expected < step_count) ++stopped_early;
      for (const Ask ask : kAsks) {
        const KernelRun run = run_kernel(k, r, lanes, step_count, ask);
        EXPECT_EQ(run.steps, expected) << name_of(t, k) << ", " << c.what << ", " << name_of(ask);
        for (std::size_t l = 0; l < lanes.size(); ++l) {
          EXPECT_EQ(bits(run.peak[l]), bits(literal_peak(r, lanes[l], run.steps)))
              << "lane " << l << " of the " << name_of(t, k) << " at step " << run.steps << " ("
              << c.what << ", " << name_of(ask) << ")";
        }
      }
    });
  }
  EXPECT_GT(stopped_early, 0) << "no case exercised an early exit";
}

}  // namespace
}  // namespace torvek
