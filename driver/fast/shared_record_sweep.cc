#include "driver/fast/shared_record_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "driver/fast/fast_solver.hpp"
#include "driver/period_sweep.hpp"
#include "driver/reference_evaluator.hpp"

namespace torvek {
namespace {

// Lanes each job may ask for in a shared pass: what is left of the lanes that cost little more than
// one lane (free_lanes) shared out, but never fewer than this, so that a job's speculation still
// covers both answers of its next question.
constexpr std::size_t kMinLanesPerJob = 2;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Check integrations not yet run, first in first out. They are independent of each other and of the
// searches, so any pass may take any of them.
class CheckQueue {
 public:
  void push(const LaneRequest& r) { waiting_.push_back(r); }
  std::size_t left() const { return waiting_.size() - next_; }
  // Moves up to `count` of them into the pass being put together.
  void take(std::size_t count, std::vector<LaneRequest>& requests) {
    count = std::min(count, left());
    requests.insert(requests.end(), waiting_.begin() + static_cast<std::ptrdiff_t>(next_),
                    waiting_.begin() + static_cast<std::ptrdiff_t>(next_ + count));
    next_ += count;
  }

 private:
  std::vector<LaneRequest> waiting_;
  std::size_t next_ = 0;
};

// A lane that never stops early keeps its pass running to the end of the record.
bool runs_to_end(const LaneRequest& r) { return std::isnan(r.exit_ratio) || r.exit_ratio == kInf; }

// Requests from `first` on that take a lane of a pass: a strength that never yields takes none
// (driver/fast/lane_passes.hpp answers it from its oscillator's elastic trajectory).
std::size_t lanes_taken(ElasticPrefixes& prefixes, const std::vector<LaneRequest>& requests,
                        std::size_t first) {
  std::size_t n = 0;
  for (std::size_t i = first; i < requests.size(); ++i) {
    const LaneRequest& r = requests[i];
    const ElasticTrajectory* t = prefixes.find(r.stiffness, r.damping);
    // dy as the integrator forms it.
    if (t == nullptr || !t->never_yields(r.strength / r.stiffness)) ++n;
  }
  return n;
}

// The elastic run of every period of a grid, its peaks written into `peaks`.
void add_elastic_runs(const PeriodGrid& grid, std::vector<double>& peaks, EngineStats& stats,
                      std::vector<LaneRequest>& runs) {
  peaks.assign(grid.size(), 0.0);
  for (std::size_t k = 0; k < grid.size(); ++k) {
    // An infinite strength keeps the spring elastic over the whole record.
    runs.push_back(LaneRequest{kInf, kRunToEnd, grid[k].omega_squared, grid[k].damping_coefficient,
                               nullptr, &stats, &peaks[k]});
  }
}

// Records the elastic trajectories (oscillator/fast/elastic_prefix.hpp) of the block of `width`
// periods that holds period `index`, those not recorded yet, in one pass. Blocks are the same for
// every job, so jobs of one damping that reach a block at different times still record it once and
// in whole passes, instead of each recording the periods ahead of its own, several short passes in
// all.
void record_elastic_block(LaneEngine& engine, const PeriodGrid& grid, std::int32_t index) {
  const std::int32_t width = engine.kernel.width;
  const std::int32_t first = index - index % width, last = std::min(kPeriodCount, first + width);
  double stiffness[kMaxLanes], damping[kMaxLanes];
  std::size_t n = 0;
  for (std::int32_t k = first; k < last; ++k, ++n) {
    const PeriodOscillator& o = grid[static_cast<std::size_t>(k)];
    stiffness[n] = o.omega_squared;
    damping[n] = o.damping_coefficient;
  }
  engine.batcher.prefixes().ensure({stiffness, n}, {damping, n});
}

struct JobSweep {
  JobSweep(LaneEngine& engine, const RecordJob& job)
      : engine(engine),
        grid(grid_oscillators(job.damping_ratio)),
        thresholds(make_thresholds(job.target_ductility)),
        solver(engine) {}

  LaneEngine& engine;

  PeriodGrid grid;  // the job's oscillators
  SearchThresholds thresholds;
  FastSolver solver;
  CarriedSearchState state;
  std::int32_t index = 0;  // of the current period
  Spectrum spectrum;
  // With checks: where each found strength's lane goes, and the peak it writes; or, when the search
  // had already integrated that strength to the end, the demand it found then.
  CheckQueue* checks = nullptr;
  EngineStats* check_stats = nullptr;
  std::vector<double> found_peaks;
  std::vector<double> found_demands;
  std::vector<bool> demand_known;

