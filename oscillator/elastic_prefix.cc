#include "oscillator/elastic_prefix.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oscillator/newmark_epp.hpp"

namespace torvek {
namespace {

// Few checkpoints keep a trajectory small: a search that records every period of a record at once
// (the verified search's 400) then writes 4 MB instead of 16 MB of fresh memory. Measured on El
// Centro at nsub 10: 256 rather than 1,024 took the recording of 400 trajectories from 35 to 12-18
// ms, and the passes resumed from them integrate no more steps (a resumed lane repeats at most
// stride - 1 elastic steps, 60 there, out of thousands).
constexpr std::int32_t kMaxCheckpoints = 256;
// A recording pass calls the kernel once per checkpoint interval and copies out the state; intervals
// of 8 steps or more keep that small beside the steps (measured: with 4 to 8 steps the copies cost
// half as much as the steps), and cost a resumed pass at most that many repeated steps.
constexpr std::int32_t kMinStride = 8;
constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;  // bytes of trajectories kept

bool finite(const ElasticState& s) {
  return std::isfinite(s.u) && std::isfinite(s.v) && std::isfinite(s.a) && std::isfinite(s.fs);
}

}  // namespace

std::int32_t ElasticTrajectory::last_elastic_checkpoint(double dy) const {
  // The peaks are non-decreasing and the first is 0: the first checkpoint whose peak exceeds dy, minus one.
  // A dy that is not a number compares with nothing; it starts at rest like a negative one.
  // Every lane of every pass asks this, with a dy anywhere between the peaks, so the search halves
  // the range by a conditional move rather than a branch the processor would mispredict half the time.
  if (!(dy >= 0.0) || checkpoints_.empty()) return 0;
  const Checkpoint* base = checkpoints_.data();
  for (std::size_t n = checkpoints_.size(); n > 1;) {
    const std::size_t half = n / 2;
    base = base[half].peak <= dy ? base + half : base;  // base[0].peak <= dy stays true
    n -= half;
  }
  return static_cast<std::int32_t>(base - checkpoints_.data());
}

std::int32_t elastic_checkpoint_stride(std::int32_t step_count) {
  return std::max(kMinStride, (step_count + kMaxCheckpoints - 1) / kMaxCheckpoints);
}

void record_elastic_trajectories(const LaneKernel& kernel, const StepCoefficients* steps, std::int32_t step_count,
                                 std::int32_t stride, std::span<const double> stiffness,
                                 std::span<const double> damping, std::span<ElasticTrajectory* const> out) {
  const int lanes = static_cast<int>(out.size());
  const int variant = kernel.pick(lanes);
  const int width = kernel.widths[variant];
  // An infinite strength never yields ([-inf, inf] holds every displacement), so the kernel's own
  // step, interval by interval, is the elastic trajectory every strength shares up to its first yield.
  // Only finite states are kept (keep() below), so the kernel may take its shorter step.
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
    t.checkpoints_.clear();
    t.checkpoints_.reserve(static_cast<std::size_t>(count));
    finite_so_far[l] = true;
  }
  const auto keep = [&](const LaneState& s, bool checkpoint) {
    for (int l = 0; l < lanes; ++l) {
      if (!finite_so_far[l]) continue;
      const ElasticState e{s.u[l], s.v[l], s.a[l], s.fs[l]};
      if (!finite(e)) {
        finite_so_far[l] = false;
      } else if (checkpoint) {
        out[static_cast<std::size_t>(l)]->checkpoints_.push_back({e, s.peak[l]});
      }
    }
  };
  int now = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    keep(state[now], true);
    const std::int32_t first = j * stride;
    const std::int32_t n = std::min(step_count, first + stride) - first;
    if (n > 0) {
      kernel.runs[variant](steps + first, n, k, c, strength, exit, state[now], peak, &state[1 - now],
                           EndState::finite_lanes);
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
  const std::size_t checkpoints =
      static_cast<std::size_t>(std::max<std::int32_t>(1, (coefficients.step_count() + stride_ - 1) / stride_));
  capacity_ = capacity > 0 ? capacity
                           : std::max<std::size_t>(16, kMemoryBudget / (checkpoints * (sizeof(ElasticState) + sizeof(double))));
  index_.assign(64, -1);
}

ElasticPrefixes::Key ElasticPrefixes::key_of(double stiffness, double damping) {
  Key key;
  std::memcpy(&key.k, &stiffness, sizeof key.k);
  std::memcpy(&key.c, &damping, sizeof key.c);
  return key;
}

// Linear probing; a free place is never in the index (rebuild_index() leaves it out).
std::size_t ElasticPrefixes::slot_of(const Key& key) const {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t s = hash(key) & mask;; s = (s + 1) & mask) {
    const std::int32_t e = index_[s];
    if (e < 0 || entry(static_cast<std::uint32_t>(e)).key == key) return s;
  }
}

