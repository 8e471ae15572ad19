#include "driver/fast/lane_passes.hpp"

#include <algorithm>
#include <numeric>

#include "driver/fast/demand_knowledge.hpp"

namespace torvek {

std::int32_t LanePasses::run(std::span<const LaneJob> jobs, std::span<LaneOutcome> outcomes) {
  const std::int32_t step_count = coefficients_.step_count();
  const std::size_t n = jobs.size();
  trajectory_.assign(n, nullptr);
  start_.assign(n, 0);
  order_.clear();
  // A call's jobs come a period at a time: each run of jobs on one oscillator is named and looked
  // up once.
  const auto same_oscillator = [&](std::size_t i, std::size_t j) {
    return strength_bits(jobs[i].stiffness) == strength_bits(jobs[j].stiffness) &&
           strength_bits(jobs[i].damping) == strength_bits(jobs[j].damping);
  };
  stiffness_.clear();
  damping_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && same_oscillator(i, i - 1)) continue;
    stiffness_.push_back(jobs[i].stiffness);
    damping_.push_back(jobs[i].damping);
  }
  prefixes_.ensure(stiffness_, damping_);
  const ElasticTrajectory* t = nullptr;  // the trajectory of jobs[i]'s oscillator
  for (std::size_t i = 0; i < n; ++i) {
    const LaneJob& job = jobs[i];
    if (i == 0 || !same_oscillator(i, i - 1)) t = prefixes_.find(job.stiffness, job.damping);
    if (t != nullptr) {
      // dy as the integrator forms it, compared as its spring update compares it.
      const double dy = job.strength / job.stiffness;
      if (t->never_yields(dy)) {
        outcomes[i] = {t->peak(), true, -1, 0, step_count};
        continue;
      }
      trajectory_[i] = t;
      start_[i] = t->last_elastic_checkpoint(dy);
    }
    order_.push_back(static_cast<std::uint32_t>(i));
  }
  // Lanes that may start at about the same step share passes. Ties keep the requests' order (the
  // index breaks them), which std::sort gives without the buffer std::stable_sort allocates per
  // call.
  std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return start_[a] != start_[b] ? start_[a] < start_[b] : a < b;
  });

  std::int32_t passes = 0;
  LaneState start;  // each pass sets the lanes its kernel reads
  double strength[kMaxLanes], exit[kMaxLanes], peak[kMaxLanes], stiffness[kMaxLanes],
      damping[kMaxLanes];
  for (std::size_t first = 0; first < order_.size();
       first += static_cast<std::size_t>(kernel_.width)) {
    const int used = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(kernel_.width), order_.size() - first));
    const int variant = kernel_.pick(used);
    const int width = kernel_.widths[variant];
    // The pass starts at its earliest lane's checkpoint (the order puts that lane first); a lane
    // that could start later follows its elastic trajectory from there. Every trajectory of the
    // record has the same checkpoint spacing, so the checkpoint is the same step for all of them.
    const std::int32_t checkpoint = start_[order_[first]];
    const std::int32_t step0 =
        checkpoint == 0 ? 0 : trajectory_[order_[first]]->step_of(checkpoint);
    for (int l = 0; l < width; ++l) {
      const bool live = l < used;
      const std::size_t i = order_[first + static_cast<std::size_t>(live ? l : 0)];
      const LaneJob& job = jobs[i];
      strength[l] = job.strength;
      exit[l] = live ? job.exit_ratio : -__builtin_inf();  // a spare lane is never waited for
      stiffness[l] = job.stiffness;
      damping[l] = job.damping;
      const ElasticTrajectory* lane = trajectory_[i];
      const ElasticState s = lane != nullptr ? lane->state(checkpoint) : ElasticState{0, 0, 0, 0};
      start.u[l] = s.u;
      start.v[l] = s.v;
      start.a[l] = s.a;
      start.fs[l] = s.fs;
      start.peak[l] = lane != nullptr ? lane->peak_before(checkpoint) : 0.0;
    }
    const std::int32_t remaining = step_count - step0;
    const std::int32_t done =
        kernel_.runs[variant](coefficients_.steps() + step0, remaining, stiffness, damping,
                              strength, exit, start, peak, nullptr, EndState::every_lane);
    for (int l = 0; l < used; ++l)
      outcomes[order_[first + static_cast<std::size_t>(l)]] = {peak[l], done == remaining, passes,
                                                               done, step0};
    ++passes;
  }
  return passes;
}

}  // namespace torvek
