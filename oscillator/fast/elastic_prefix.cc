#include "oscillator/fast/elastic_prefix.hpp"

#include <algorithm>
#include <cmath>

#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {

// Few checkpoints keep a trajectory small: a search that records every period of a record at once
// (the verified search's 400) then writes 4 MB instead of 16 MB of fresh memory, which takes the
// recording's time down by half or more, and the passes resumed from them integrate hardly more
// steps (a resumed lane repeats at most stride - 1 elastic steps, 60 on El Centro at nsub 10, out
// of thousands).
constexpr std::int32_t kMaxCheckpoints = 256;
// A recording pass calls the kernel once per checkpoint interval and copies out the state;
// intervals of 8 steps or more keep that small beside the steps (with shorter ones the copies cost
// a large part of what the steps do), and cost a resumed pass at most that many repeated steps.
constexpr std::int32_t kMinStride = 8;
constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;  // bytes of trajectories kept

bool finite(const ElasticState& s) {
  return std::isfinite(s.u) && std::isfinite(s.v) && std::isfinite(s.a) && std::isfinite(s.fs);
}

}  // namespace

std::int32_t ElasticTrajectory::last_elastic_checkpoint(double dy) const {
  // peak_ is non-decreasing and peak_[0] = 0: the first checkpoint whose peak exceeds dy, minus
  // one. A dy that is not a number compares with nothing; it starts at rest like a negative one.
  // Every lane of every pass asks this, with a dy anywhere between the peaks, so the search halves
  // the range by a conditional move rather than a branch the processor would mispredict half the
  // time.
  if (!(dy >= 0.0) || peak_.empty()) return 0;
  const double* base = peak_.data();
  for (std::size_t n = peak_.size(); n > 1;) {
    const std::size_t half = n / 2;
    base = base[half] <= dy ? base + half : base;  // base[0] <= dy stays true
    n -= half;
  }
  return static_cast<std::int32_t>(base - peak_.data());
}

std::int32_t elastic_checkpoint_stride(std::int32_t step_count) {
  return std::max(kMinStride, (step_count + kMaxCheckpoints - 1) / kMaxCheckpoints);
}

void record_elastic_trajectories(const LaneKernel& kernel, StepRun steps, std::int32_t step_count,
                                 std::int32_t stride, std::span<const double> stiffness,
                                 std::span<const double> damping,
                                 std::span<ElasticTrajectory* const> out) {
  const int lanes = static_cast<int>(out.size());
  const int variant = kernel.pick(lanes);
  const int width = kernel.widths[variant];
  // An infinite strength never yields ([-inf, inf] holds every displacement), so the kernel's own
  // step, interval by interval, is the elastic trajectory every strength shares up to its first
  // yield. Only finite states are kept (keep() below), so the kernel may take its shorter step.
  // Spare lanes repeat the first oscillator.
  double k[kMaxLanes], c[kMaxLanes], strength[kMaxLanes], exit[kMaxLanes], peak[kMaxLanes];
  for (int l = 0; l < width; ++l) {
    k[l] = stiffness[static_cast<std::size_t>(l < lanes ? l : 0)];
    c[l] = damping[static_cast<std::size_t>(l < lanes ? l : 0)];
    strength[l] = __builtin_inf();
    exit[l] = l < lanes ? __builtin_inf() : -__builtin_inf();
  }
  LaneState state[2]{};
  const std::int32_t count = std::max<std::int32_t>(1, (step_count + stride - 1) / stride);
  bool finite_so_far[kMaxLanes];
  for (int l = 0; l < lanes; ++l) {
    ElasticTrajectory& t = *out[static_cast<std::size_t>(l)];
    t.stride_ = stride;
    t.state_.clear();
    t.peak_.clear();
    t.state_.reserve(static_cast<std::size_t>(count));
    t.peak_.reserve(static_cast<std::size_t>(count));
    finite_so_far[l] = true;
  }
  const auto keep = [&](const LaneState& s, bool checkpoint) {
    for (int l = 0; l < lanes; ++l) {
      if (!finite_so_far[l]) continue;
      const ElasticState e{s.u[l], s.v[l], s.a[l], s.fs[l]};
      if (!finite(e)) {
        finite_so_far[l] = false;
      } else if (checkpoint) {
        out[static_cast<std::size_t>(l)]->state_.push_back(e);
        out[static_cast<std::size_t>(l)]->peak_.push_back(s.peak[l]);
      }
    }
  };
  int now = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    keep(state[now], true);
    const std::int32_t first = j * stride;
    const std::int32_t n = std::min(step_count, first + stride) - first;
    if (n > 0) {
      kernel.runs[variant](steps + first, n, k, c, strength, exit, state[now], peak,
                           &state[1 - now], EndState::finite_lanes);
    }
    now = 1 - now;
    if (n <= 0) state[now] = state[1 - now];
  }
  keep(state[now], false);
  for (int l = 0; l < lanes; ++l) {
    ElasticTrajectory& t = *out[static_cast<std::size_t>(l)];
    t.complete_ = finite_so_far[l];
    t.final_peak_ = state[now].peak[l];
  }
}

