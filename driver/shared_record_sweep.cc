#include "driver/shared_record_sweep.hpp"

#include <algorithm>
#include <memory>

#include "driver/fast_solver.hpp"
#include "driver/period_sweep.hpp"

namespace torvek {
namespace {

// Lanes each job may ask for in a shared pass: the widest kernel's lanes shared out, but never
// fewer than this, so that a job's speculation still covers both answers of its next question.
constexpr std::size_t kMinLanesPerJob = 2;

struct JobSweep {
  JobSweep(LaneEngine& engine, const RecordJob& job)
      : damping_ratio(job.damping_ratio), thresholds(make_thresholds(job.target_ductility)),
        solver(engine, job.damping_ratio) {}

  double damping_ratio;
  SearchThresholds thresholds;
  FastSolver solver;
  CarriedSearchState state;
  std::int32_t index = 0;  // of the current period
  PeriodOscillator oscillator{};
  Spectrum spectrum;

  bool done() const { return index >= kPeriodCount; }
  void begin() {
    oscillator = period_oscillator(10 * (index + 1), damping_ratio);
    solver.begin_period(oscillator);
  }
  // Finishes every period it can from what is known, then asks for lanes. False once the sweep is done.
  bool advance(std::size_t lanes, std::vector<LaneRequest>& requests) {
    SearchOutcome outcome;
    while (solver.step(thresholds, state, outcome, lanes, requests)) {
      spectrum.periods[static_cast<std::size_t>(index)] = period_result(oscillator, outcome, state);
      if (++index >= kPeriodCount) return false;
      begin();
    }
    return true;
  }
};

}  // namespace

std::vector<Spectrum> sweep_record_jobs(const PreparedRecord& record, std::span<const RecordJob> jobs, Kernel kernel) {
  LaneEngine engine(record, kernel);
  std::vector<std::unique_ptr<JobSweep>> sweeps;
  sweeps.reserve(jobs.size());
  for (const RecordJob& job : jobs) {
    sweeps.push_back(std::make_unique<JobSweep>(engine, job));
    sweeps.back()->begin();
  }

  std::vector<LaneRequest> requests;
  std::vector<JobSweep*> active;
  for (auto& s : sweeps) active.push_back(s.get());
  while (!active.empty()) {
    const std::size_t lanes =
        std::max(kMinLanesPerJob, static_cast<std::size_t>(engine.kernel.width) / active.size());
    requests.clear();
    for (JobSweep* s : active) s->advance(lanes, requests);
    std::erase_if(active, [](const JobSweep* s) { return s->done(); });
    engine.batcher.run(requests.data(), requests.size());
  }

  std::vector<Spectrum> out;
  out.reserve(sweeps.size());
  for (auto& s : sweeps) {
    Spectrum& spectrum = s->spectrum;
    spectrum.prepared_points = record.rec_npts;
    spectrum.stats = s->solver.stats();
    for (const PeriodResult& r : spectrum.periods) spectrum.stats.integrations_requested += r.integrations;
    out.push_back(std::move(spectrum));
  }
  return out;
}

}  // namespace torvek
