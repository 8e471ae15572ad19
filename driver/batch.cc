/*
 * Runs many spectrum computations over a set of records on several threads. cross_jobs lays out
 * every combination of record, damping ratio and ductility as a flat list, and compute_batch works
 * through such a list, returning each job's result at the job's own index. A job that throws a
 * standard exception leaves its message in its result, and the other jobs go on.
 */
#include "torvek/batch.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace torvek {

std::vector<BatchJob> cross_jobs(std::size_t record_count, std::int32_t nsub,
                                 std::span<const double> damping_ratios,
                                 std::span<const double> target_ductilities) {
  std::vector<BatchJob> jobs;
  jobs.reserve(record_count * damping_ratios.size() * target_ductilities.size());
  // The ductility varies fastest and the record slowest: with 2 damping ratios and 3 ductilities,
  // record 1, ratio 0, ductility 2 is job 1*6 + 0*3 + 2 = 8.
  for (std::size_t r = 0; r < record_count; ++r)
    for (double xi : damping_ratios)
      for (double mu : target_ductilities) jobs.push_back(BatchJob{r, SpectrumParameters{nsub, xi, mu}});
  return jobs;
}

std::vector<BatchResult> compute_batch(std::span<const BatchRecord> records,
                                       std::span<const BatchJob> jobs, const BatchOptions& options) {
  std::vector<BatchResult> results(jobs.size());
  if (jobs.empty()) return results;

  unsigned workers = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
  // The lower bound covers hardware_concurrency() returning 0 when it cannot tell; the early
  // return for no jobs keeps the upper bound from falling below it.
  workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(jobs.size()));

  // Jobs are handed out one at a time from a shared counter: spectra differ a lot in cost, so a
  // static split would leave workers idle. Each job writes only its own result slot.
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  std::mutex progress_mutex;

  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
      const BatchJob& job = jobs[i];
      BatchResult& out = results[i];
      try {
        if (job.record >= records.size()) {
          throw std::out_of_range("record index " + std::to_string(job.record) + " is past the " +
                                  std::to_string(records.size()) + " records of the batch");
        }
        const BatchRecord& rec = records[job.record];
        out.spectrum = compute_spectrum(rec.time, rec.accel, job.parameters, options.engine);
      } catch (const std::bad_alloc&) {
        out.error = "not enough memory for the prepared record";
      } catch (const std::exception& e) {
        out.error = e.what();
      }
      if (options.progress) {
        // Counting and reporting under one lock makes the callbacks run one at a time, with the
        // count rising by one each time.
        std::lock_guard lock(progress_mutex);
        options.progress(++done, jobs.size());
      }
    }
  };

  if (workers == 1) {
    work();
    return results;
  }
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);
  pool.clear();  // joins
  return results;
}

}  // namespace torvek
