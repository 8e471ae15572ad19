// Elastic prefixes: the part of an integration that every strength of an oscillator shares.
//
// Until its first yield a spring is elastic, and no step of the integration reads the strength
// then: the effective stiffness uses k, the force advances with k, and the spring update only tests
// the displacement against the range [-(Fy / k), Fy / k] it had at rest. So every strength of an
// oscillator follows the oscillator's elastic (infinitely strong) trajectory bit for bit up to the
// first step whose |u| exceeds Fy / k. A trajectory recorded once per oscillator lets an
// integration start at its first yield instead of at rest, and answers a strength that never yields
// (Fy / k at least the elastic peak) with no integration at all.
//
// The trajectory keeps the state before every `stride`-th step (a checkpoint) and the peak |u|
// before it. The peak never decreases, so the last checkpoint before a strength's first yield is
// found by binary search; a lane resumed there repeats at most stride - 1 elastic steps, which
// costs far less than keeping every step of every oscillator (at most 256 checkpoints of 40 bytes
// per oscillator, whatever the record's length).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/bit_keyed_table.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek {

// Motion of an elastic lane before a step.
struct ElasticState {
  double u, v, a, fs;
};

class ElasticTrajectory {
 public:
  // The step index of checkpoint j; checkpoints are 0 .. checkpoint_count() - 1, checkpoint 0 is
  // rest.
  std::int32_t stride() const { return stride_; }
  std::int32_t checkpoint_count() const { return static_cast<std::int32_t>(peak_.size()); }
  std::int32_t step_of(std::int32_t j) const { return j * stride_; }
  const ElasticState& state(std::int32_t j) const { return state_[static_cast<std::size_t>(j)]; }
  double peak_before(std::int32_t j) const { return peak_[static_cast<std::size_t>(j)]; }

  // The last checkpoint before the first yield of a strength whose yield displacement is dy
  // (= Fy / k, as the integrator forms it): the largest j whose peak before it is at most dy. A
  // strength that yields in the first step, or a dy that is negative or not a number, starts at
  // rest.
  std::int32_t last_elastic_checkpoint(double dy) const;

  // Whether the whole record was recorded with a finite state. Only then does the elastic peak
  // stand for every strength that never reaches it: fl(peak / dy) is its demand, with no
  // integration.
  bool complete() const { return complete_; }
  double peak() const { return final_peak_; }  // peak |u| over the whole record, when complete
  bool never_yields(double dy) const { return complete_ && final_peak_ <= dy; }

 private:
  friend void record_elastic_trajectories(const LaneKernel& kernel, StepRun steps,
                                          std::int32_t step_count, std::int32_t stride,
                                          std::span<const double> stiffness,
                                          std::span<const double> damping,
                                          std::span<ElasticTrajectory* const> out);
  std::int32_t stride_ = 1;
  std::vector<ElasticState> state_;
  std::vector<double> peak_;
  bool complete_ = false;
  double final_peak_ = 0;
};

// Records the elastic trajectories of up to kernel.width oscillators in one pass of the kernel
// (with an infinite strength, resumed at every checkpoint). A trajectory stops at the first
// checkpoint whose state is not finite (and is then not complete): a record with non-finite samples
// resumes no lane beyond that point.
void record_elastic_trajectories(const LaneKernel& kernel, StepRun steps, std::int32_t step_count,
                                 std::int32_t stride, std::span<const double> stiffness,
                                 std::span<const double> damping,
                                 std::span<ElasticTrajectory* const> out);

// The checkpoint spacing for a record: every 8 steps up to 2,048 steps, then as many steps as keep
// a trajectory at 256 checkpoints.
std::int32_t elastic_checkpoint_stride(std::int32_t step_count);

// The trajectories of the oscillators integrated on one record, recorded on demand, several
// oscillators a pass. Trajectories a call of ensure() does not name may be dropped to bound memory
// (about 64 MB); a pointer from find() stays valid until the next ensure().
class ElasticPrefixes {
 public:
  // stride 0: elastic_checkpoint_stride(step count). capacity 0: as many trajectories as fit the
  // memory budget (at least 16).
  ElasticPrefixes(const LaneKernel& kernel, const RecordCoefficients& coefficients,
                  std::int32_t stride = 0, std::size_t capacity = 0);

  const ElasticTrajectory* find(double stiffness, double damping) const;
  // Records the oscillators (stiffness[i], damping[i]) that have no trajectory yet.
  void ensure(std::span<const double> stiffness, std::span<const double> damping);

  std::uint64_t recorded() const { return recorded_; }  // trajectories recorded so far
  std::uint64_t recording_passes() const { return passes_; }
  std::size_t size() const { return entries_.size(); }  // trajectories kept

 private:
  // An oscillator by the bits of its stiffness and damping. The trajectories sit in a map rather
  // than a BitKeyedTable: the key is two patterns, and trajectories are dropped to bound memory.
  struct Key {
    std::uint64_t k, c;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return static_cast<std::size_t>(bit_hash(key.k) ^ (key.c + 0x632BE59BD9B4E019ull));
    }
  };
  // A trajectory is a node, an owner and two small arrays, four allocations, and that stays so on
  // purpose: kept in blocks behind a flat index, the trajectories' memory would be released in one
  // large piece at the end of each call, which the allocator returns to the system, so the next
  // call faults it in again and runs slower despite fewer instructions; the small pieces here stay
  // with the allocator between calls.
  struct Entry {
    std::unique_ptr<ElasticTrajectory> trajectory;
    std::uint64_t used;  // the ensure() call that last named it
  };
  static Key key_of(double stiffness, double damping);

  const LaneKernel& kernel_;
  const RecordCoefficients& coefficients_;
  std::int32_t stride_;
  std::size_t capacity_;
  std::uint64_t call_ = 0, recorded_ = 0, passes_ = 0;
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace torvek
