#include "analyses/verified/period_chunks.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "analyses/trial_batch.hpp"
#include "analyses/verified/hysteretic_trial_batch.hpp"
#include "analyses/verified/lane_spring_trial_batch.hpp"
#include "analyses/verified/verified_search.hpp"
#include "oscillator/fast/elastic_prefix.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

// A bound on what a chunk's batch and search hold besides its trajectories: requests, answers,
// brackets and lane working storage for a few hundred trials.
constexpr std::uint64_t kWorkingBytesPerThread = std::uint64_t{1} << 20;

void add_stats(EngineStats& into, const EngineStats& s) {
  into.integrations_requested += s.integrations_requested;
  into.integrations_run += s.integrations_run;
  into.reused += s.reused;
  into.settled_early += s.settled_early;
  into.steps += s.steps;
  into.steps_skipped += s.steps_skipped;
  into.kernel_passes += s.kernel_passes;
  into.kernel = s.kernel;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> period_chunks(std::size_t count) {
  std::vector<std::pair<std::size_t, std::size_t>> chunks;
  for (std::size_t begin = 0; begin < count; begin += kPeriodsPerChunk)
    chunks.emplace_back(begin, std::min(count, begin + kPeriodsPerChunk));
  if (chunks.empty()) chunks.emplace_back(0, 0);
  return chunks;
}

std::vector<VerifiedSpectrum> search_in_period_chunks(
    const PreparedRecord& record, std::span<const std::vector<OscillatorProperties>> oscillators,
    std::span<const double> ductilities, const VerifiedOptions& options) {
  struct Piece {
    std::size_t set, begin, end;
  };
  std::vector<Piece> pieces;
  for (std::size_t set = 0; set < oscillators.size(); ++set)
    for (const auto& [begin, end] : period_chunks(oscillators[set].size()))
      pieces.push_back({set, begin, end});
  const unsigned threads = resolve_jobs(options.threads);
  const unsigned side_by_side =
      static_cast<unsigned>(std::clamp<std::size_t>(pieces.size(), 1, threads));
  // The threads a chunk's own trial integrations may use (bilinear, clough): those the chunks
  // beside it leave over.
  const unsigned inner = std::max(1u, threads / side_by_side);
  // P-Delta is a wrapper the lane kernels do not integrate.
  const bool on_lanes =
      spring_law(options.spring.model).lane_kernels && options.spring.pdelta == 0.0;
  // Other laws with a lane body of their own take it, but for the literal engine, which keeps
  // every law on the scalar integrators.
  const bool spring_on_lanes = !on_lanes && options.engine.engine != Engine::reference &&
                               lane_spring_law(options.spring).has_value();
  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);

  std::vector<VerifiedSpectrum> parts(pieces.size());
  parallel_for(pieces.size(), threads, [&](std::size_t c) {
    const Piece& piece = pieces[c];
    const auto epp_batch = make_trial_batch(record, steps, options.engine);
    const auto batch =
        on_lanes          ? nullptr
        : spring_on_lanes ? make_lane_spring_trial_batch(options.spring, options.engine.kernel,
                                                         inner, *epp_batch, steps)
                          : make_hysteretic_trial_batch(record, options.spring, inner, *epp_batch,
                                                        &steps);
    TrialBatch& trials = batch ? *batch : *epp_batch;
    parts[c] = run_verified_search(
        std::span(oscillators[piece.set]).subspan(piece.begin, piece.end - piece.begin),
        ductilities, options, trials);
    parts[c].stats = trials.stats();
  });

  std::vector<VerifiedSpectrum> out(oscillators.size());
  std::vector<bool> started(oscillators.size(), false);
  for (std::size_t c = 0; c < parts.size(); ++c) {
    VerifiedSpectrum& part = parts[c];
    VerifiedSpectrum& s = out[pieces[c].set];
    if (!started[pieces[c].set]) {
      s = std::move(part);
      started[pieces[c].set] = true;
      continue;
    }
    s.periods.insert(s.periods.end(), part.periods.begin(), part.periods.end());
    s.elastic_strengths.insert(s.elastic_strengths.end(), part.elastic_strengths.begin(),
                               part.elastic_strengths.end());
    for (std::size_t d = 0; d < s.points.size(); ++d)
      s.points[d].insert(s.points[d].end(), part.points[d].begin(), part.points[d].end());
    add_stats(s.stats, part.stats);
  }
  return out;
}

VerifiedMemory verified_memory(std::size_t samples, std::int32_t nsub) {
  VerifiedMemory m;
  m.prepared_points = prepared_length(static_cast<std::int64_t>(samples), nsub);
  const std::uint64_t points =
      static_cast<std::uint64_t>(std::max<std::int64_t>(m.prepared_points, 0));
  // The prepared record's time and acceleration, and the step table's entry per point. The table's
  // coefficients per distinct step length are left out: a record sampled at a fixed interval has a
  // few (its time differences differ in their last bits only), a few kilobytes in all.
  m.bytes_per_point = 2 * sizeof(double) + sizeof(StoredStep);
  m.record_bytes = points * m.bytes_per_point;
  // A chunk's elastic trajectories: a checkpoint (a state and the peak before it) every stride
  // steps of each of its oscillators; and a bound on its batch's working storage.
  const std::int32_t step_count =
      static_cast<std::int32_t>(std::min<std::uint64_t>(points > 0 ? points - 1 : 0, INT32_MAX));
  const std::uint64_t stride = static_cast<std::uint64_t>(elastic_checkpoint_stride(step_count));
  const std::uint64_t checkpoints = std::max<std::uint64_t>(1, (step_count + stride - 1) / stride);
  m.per_thread_bytes = kPeriodsPerChunk * checkpoints * (sizeof(ElasticState) + sizeof(double)) +
                       kWorkingBytesPerThread;
  return m;
}

}  // namespace torvek
