// Lanes resumed on their oscillator's elastic trajectory, tested against the literal integrator
// NEWMARK_EPP bit for bit: strengths chosen to yield at the first step, at a given step, at the
// last step or never; several start steps in one pass; exits; records with non-finite samples;
// every compiled kernel this CPU runs and several checkpoint spacings. The start step of every lane
// is checked too, so that a lane resumed one checkpoint too late (past its first yield) or too
// early (repeating work) is caught even where the bits happen to agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "driver/fast/lane_passes.hpp"
#include "oscillator/fast/elastic_prefix.hpp"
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

// A motion whose amplitude grows to the end, so that the elastic peak still grows in the last
// steps.
Record growing_motion(int npts) {
  Record r;
  for (int i = 0; i < npts; ++i) {
    const double t = i * 0.01;
    r.time.push_back(t);
    r.accel.push_back(i == 0 ? 0.0
                             : (0.2 + t * t) * (std::sin(7.0 * t) + 0.5 * std::sin(2.1 * t + 0.4)));
  }
  return r;
}

struct Oscillator {
  double stiffness, damping;
};
Oscillator oscillator_of(double period, double xi) {
  const double omega = 6.283184051513672 / period;
  return {omega * omega, 2.0 * xi * omega};
}

double literal_peak(const Record& r, const Oscillator& o, double strength, std::int32_t steps) {
  const std::int32_t npts = steps + 1 < r.npts() ? steps + 1 : r.npts();
  const OscillatorRecord oscillator{o.stiffness};
  double peak = 0.0;
  NEWMARK_EPP(npts, r.time.data(), kNewmarkGamma, kNewmarkBeta, r.accel.data(), o.damping,
              oscillator, peak, strength);
  return peak;
}

// The elastic peak after each number of steps, 0 .. npts - 1.
std::vector<double> elastic_peaks(const Record& r, const Oscillator& o) {
  std::vector<double> e;
  for (std::int32_t i = 0; i < r.npts(); ++i) e.push_back(literal_peak(r, o, kInf, i));
  return e;
}

// A strength whose yield displacement Fy / k lies in [lo, hi).
double strength_in(const Oscillator& o, double lo, double hi) {
  double fy = lo * o.stiffness;
  while (fy / o.stiffness < lo) fy = std::nextafter(fy, kInf);
  while (fy > 0.0 && std::nextafter(fy, 0.0) / o.stiffness >= lo) fy = std::nextafter(fy, 0.0);
  EXPECT_LT(fy / o.stiffness, hi) << "no strength between " << lo << " and " << hi;
  return fy;
}

// A strength that first yields at step `step` (1-based): its dy lies in [E_{step-1}, E_step).
double yielding_at(const std::vector<double>& e, const Oscillator& o, std::int32_t step) {
  EXPECT_GT(e[static_cast<std::size_t>(step)], e[static_cast<std::size_t>(step - 1)])
      << "the peak must grow at step " << step;
  const double before = e[static_cast<std::size_t>(step - 1)],
               at = e[static_cast<std::size_t>(step)];
  return strength_in(o, before > 0.0 ? before : at / 2.0, at);
}

template <class F>
void for_each_kernel(F&& f) {
  int tested = 0;
  for (const LaneKernelTarget& t : lane_kernel_targets()) {
    if (!t.runs_here()) continue;
    f(select_lane_kernel(t.name));
    ++tested;
  }
  ASSERT_GT(tested, 0);
}

struct Lane {
  Oscillator o;
  double strength;
  double exit_ratio = kNaN;
};

std::vector<LaneOutcome> run_lanes(const LaneKernel& kernel, const RecordCoefficients& coefficients,
                                   std::int32_t stride, const std::vector<Lane>& lanes) {
  LanePasses passes(kernel, coefficients, stride);
  std::vector<LaneJob> jobs;
  for (const Lane& l : lanes)
    jobs.push_back({l.o.stiffness, l.o.damping, l.strength, l.exit_ratio});
  std::vector<LaneOutcome> out(lanes.size());
  passes.run(jobs, out);
  return out;
}

// The last checkpoint at or before the step a lane must be resumed from to integrate `first_yield`.
std::int32_t expected_start(std::int32_t first_yield, std::int32_t stride) {
  return (first_yield - 1) / stride * stride;
}

