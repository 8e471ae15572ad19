#include "analyses/verified/period_chunks.hpp"

#include <algorithm>
#include <memory>

#include "analyses/trial_batch.hpp"
#include "analyses/verified/hysteretic_trial_batch.hpp"
#include "analyses/verified/verified_search.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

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

VerifiedSpectrum search_in_period_chunks(const PreparedRecord& record,
                                         std::span<const OscillatorProperties> oscillators,
                                         std::span<const double> ductilities,
                                         const VerifiedOptions& options) {
  const auto chunks = period_chunks(oscillators.size());
  const unsigned threads = resolve_jobs(options.threads);
  const unsigned side_by_side =
      static_cast<unsigned>(std::clamp<std::size_t>(chunks.size(), 1, threads));
  // The threads a chunk's own trial integrations may use (bilinear, clough): those the chunks
  // beside it leave over.
  const unsigned inner = std::max(1u, threads / side_by_side);
  const bool on_lanes = spring_law(options.spring.model).lane_kernels;
  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);

  std::vector<VerifiedSpectrum> parts(chunks.size());
  parallel_for(chunks.size(), threads, [&](std::size_t c) {
    const auto [begin, end] = chunks[c];
    const auto epp_batch = make_trial_batch(record, steps, options.engine);
    const auto batch =
        on_lanes ? nullptr
                 : make_hysteretic_trial_batch(record, options.spring, inner, *epp_batch, &steps);
    TrialBatch& trials = batch ? *batch : *epp_batch;
    parts[c] =
        run_verified_search(oscillators.subspan(begin, end - begin), ductilities, options, trials);
    parts[c].stats = trials.stats();
  });

  VerifiedSpectrum out = std::move(parts.front());
  for (std::size_t c = 1; c < parts.size(); ++c) {
    VerifiedSpectrum& part = parts[c];
    out.periods.insert(out.periods.end(), part.periods.begin(), part.periods.end());
    out.elastic_strengths.insert(out.elastic_strengths.end(), part.elastic_strengths.begin(),
                                 part.elastic_strengths.end());
    for (std::size_t d = 0; d < out.points.size(); ++d)
      out.points[d].insert(out.points[d].end(), part.points[d].begin(), part.points[d].end());
    add_stats(out.stats, part.stats);
  }
  return out;
}

}  // namespace torvek