const ElasticTrajectory* ElasticPrefixes::find(double stiffness, double damping) const {
  const std::int32_t e = index_[slot_of(key_of(stiffness, damping))];
  return e < 0 ? nullptr : &entry(static_cast<std::uint32_t>(e)).trajectory;
}

std::uint32_t ElasticPrefixes::add(const Key& key) {
  std::uint32_t place;
  if (!free_.empty()) {
    place = free_.back();
    free_.pop_back();
  } else {
    if ((places_ & (kBlockSize - 1)) == 0) blocks_.push_back(std::make_unique<Entry[]>(kBlockSize));
    place = places_++;
  }
  Entry& e = entry(place);
  e.key = key;
  e.used = call_;
  ++live_;
  if (2 * live_ > index_.size()) {
    index_.resize(index_.size() * 2);
    rebuild_index();  // the new place is named by then, so it is indexed with the others
  } else {
    index_[slot_of(key)] = static_cast<std::int32_t>(place);
  }
  return place;
}

void ElasticPrefixes::rebuild_index() {
  std::fill(index_.begin(), index_.end(), -1);
  for (std::uint32_t i = 0; i < places_; ++i) {
    const Entry& e = entry(i);
    if (e.used != 0) index_[slot_of(e.key)] = static_cast<std::int32_t>(i);
  }
}

void ElasticPrefixes::ensure(std::span<const double> stiffness, std::span<const double> damping) {
  ++call_;
  double k[kMaxLanes], c[kMaxLanes];
  ElasticTrajectory* out[kMaxLanes];
  int lanes = 0;
  const auto record = [&] {
    record_elastic_trajectories(kernel_, coefficients_.steps(), coefficients_.step_count(), stride_,
                                std::span<const double>(k, static_cast<std::size_t>(lanes)),
                                std::span<const double>(c, static_cast<std::size_t>(lanes)),
                                std::span<ElasticTrajectory* const>(out, static_cast<std::size_t>(lanes)));
    recorded_ += static_cast<std::uint64_t>(lanes);
    ++passes_;
    lanes = 0;
  };
  bool added = false;
  for (std::size_t i = 0; i < stiffness.size(); ++i) {
    const Key key = key_of(stiffness[i], damping[i]);
    const std::int32_t known = index_[slot_of(key)];
    if (known >= 0) {
      entry(static_cast<std::uint32_t>(known)).used = call_;
      continue;
    }
    added = true;
    k[lanes] = stiffness[i];
    c[lanes] = damping[i];
    out[lanes] = &entry(add(key)).trajectory;
    if (++lanes == kernel_.width) record();
  }
  if (lanes > 0) record();
  if (added && live_ > capacity_) drop_oldest();
}

// Over the budget, the trajectories named longest ago go first (never those of this call). This is
// rare (a record long enough for the budget to hold fewer trajectories than a sweep's periods), so a
// scan per dropped trajectory and one rebuild of the index are cheap beside the recording.
void ElasticPrefixes::drop_oldest() {
  bool dropped = false;
  while (live_ > capacity_) {
    Entry* oldest = nullptr;
    std::uint32_t place = 0;
    for (std::uint32_t i = 0; i < places_; ++i) {
      Entry& e = entry(i);
      if (e.used != 0 && e.used != call_ && (oldest == nullptr || e.used < oldest->used)) {
        oldest = &e;
        place = i;
      }
    }
    if (oldest == nullptr) break;
    oldest->used = 0;
    oldest->key = Key{};
    oldest->trajectory = ElasticTrajectory{};  // its memory goes back now, not when the place is reused
    free_.push_back(place);
    --live_;
    dropped = true;
  }
  if (dropped) rebuild_index();
}

}  // namespace torvek