TEST(ElasticPrefix, LanesResumeAtTheirFirstYieldWithTheLiteralBits) {
  for (const Oscillator o :
       {oscillator_of(0.5, 0.05), oscillator_of(1.3, 0.0), oscillator_of(0.08, 0.2)}) {
    // The record ends at a step where the elastic peak grows, so that a strength can first yield
    // there.
    Record r = growing_motion(400);
    std::vector<double> e = elastic_peaks(r, o);
    std::size_t last = e.size() - 1;
    while (!(e[last] > e[last - 1])) --last;
    r.time.resize(last + 1);
    r.accel.resize(last + 1);
    e.resize(last + 1);
    const std::int32_t n = r.npts() - 1;
    const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
    std::int32_t middle = n / 2;
    while (!(e[static_cast<std::size_t>(middle)] > e[static_cast<std::size_t>(middle - 1)]))
      ++middle;
    struct Case {
      const char* what;
      double strength;
      std::int32_t first_yield;  // 0: never
    };
    const Case cases[] = {
        {"yield at the first step", yielding_at(e, o, 1), 1},
        {"yield in the middle", yielding_at(e, o, middle), middle},
        {"yield at the last step", yielding_at(e, o, n), n},
        {"dy at the elastic peak", strength_in(o, e[static_cast<std::size_t>(n)], kInf), 0},
        {"twice the elastic peak", 2.0 * e[static_cast<std::size_t>(n)] * o.stiffness, 0},
        {"infinitely strong", kInf, 0},
        {"zero strength", 0.0, 1},
    };
    for_each_kernel([&](const LaneKernel& kernel) {
      for (const std::int32_t stride : {1, 4, 7, 1000}) {
        for (const Case& c : cases) {
          const std::string what = std::string(c.what) + ", " + std::string(kernel.name) +
                                   ", stride " + std::to_string(stride) + ", k " +
                                   std::to_string(o.stiffness);
          const LaneOutcome out = run_lanes(kernel, coefficients, stride, {{o, c.strength}})[0];
          EXPECT_TRUE(out.complete) << what;
          EXPECT_EQ(bits(out.peak), bits(literal_peak(r, o, c.strength, n))) << what;
          if (c.first_yield == 0) {
            EXPECT_EQ(out.pass, -1) << what << ": a strength that never yields needs no pass";
          } else {
            EXPECT_EQ(out.skipped, expected_start(c.first_yield, stride)) << what << ": start step";
            EXPECT_EQ(out.skipped + out.steps, n) << what;
          }
        }
      }
    });
  }
}

TEST(ElasticPrefix, LanesOfDifferentStartsAndOscillatorsShareAPass) {
  const Record r = growing_motion(700);
  const std::int32_t n = r.npts() - 1;
  const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
  const Oscillator oscillators[] = {oscillator_of(0.5, 0.05), oscillator_of(1.1, 0.02)};
  for_each_kernel([&](const LaneKernel& kernel) {
    for (const std::int32_t stride : {1, 5}) {
      std::vector<Lane> lanes;
      std::int32_t earliest = n;
      for (int l = 0; l < kernel.width; ++l) {
        const Oscillator& o = oscillators[l % 2];
        const std::vector<double> e = elastic_peaks(r, o);
        // First yields spread over the record; every third lane with an exit ratio.
        std::int32_t step = 3 + (n - 10) * l / kernel.width;
        while (!(e[static_cast<std::size_t>(step)] > e[static_cast<std::size_t>(step - 1)])) ++step;
        earliest = std::min(earliest, expected_start(step, stride));
        lanes.push_back({o, yielding_at(e, o, step), l % 3 == 2 ? 1.5 : kNaN});
      }
      const std::vector<LaneOutcome> out = run_lanes(kernel, coefficients, stride, lanes);
      for (std::size_t l = 0; l < lanes.size(); ++l) {
        const std::string what = std::string(kernel.name) + " lane " + std::to_string(l) +
                                 ", stride " + std::to_string(stride);
        EXPECT_EQ(out[l].pass, 0) << what << ": one pass holds every lane";
        EXPECT_EQ(out[l].skipped, earliest) << what << ": the pass starts at its earliest lane";
        const double literal = literal_peak(r, lanes[l].o, lanes[l].strength, n);
        if (out[l].complete) {
          EXPECT_EQ(bits(out[l].peak), bits(literal)) << what;
        } else {
          // Stopped early: the partial peak is the literal one at that step, and its ratio has
          // reached the exit.
          const double dy = lanes[l].strength / lanes[l].o.stiffness;
          EXPECT_EQ(bits(out[l].peak), bits(literal_peak(r, lanes[l].o, lanes[l].strength,
                                                         out[l].skipped + out[l].steps)))
              << what;
          EXPECT_GE(out[l].peak / dy, lanes[l].exit_ratio) << what;
        }
      }
    }
  });
}

