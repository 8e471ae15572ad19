#include "torvek/batch.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <map>
#include <memory>
#include <new>
#include <utility>

#include "driver/fast/engine.hpp"
#include "driver/prepare_record.hpp"
#include "driver/fast/shared_record_sweep.hpp"
#include "oscillator/step_coefficients.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

// Jobs on the same record with the same subdivision share one prepared record and, on the fast
// engine, their kernel passes (driver/fast/shared_record_sweep.hpp). Such jobs are handed out
// together, in groups small enough that every worker still gets work: one group per record on one
// worker, single jobs when there are no more jobs than workers.
constexpr std::size_t kMaxJobsPerGroup = 16;

std::vector<std::vector<std::size_t>> group_jobs(std::span<const BatchRecord> records,
                                                 std::span<const BatchJob> jobs,
                                                 const BatchOptions& options, unsigned workers) {
  std::vector<std::vector<std::size_t>> groups;
  if (options.engine.engine != Engine::fast) {
    for (std::size_t i = 0; i < jobs.size(); ++i) groups.push_back({i});
    return groups;
  }
  const std::size_t size = std::clamp<std::size_t>(jobs.size() / workers, 1, kMaxJobsPerGroup);
  std::map<std::pair<std::size_t, std::int32_t>, std::size_t>
      open;  // (record, nsub) -> its last group
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const BatchJob& job = jobs[i];
    const auto key = std::make_pair(job.record, job.parameters.nsub);
    const auto it = open.find(key);
    if (job.record < records.size() && it != open.end() && groups[it->second].size() < size) {
      groups[it->second].push_back(i);
      continue;
    }
    groups.push_back({i});
    if (job.record < records.size()) open[key] = groups.size() - 1;
  }
  return groups;
}

// A prepared record and its step table, made once for every group of jobs on the same record and
// subdivision: the groups on other workers read them at the same time instead of each holding a
// copy. The first group to start makes them; the last to finish frees them, so a batch of many
// records holds only those of the records being computed.
struct Prepared {
  PreparedRecord record;
  std::unique_ptr<RecordCoefficients> steps;  // null when it could not be had
};

class SharedPrepared {
 public:
  explicit SharedPrepared(std::size_t groups) : groups_left_(groups) {}

  // The prepared record, made from `rec` at `nsub` by the first caller; throws what preparing
  // throws (and a later caller tries again).
  std::shared_ptr<const Prepared> get(const BatchRecord& rec, std::int32_t nsub) {
    const std::lock_guard lock(mutex_);
    if (!prepared_) {
      auto p = std::make_shared<Prepared>();
      p->record = prepare_caller_record(rec.time, rec.accel, nsub);
      try {
        p->steps = std::make_unique<RecordCoefficients>(p->record.time(), p->record.accel(),
                                                        p->record.rec_npts);
      } catch (const std::bad_alloc&) {
        // The jobs then fall back to the literal engine, one by one (group_spectra).
      }
      prepared_ = std::move(p);
    }
    return prepared_;
  }
  // One group on the record is done: the last one lets the record go.
  void done() {
    const std::lock_guard lock(mutex_);
    if (groups_left_ > 0 && --groups_left_ == 0) prepared_.reset();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const Prepared> prepared_;
  std::size_t groups_left_;
};

// The spectra of a group of jobs on one prepared record and subdivision, with their checks when
// `checks` is given (left empty when the jobs had to fall back to the literal engine).
std::vector<Spectrum> group_spectra(const Prepared& prepared, std::span<const BatchJob> all,
                                    const std::vector<std::size_t>& group,
                                    const EngineOptions& engine,
                                    std::vector<RecordJobChecks>* checks) {
  const PreparedRecord& record = prepared.record;
  std::vector<RecordJob> jobs;
  for (const std::size_t i : group)
    jobs.push_back({all[i].parameters.damping_ratio, all[i].parameters.target_ductility});
  try {
    if (prepared.steps == nullptr) throw std::bad_alloc();
    return sweep_record_jobs(record, jobs, engine.kernel, checks, prepared.steps.get());
  } catch (const std::bad_alloc&) {
    // No room for the step table: one job at a time, which falls back to the literal engine.
    if (checks != nullptr) checks->clear();
    std::vector<Spectrum> out;
    for (const RecordJob& job : jobs) {
      OscillatorRecord oscillator;
      out.push_back(
          sweep_record(record, job.damping_ratio, job.target_ductility, oscillator, engine));
    }
    return out;
  }
}

}  // namespace