  bool done() const { return index >= kPeriodCount; }
  const PeriodOscillator& oscillator() const { return grid[static_cast<std::size_t>(index)]; }
  void begin() {
    // And the next period's block: the last passes of a period also integrate the next one's first
    // trials.
    record_elastic_block(engine, grid, index);
    if (index + 1 < kPeriodCount) record_elastic_block(engine, grid, index + 1);
    solver.begin_period(SweepPeriod{grid, index});
  }
  // Finishes every period it can from what is known, then asks for lanes. False once the sweep is
  // done.
  bool advance(std::size_t lanes, std::vector<LaneRequest>& requests) {
    SearchOutcome outcome;
    while (solver.step(thresholds, state, outcome, lanes, requests)) {
      const PeriodOscillator& o = oscillator();
      const PeriodResult r = period_result(o, outcome, state);
      spectrum.periods[static_cast<std::size_t>(index)] = r;
      if (checks != nullptr && r.found) {
        const std::size_t i = static_cast<std::size_t>(index);
        // The same strength on the same oscillator gives the same bits in any lane of any pass, so
        // a demand already integrated to the end is the check's (about a quarter of them on El
        // Centro).
        const DemandKnowledge* k = solver.known().find(r.strength);
        if (k != nullptr && k->complete) {
          found_demands[i] = k->demand;
          demand_known[i] = true;
        } else {
          checks->push(LaneRequest{r.strength, kRunToEnd, o.omega_squared, o.damping_coefficient,
                                   nullptr, check_stats, &found_peaks[i]});
        }
      }
      if (++index >= kPeriodCount) return false;
      begin();
    }
    return true;
  }
};

}  // namespace

std::vector<Spectrum> sweep_record_jobs(const PreparedRecord& record,
                                        std::span<const RecordJob> jobs, std::string_view kernel,
                                        std::vector<RecordJobChecks>* checks,
                                        const RecordCoefficients* steps) {
  const std::unique_ptr<LaneEngine> own_engine = steps != nullptr
                                                     ? std::make_unique<LaneEngine>(*steps, kernel)
                                                     : std::make_unique<LaneEngine>(record, kernel);
  LaneEngine& engine = *own_engine;
  std::vector<std::unique_ptr<JobSweep>> sweeps;
  sweeps.reserve(jobs.size());
  CheckQueue queue;
  // The elastic runs wait for the end: by then the searches have recorded every period's elastic
  // trajectory, which answers them without a pass (oscillator/fast/elastic_prefix.hpp); in a spare
  // lane earlier they would record trajectories ahead of the searches, a few to a pass.
  std::vector<LaneRequest> elastic_runs;
  EngineStats
      check_stats;  // the checks' work is no job's: each spectrum's stats stay those of its search
  // Fe once per damping: jobs whose damping has the same bits share it.
  std::vector<std::uint64_t> dampings;
  std::vector<std::size_t> damping_of(jobs.size());
  std::vector<std::vector<double>> elastic_peaks;
  if (checks != nullptr) {
    for (std::size_t j = 0; j < jobs.size(); ++j) {
      const std::uint64_t bits = strength_bits(jobs[j].damping_ratio);
      damping_of[j] = static_cast<std::size_t>(std::find(dampings.begin(), dampings.end(), bits) -
                                               dampings.begin());
      if (damping_of[j] == dampings.size()) dampings.push_back(bits);
    }
    elastic_peaks.resize(dampings.size());
  }
  for (const RecordJob& job : jobs) {
    sweeps.push_back(std::make_unique<JobSweep>(engine, job));
    if (checks != nullptr) {
      sweeps.back()->checks = &queue;
      sweeps.back()->check_stats = &check_stats;
      sweeps.back()->found_peaks.assign(kPeriodCount, 0.0);
      sweeps.back()->found_demands.assign(kPeriodCount, 0.0);
      sweeps.back()->demand_known.assign(kPeriodCount, false);
    }
    sweeps.back()->begin();
  }
  if (checks != nullptr) {
    for (std::size_t j = 0; j < sweeps.size(); ++j)
      if (elastic_peaks[damping_of[j]].empty())
        add_elastic_runs(sweeps[j]->grid, elastic_peaks[damping_of[j]], check_stats, elastic_runs);
  }

  const LaneKernel& builds = engine.kernel;
  const std::size_t width = static_cast<std::size_t>(builds.width);
  // While every job's least share fits in the lanes that cost little more than one (free_lanes),
  // the jobs share those out, not the widest build's: a 16-lane pass costs markedly more than a
  // 12-lane one and saves few calls, so the wider passes cost more in all. Each job's share is of
  // what the jobs before it left over (a job answered from what it knows asks for nothing, a
  // question left open by an early stop takes one more lane), in proportion to the periods it has
  // left: the job furthest behind sets the number of calls (on the main job mu 8 needs about twice
  // the calls mu 1 does). With more jobs than that (a batch of 16 on one worker) the passes are
  // wider than those lanes anyway, and each job gets an equal share of the widest build's lanes,
  // which cost less kernel time there than shares counted against 12 lanes. A job does not fill its
  // share with guesses below the lookahead's likelihood threshold, as it fills a pass of its own:
  // with today's guesses those lanes cost more than the calls they save. Turning the order of the
  // jobs round from call to call saved nothing either. (bench/README.md gives the figures.)
  const std::size_t shared_lanes = std::max<std::size_t>(1, free_lanes(builds));
  std::vector<LaneRequest> requests;
  std::vector<JobSweep*> active;
  for (auto& s : sweeps) active.push_back(s.get());
  while (!active.empty()) {
    requests.clear();
    const bool budgeted = active.size() * kMinLanesPerJob <= shared_lanes;
    std::size_t left = shared_lanes;
    std::int32_t periods_left = 0;
    for (const JobSweep* s : active) periods_left += kPeriodCount - s->index;
    for (JobSweep* s : active) {
      const std::int32_t own = kPeriodCount - s->index;
      const std::size_t share = budgeted ? static_cast<std::size_t>(std::lround(
                                               static_cast<double>(left) * own / periods_left))
                                         : width / active.size();
      periods_left -= own;
      const std::size_t before = requests.size();
      s->advance(std::max(kMinLanesPerJob, share), requests);
      if (budgeted)
        left -= std::min(left, lanes_taken(engine.batcher.prefixes(), requests, before));
    }
    std::erase_if(active, [](const JobSweep* s) { return s->done(); });
    // The batcher packs the requests `width` to a pass, the last pass of a call on the narrowest
    // build that holds its lanes. Up to that build's width, and at least to the lanes that cost
    // about one, the call has spare lanes that cost nothing or little more; they take checks when
    // a lane of the call runs to the end anyway. A pass of 12 lanes is not filled to the 16-lane
    // build for them: the wider pass costs as much as running those checks in passes of their own.
    // Nor are the checks limited to those that start at or after the pass's first yield, which
    // saves nothing.
    const std::size_t last = lanes_taken(engine.batcher.prefixes(), requests, 0) % width;
    const std::size_t spare =
        last == 0
            ? 0
            : static_cast<std::size_t>(
                  builds.widths[builds.pick(static_cast<int>(std::max(last, shared_lanes)))]) -
                  last;
    if (spare > 0 && queue.left() > 0 &&
        std::any_of(requests.begin(), requests.end(), runs_to_end)) {
      queue.take(spare, requests);
    }
    engine.batcher.run(requests.data(), requests.size());
  }
  requests.clear();
  queue.take(queue.left(), requests);
  requests.insert(requests.end(), elastic_runs.begin(), elastic_runs.end());
  engine.batcher.run(requests.data(), requests.size());

  std::vector<Spectrum> out;
  out.reserve(sweeps.size());
  if (checks != nullptr) checks->assign(sweeps.size(), RecordJobChecks{});
  for (std::size_t j = 0; j < sweeps.size(); ++j) {
    JobSweep& s = *sweeps[j];
    Spectrum& spectrum = s.spectrum;
    spectrum.prepared_points = record.rec_npts;
    spectrum.stats = s.solver.stats();
    for (const PeriodResult& r : spectrum.periods)
      spectrum.stats.integrations_requested += r.integrations;
    if (checks != nullptr) {
      RecordJobChecks& c = (*checks)[j];
      const std::vector<double>& elastic = elastic_peaks[damping_of[j]];
      c.elastic.resize(kPeriodCount);
      c.achieved.assign(kPeriodCount, std::numeric_limits<double>::quiet_NaN());
      for (std::int32_t k = 0; k < kPeriodCount; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const PeriodOscillator& o = s.grid[i];
        c.elastic[i] = o.omega_squared * elastic[i];
        if (!spectrum.periods[i].found) continue;
        c.achieved[i] =
            s.demand_known[i]
                ? s.found_demands[i]
                : ductility_demand(s.found_peaks[i], spectrum.periods[i].strength, o.omega_squared);
      }
    }
    out.push_back(std::move(spectrum));
  }
  return out;
}

}  // namespace torvek