TEST(ElasticPrefix, NonFiniteSamplesEndTheTrajectoryAndKeepTheLiteralBits) {
  const Oscillator o = oscillator_of(0.4, 0.05);
  for (const testing::RecordDamage& c : testing::kNonFiniteDamages) {
    Record r = growing_motion(300);
    c.damage(r);
    const std::int32_t n = r.npts() - 1;
    const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
    const std::vector<double> e = elastic_peaks(r, o);
    for_each_kernel([&](const LaneKernel& kernel) {
      LanePasses passes(kernel, coefficients, 1);
      std::vector<LaneJob> jobs;
      // From yielding at once to far above every finite peak before the damage.
      for (const double f : {0.1, 0.5, 0.9, 1.0, 2.0, 1e3})
        jobs.push_back({o.stiffness, o.damping, f * e[40] * o.stiffness, kNaN});
      jobs.push_back({o.stiffness, o.damping, kInf, kNaN});
      std::vector<LaneOutcome> out(jobs.size());
      passes.run(jobs, out);
      const ElasticTrajectory* t = passes.prefixes().find(o.stiffness, o.damping);
      ASSERT_NE(t, nullptr);
      EXPECT_FALSE(t->complete()) << c.what;
      EXPECT_LE(t->checkpoint_count(), 102) << c.what << ": no checkpoint after the damage";
      for (std::size_t j = 0; j < jobs.size(); ++j) {
        EXPECT_TRUE(out[j].complete) << c.what;
        EXPECT_GE(out[j].pass, 0) << c.what
                                  << ": an incomplete trajectory answers nothing on its own";
        EXPECT_EQ(bits(out[j].peak), bits(literal_peak(r, o, jobs[j].strength, n)))
            << c.what << ", " << std::string(kernel.name) << ", strength " << jobs[j].strength;
      }
    });
  }
}

TEST(ElasticPrefix, RecordedCheckpointsCarryTheLiteralElasticPeak) {
  const Record r = growing_motion(500);
  const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
  const Oscillator o = oscillator_of(0.7, 0.05);
  const std::vector<double> e = elastic_peaks(r, o);
  for_each_kernel([&](const LaneKernel& kernel) {
    for (const std::int32_t stride : {1, 3, 64}) {
      ElasticPrefixes prefixes(kernel, coefficients, stride);
      prefixes.ensure(std::vector<double>{o.stiffness}, std::vector<double>{o.damping});
      const ElasticTrajectory* t = prefixes.find(o.stiffness, o.damping);
      ASSERT_NE(t, nullptr);
      EXPECT_TRUE(t->complete());
      EXPECT_EQ(bits(t->peak()), bits(e.back()));
      ASSERT_EQ(t->checkpoint_count(), (r.npts() - 1 + stride - 1) / stride);
      for (std::int32_t j = 0; j < t->checkpoint_count(); ++j)
        ASSERT_EQ(bits(t->peak_before(j)), bits(e[static_cast<std::size_t>(t->step_of(j))]))
            << "checkpoint " << j;
      // The binary search: the last checkpoint whose peak is at most dy, for a dy at each
      // checkpoint's peak, just below it, halfway to the next one, and beyond the last.
      const std::int32_t n = t->checkpoint_count();
      for (std::int32_t j = 0; j < n; ++j) {
        const double at = t->peak_before(j);
        const double next = j + 1 < n ? t->peak_before(j + 1) : 2.0 * at + 1.0;
        for (const double dy : {at, std::nextafter(at, -1.0), at + (next - at) * 0.5, next}) {
          if (!(dy >= 0.0)) continue;
          const std::int32_t found = t->last_elastic_checkpoint(dy);
          ASSERT_GE(found, 0);
          ASSERT_LT(found, n);
          EXPECT_LE(t->peak_before(found), dy) << "checkpoint " << j << ", dy " << dy;
          if (found + 1 < n) {
            EXPECT_GT(t->peak_before(found + 1), dy) << "checkpoint " << j << ", dy " << dy;
          }
        }
      }
      EXPECT_EQ(t->last_elastic_checkpoint(-1.0), 0);
      EXPECT_EQ(t->last_elastic_checkpoint(kNaN), 0);
    }
  });
}

