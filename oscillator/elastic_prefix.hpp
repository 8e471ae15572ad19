// Elastic prefixes: the part of an integration that every strength of an oscillator shares.
//
// Until its first yield a spring is elastic, and no step of the integration reads the strength then:
// the effective stiffness uses k, the force advances with k, and the spring update only tests the
// displacement against the range [-(Fy / k), Fy / k] it had at rest. So every strength of an
// oscillator follows the oscillator's elastic (infinitely strong) trajectory bit for bit up to the
// first step whose |u| exceeds Fy / k. A trajectory recorded once per oscillator lets an integration
// start at its first yield instead of at rest, and answers a strength that never yields (Fy / k at
// least the elastic peak) with no integration at all.
//
// The trajectory keeps the state before every `stride`-th step (a checkpoint) and the peak |u| before
// it. The peak never decreases, so the last checkpoint before a strength's first yield is found by
// binary search; a lane resumed there repeats at most stride - 1 elastic steps, which costs far less
// than keeping every step of every oscillator (at most 256 checkpoints of 40 bytes per oscillator,
// whatever the record's length).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "oscillator/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek {

// Motion of an elastic lane before a step.
struct ElasticState {
  double u, v, a, fs;
};

class ElasticTrajectory {
 public:
  // The step index of checkpoint j; checkpoints are 0 .. checkpoint_count() - 1, checkpoint 0 is rest.
  std::int32_t stride() const { return stride_; }
  std::int32_t checkpoint_count() const { return static_cast<std::int32_t>(checkpoints_.size()); }
  std::int32_t step_of(std::int32_t j) const { return j * stride_; }
  const ElasticState& state(std::int32_t j) const { return checkpoints_[static_cast<std::size_t>(j)].state; }
  double peak_before(std::int32_t j) const { return checkpoints_[static_cast<std::size_t>(j)].peak; }

  // The last checkpoint before the first yield of a strength whose yield displacement is dy
  // (= Fy / k, as the integrator forms it): the largest j whose peak before it is at most dy. A
  // strength that yields in the first step, or a dy that is negative or not a number, starts at rest.
  std::int32_t last_elastic_checkpoint(double dy) const;

  // Whether the whole record was recorded with a finite state. Only then does the elastic peak stand
  // for every strength that never reaches it: fl(peak / dy) is its demand, with no integration.
  bool complete() const { return complete_; }
  double peak() const { return final_peak_; }  // peak |u| over the whole record, when complete
  bool never_yields(double dy) const { return complete_ && final_peak_ <= dy; }

 private:
  friend void record_elastic_trajectories(const LaneKernel& kernel, const StepCoefficients* steps,
                                          std::int32_t step_count, std::int32_t stride,
                                          std::span<const double> stiffness, std::span<const double> damping,
                                          std::span<ElasticTrajectory* const> out);
  // A checkpoint's state and peak side by side: one allocation per trajectory (a short record's
  // search records hundreds of them, each a few hundred bytes), and a resumed lane reads both.
  struct Checkpoint {
    ElasticState state;
    double peak;
  };
  std::int32_t stride_ = 1;
  std::vector<Checkpoint> checkpoints_;
  bool complete_ = false;
  double final_peak_ = 0;
};

// Records the elastic trajectories of up to kernel.width oscillators in one pass of the kernel (with
// an infinite strength, resumed at every checkpoint). A trajectory stops at the first checkpoint
// whose state is not finite (and is then not complete): a record with non-finite samples resumes no
// lane beyond that point.
void record_elastic_trajectories(const LaneKernel& kernel, const StepCoefficients* steps, std::int32_t step_count,
                                 std::int32_t stride, std::span<const double> stiffness,
                                 std::span<const double> damping, std::span<ElasticTrajectory* const> out);

// The checkpoint spacing for a record: every 8 steps up to 2,048 steps, then as many steps as keep a
// trajectory at 256 checkpoints.
std::int32_t elastic_checkpoint_stride(std::int32_t step_count);

// The trajectories of the oscillators integrated on one record, recorded on demand, several
// oscillators a pass. Trajectories a call of ensure() does not name may be dropped to bound memory
// (about 64 MB); a pointer from find() stays valid until the next ensure().
//
// Every pass looks its oscillators up, and a short record's search records a trajectory for each
// of its 400 periods within a couple of milliseconds, so the trajectories live in blocks whose
// places are reused once dropped, found through a flat open-addressing index: a new trajectory costs
// one allocation (its checkpoints) instead of a node, an owner and two arrays.
class ElasticPrefixes {
 public:
  // stride 0: elastic_checkpoint_stride(step count). capacity 0: as many trajectories as fit the
  // memory budget (at least 16).
  ElasticPrefixes(const LaneKernel& kernel, const RecordCoefficients& coefficients, std::int32_t stride = 0,
                  std::size_t capacity = 0);

  const ElasticTrajectory* find(double stiffness, double damping) const;
  // Records the oscillators (stiffness[i], damping[i]) that have no trajectory yet.
  void ensure(std::span<const double> stiffness, std::span<const double> damping);

  std::uint64_t recorded() const { return recorded_; }  // trajectories recorded so far
  std::uint64_t recording_passes() const { return passes_; }
  std::size_t size() const { return live_; }  // trajectories kept

 private:
  struct Key {
    std::uint64_t k, c;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key{};
    std::uint64_t used = 0;  // the ensure() call that last named it; 0: the place is free
    ElasticTrajectory trajectory;
  };
  static constexpr std::size_t kBlockShift = 6;  // 64 entries a block
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;
  static Key key_of(double stiffness, double damping);
  static std::size_t hash(const Key& key) {
    return static_cast<std::size_t>(((key.k * 0x9E3779B97F4A7C15ull) ^ (key.c + 0x632BE59BD9B4E019ull)) >> 17);
  }
  Entry& entry(std::uint32_t i) const { return blocks_[i >> kBlockShift][i & (kBlockSize - 1)]; }
  // The index slot holding key, or the empty slot where it would go.
  std::size_t slot_of(const Key& key) const;
  // A place for a new entry under key: a dropped one's, or a new one at the end.
  std::uint32_t add(const Key& key);
  void rebuild_index();
  // Drops the trajectories named longest ago (never those of this call) until capacity_ are kept.
  void drop_oldest();

  const LaneKernel& kernel_;
  const RecordCoefficients& coefficients_;
  std::int32_t stride_;
  std::size_t capacity_;
  std::uint64_t call_ = 0, recorded_ = 0, passes_ = 0;
  std::vector<std::unique_ptr<Entry[]>> blocks_;  // entries never move, so find()'s pointers hold
  std::uint32_t places_ = 0;                      // entries made so far (live or free)
  std::size_t live_ = 0;
  std::vector<std::uint32_t> free_;  // dropped entries' places
  std::vector<std::int32_t> index_;  // entry number or -1; a power of two long, at most half full
};

}  // namespace torvek