std::vector<BatchJob> cross_jobs(std::size_t record_count, std::int32_t nsub,
                                 std::span<const double> damping_ratios,
                                 std::span<const double> target_ductilities) {
  std::vector<BatchJob> jobs;
  jobs.reserve(record_count * damping_ratios.size() * target_ductilities.size());
  for (std::size_t r = 0; r < record_count; ++r)
    for (double xi : damping_ratios)
      for (double mu : target_ductilities)
        jobs.push_back(BatchJob{r, SpectrumParameters{nsub, xi, mu}});
  return jobs;
}

std::vector<BatchResult> compute_batch(std::span<const BatchRecord> records,
                                       std::span<const BatchJob> jobs,
                                       const BatchOptions& options) {
  std::vector<BatchResult> results(jobs.size());
  if (jobs.empty()) return results;

  const unsigned workers =
      static_cast<unsigned>(std::clamp<std::size_t>(resolve_jobs(options.threads), 1, jobs.size()));

  // Groups are handed out one at a time (parallel_for): spectra differ a lot in cost, so a static
  // split would leave workers idle. Each job writes only its own result slot.
  const auto groups = group_jobs(records, jobs, options, workers);
  std::size_t done = 0;
  std::mutex progress_mutex;
  // One prepared record per (record, nsub) that groups share.
  std::map<std::pair<std::size_t, std::int32_t>, std::size_t> shared_of;
  std::vector<std::size_t> group_count;
  std::vector<std::size_t> shared_index(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const BatchJob& first = jobs[groups[g].front()];
    const auto key = std::make_pair(first.record, first.parameters.nsub);
    const auto [it, added] = shared_of.try_emplace(key, group_count.size());
    if (added) group_count.push_back(0);
    ++group_count[it->second];
    shared_index[g] = it->second;
  }
  std::vector<std::unique_ptr<SharedPrepared>> prepared_records;
  for (const std::size_t n : group_count)
    prepared_records.push_back(std::make_unique<SharedPrepared>(n));

  parallel_for(groups.size(), workers, [&](std::size_t g) {
    const std::vector<std::size_t>& group = groups[g];
    try {
      const BatchJob& first = jobs[group.front()];
      if (first.record >= records.size()) {
        throw std::out_of_range("record index " + std::to_string(first.record) + " is past the " +
                                std::to_string(records.size()) + " records of the batch");
      }
      const BatchRecord& rec = records[first.record];
      // A job alone runs as a call of its own, unless it wants checks to ride in its passes.
      const bool shared =
          group.size() > 1 || (options.checks && options.engine.engine == Engine::fast);
      if (!shared) {
        results[group.front()].spectrum =
            compute_spectrum(rec.time, rec.accel, first.parameters, options.engine);
      } else {
        std::vector<RecordJobChecks> checks;
        const std::shared_ptr<const Prepared> prepared =
            prepared_records[shared_index[g]]->get(rec, first.parameters.nsub);
        std::vector<Spectrum> spectra = group_spectra(*prepared, jobs, group, options.engine,
                                                      options.checks ? &checks : nullptr);
        for (std::size_t j = 0; j < group.size(); ++j) {
          results[group[j]].spectrum = std::move(spectra[j]);
          if (j < checks.size())
            results[group[j]].checks =
                StrengthChecks{std::move(checks[j].elastic), std::move(checks[j].achieved)};
        }
      }
    } catch (const std::bad_alloc&) {
      for (const std::size_t i : group)
        results[i].error = "not enough memory for the prepared record";
    } catch (const std::exception& e) {
      for (const std::size_t i : group) results[i].error = e.what();
    }
    prepared_records[shared_index[g]]->done();
    if (options.progress) {
      std::lock_guard lock(progress_mutex);
      for (std::size_t j = 0; j < group.size(); ++j) options.progress(++done, jobs.size());
    }
  });
  return results;
}

}  // namespace torvek