// A budget of a few trajectories: those named longest ago are dropped first, never those of the
// current call, and the ones kept (and those recorded again after being dropped) still carry their
// own oscillator's elastic peak.
TEST(ElasticPrefix, OverTheBudgetTheTrajectoriesNamedLongestAgoAreDropped) {
  const Record r = growing_motion(120);
  const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
  std::vector<Oscillator> o;
  std::vector<double> peak;  // each oscillator's literal elastic peak over the record
  for (int i = 0; i < 12; ++i) {
    o.push_back(oscillator_of(0.1 + 0.15 * i, 0.05));
    peak.push_back(elastic_peaks(r, o.back()).back());
  }
  const auto name = [&](ElasticPrefixes& prefixes, std::vector<int> which) {
    std::vector<double> k, c;
    for (const int i : which) {
      k.push_back(o[static_cast<std::size_t>(i)].stiffness);
      c.push_back(o[static_cast<std::size_t>(i)].damping);
    }
    prefixes.ensure(k, c);
  };
  const auto kept = [&](const ElasticPrefixes& prefixes) {
    std::vector<int> found;
    for (int i = 0; i < 12; ++i) {
      const ElasticTrajectory* t = prefixes.find(o[static_cast<std::size_t>(i)].stiffness,
                                                 o[static_cast<std::size_t>(i)].damping);
      if (t == nullptr) continue;
      found.push_back(i);
      EXPECT_EQ(bits(t->peak()), bits(peak[static_cast<std::size_t>(i)])) << "oscillator " << i;
    }
    return found;
  };
  for_each_kernel([&](const LaneKernel& kernel) {
    ElasticPrefixes prefixes(kernel, coefficients, 8, 4);
    name(prefixes, {0, 1});
    name(prefixes, {2});
    name(prefixes, {3, 0});  // 0 named again: 1 is now the oldest
    EXPECT_EQ(kept(prefixes), (std::vector<int>{0, 1, 2, 3}));
    name(prefixes, {4, 5});  // over by two: 1 and 2 go
    EXPECT_EQ(kept(prefixes), (std::vector<int>{0, 3, 4, 5}));
    // One call naming more than the budget keeps all it names.
    name(prefixes, {6, 7, 8, 9, 10, 11});
    EXPECT_EQ(kept(prefixes), (std::vector<int>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(prefixes.size(), 6u);
    // Dropped oscillators are recorded again, and the budget holds again:
    // two of the six named together before stay (which two is a tie).
    name(prefixes, {1, 2});
    const std::vector<int> now = kept(prefixes);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(prefixes.size(), 4u);
    EXPECT_EQ(now[0], 1);
    EXPECT_EQ(now[1], 2);
    EXPECT_GE(now[2], 6);
    EXPECT_EQ(prefixes.recorded(), 14u);
  });
}

// Many records and drops over a small budget: the last oscillators named are the ones kept, with
// their own peaks, and the dropped ones are gone.
TEST(ElasticPrefix, ManyDropsKeepTheLastNamed) {
  const Record r = growing_motion(60);
  const RecordCoefficients coefficients(r.time.data(), r.accel.data(), r.npts());
  const LaneKernel& kernel = select_lane_kernel("scalar");
  ElasticPrefixes prefixes(kernel, coefficients, 8, 4);
  const auto nth = [](int i) { return oscillator_of(0.05 + 0.01 * i, 0.02); };
  for (int round = 0; round < 100; ++round) {
    const Oscillator a = nth(2 * round), b = nth(2 * round + 1);
    prefixes.ensure(std::vector<double>{a.stiffness, b.stiffness},
                    std::vector<double>{a.damping, b.damping});
  }
  EXPECT_EQ(prefixes.size(), 4u);
  for (int i = 196; i < 200; ++i) {
    const Oscillator o = nth(i);
    const ElasticTrajectory* t = prefixes.find(o.stiffness, o.damping);
    ASSERT_NE(t, nullptr) << "oscillator " << i;
    EXPECT_EQ(bits(t->peak()), bits(elastic_peaks(r, o).back())) << "oscillator " << i;
  }
  EXPECT_EQ(prefixes.find(nth(195).stiffness, nth(195).damping), nullptr);
}

}  // namespace
}  // namespace torvek