ElasticPrefixes::ElasticPrefixes(const LaneKernel& kernel, const RecordCoefficients& coefficients,
                                 std::int32_t stride, std::size_t capacity)
    : kernel_(kernel),
      coefficients_(coefficients),
      stride_(stride > 0 ? stride : elastic_checkpoint_stride(coefficients.step_count())) {
  const std::size_t checkpoints = static_cast<std::size_t>(
      std::max<std::int32_t>(1, (coefficients.step_count() + stride_ - 1) / stride_));
  capacity_ =
      capacity > 0
          ? capacity
          : std::max<std::size_t>(
                16, kMemoryBudget / (checkpoints * (sizeof(ElasticState) + sizeof(double))));
}

ElasticPrefixes::Key ElasticPrefixes::key_of(double stiffness, double damping) {
  return Key{bits_of(stiffness), bits_of(damping)};
}

const ElasticTrajectory* ElasticPrefixes::find(double stiffness, double damping) const {
  const auto it = entries_.find(key_of(stiffness, damping));
  return it == entries_.end() ? nullptr : it->second.trajectory.get();
}

void ElasticPrefixes::ensure(std::span<const double> stiffness, std::span<const double> damping) {
  ++call_;
  double k[kMaxLanes], c[kMaxLanes];
  ElasticTrajectory* out[kMaxLanes];
  int lanes = 0;
  const auto record = [&] {
    record_elastic_trajectories(
        kernel_, coefficients_.steps(), coefficients_.step_count(), stride_,
        std::span<const double>(k, static_cast<std::size_t>(lanes)),
        std::span<const double>(c, static_cast<std::size_t>(lanes)),
        std::span<ElasticTrajectory* const>(out, static_cast<std::size_t>(lanes)));
    recorded_ += static_cast<std::uint64_t>(lanes);
    ++passes_;
    lanes = 0;
  };
  std::size_t missing = 0;
  for (std::size_t i = 0; i < stiffness.size(); ++i) {
    const auto [it, inserted] = entries_.try_emplace(key_of(stiffness[i], damping[i]));
    it->second.used = call_;
    if (!inserted) continue;
    ++missing;
    it->second.trajectory = std::make_unique<ElasticTrajectory>();
    k[lanes] = stiffness[i];
    c[lanes] = damping[i];
    out[lanes] = it->second.trajectory.get();
    if (++lanes == kernel_.width) record();
  }
  if (lanes > 0) record();
  // Over the budget, the trajectories named longest ago go first (never those of this call).
  while (missing > 0 && entries_.size() > capacity_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->second.used != call_ &&
          (oldest == entries_.end() || it->second.used < oldest->second.used))
        oldest = it;
    if (oldest == entries_.end()) break;
    entries_.erase(oldest);
  }
}

}  // namespace torvek
