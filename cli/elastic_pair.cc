/*
 * Runs `torvek elastic --pair`: checks the options, reads the files as consecutive couples,
 * computes a rotated spectrum per couple and damping in parallel, and writes one table with an
 * optional plot. A couple's number p ties everything together: its records are 2p and 2p + 1, its
 * entry is table.pairs[p], and jobs and failures refer to it by p. Couples that cannot be used
 * keep their number and are listed as failed, while the others go on to the workers.
 */
#include "elastic_pair.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

#include "pair_inputs.hpp"
#include "pair_table.hpp"
#include "progress.hpp"
#include "table_outputs.hpp"
#include "torvek/units_policy.hpp"
#include "torvek/parameters.hpp"
#include "torvek/periods.hpp"
#include "torvek/rotd.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek::cli {
namespace {

struct Plan {
  TableOutputs tables;
  PlotKind plot = PlotKind::none;
  double angle_step = 1;
};

// Expects expanded file names, since the even count is checked on them. Throws UsageError, or
// std::invalid_argument for a step out of range, before any output is opened.
Plan make_plan(const ElasticOptions& o) {
  Plan plan;
  check_value_list("--damping", o.damping, parameters::check_damping);
  if (o.files.size() % 2 != 0) {
    throw UsageError{fmt::format(
        "--pair takes the records two by two (H1 H2 ...), but {} were given", o.files.size())};
  }
  if (o.files.empty() && o.suite.empty()) {
    throw UsageError{"give the pairs: files two by two (H1 H2 ...), or --suite LIST.csv"};
  }
  if (o.points_per_interval != 1) {
    throw UsageError{
        "--points-per-interval is not offered with --pair: the rotated peaks are "
        "taken at the samples"};
  }
  // 0 means the option was not given, so the plan keeps its default of 1 degree.
  if (o.angle_step != 0) plan.angle_step = o.angle_step;
  // Called only for the exception it throws on a bad step; the angles themselves are dropped.
  rotation_angles(plan.angle_step);  // the step's range, said by the core
  plan.tables = plan_table_outputs(o.output, o.format, json_table);
  plan.plot = plot_kind_of(o.plot);
  if (plan.plot != PlotKind::none) check_other_output(plan.tables, "--plot", o.plot);
  check_tables_spare_inputs(o.files, plan.tables, o.plot, "");
  return plan;
}

}  // namespace

int run_elastic_pairs(const ElasticOptions& o) {
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  } catch (const std::invalid_argument& e) {
    // This handler blames --angle-step for any std::invalid_argument out of make_plan(), so a new
    // check there should throw UsageError instead.
    say("--angle-step: {}", e.what());
    return kExitUsage;
  }
  if (!plot_can_be_drawn(plan.plot, o.plot)) return kExitOutput;
  CommandOutputs outputs;
  if (!outputs.open(output_paths(plan.tables, {o.plot}))) return kExitOutput;

  // Every file is read, in order, so that a pair is known by its two files even when one fails.
  PairedInputs inputs;
  try {
    inputs = read_paired_inputs(o.files, o.suite, o.input, o.quiet);
  } catch (const records::ReadError& e) {
    say("{}", read_error_message(o.suite, e));
    return kExitUsage;
  }
  PairTable table;
  table.damping = o.damping;
  table.periods = o.periods;
  table.routine_grid = is_routine_grid(o.periods);
  table.angle_step = plan.angle_step;
  table.unread = std::move(inputs.unread);
  table.labels = std::move(inputs.labels);
  // References into `inputs`, whose other members have been moved from by now; `inputs` must stay
  // alive until the workers are done.
  const std::vector<records::Record>& recs = inputs.records;
  const std::vector<bool>& read = inputs.read;
  table.records = describe_records(recs);
  bool any_failed = !table.unread.empty();

  struct Job {
    std::size_t pair, damping;
  };
  std::vector<Job> jobs;
  // Parallel to `recs`. Records of a rejected couple keep an empty vector here, which no job reads
  // because no job is made for them.
  std::vector<std::vector<double>> in_g(recs.size());
  for (std::size_t p = 0; p * 2 < recs.size(); ++p) {
    const std::size_t a = 2 * p, b = 2 * p + 1;
    // Added before the checks, so that table.pairs[p] is couple p even when earlier ones failed.
    // Four records give (0, 1) and (2, 3).
    table.pairs.push_back({a, b});
    if (!read[a] || !read[b]) {
      // A NaN damping marks a failure of the whole couple rather than of one ratio. any_failed is
      // not touched here, as it already starts from table.unread.
      table.failed.push_back(
          {p, std::numeric_limits<double>::quiet_NaN(), "a component could not be read"});
      continue;
    }
    // An empty text means the two time axes match; only then can the components be combined sample
    // by sample.
    if (const std::string problem = pair_problem(recs[a].time, recs[b].time); !problem.empty()) {
      say("{} and {}: {}", recs[a].path, recs[b].path, problem);
      table.failed.push_back({p, std::numeric_limits<double>::quiet_NaN(), problem});
      any_failed = true;
      continue;
    }
    in_g[a] = records::accelerations_in_g(recs[a].accel, recs[a].unit);
    in_g[b] = records::accelerations_in_g(recs[b].accel, recs[b].unit);
    for (std::size_t d = 0; d < o.damping.size(); ++d) jobs.push_back({p, d});
  }
  if (jobs.empty()) {
    say("no pair could be read and matched; nothing written");
    return kExitNoRecord;
  }

  Progress progress(!o.quiet, jobs.size());
  std::vector<RotatedSpectrum> results(jobs.size());
  std::vector<std::string> errors(jobs.size());
  std::atomic<std::size_t> done{0};
  std::mutex progress_mutex;
  // Each job writes only its own slot of the presized `results` and `errors`, so the lock is for
  // the progress line alone. A caught exception becomes that job's message, and the other jobs
  // carry on.
  parallel_for(jobs.size(), o.jobs, [&](std::size_t j) {
    const RecordPair& p = table.pairs[jobs[j].pair];
    try {
      results[j] = compute_rotated_spectrum(recs[p.h1].time, in_g[p.h1], in_g[p.h2],
                                            o.damping[jobs[j].damping], o.periods, plan.angle_step);
    } catch (const std::exception& e) {
      errors[j] = e.what();
    }
    const std::size_t finished = done.fetch_add(1) + 1;
    std::lock_guard lock(progress_mutex);
    progress.update(finished);
  });
  progress.finish();
  // Rows are added in job order once all workers have ended, so the table does not depend on which
  // job finished first.
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (errors[j].empty()) {
      add_pair_rows(table, jobs[j].pair, results[j]);
    } else {
      const double xi = o.damping[jobs[j].damping];
      table.failed.push_back({jobs[j].pair, xi, errors[j]});
      say("{}: damping {}: {}", pair_name(table, jobs[j].pair), xi, errors[j]);
      any_failed = true;
    }
  }
  if (table.rows.empty()) {
    say("no spectrum could be computed; nothing written");
    return kExitNoRecord;
  }
  const TableWriter table_writer = [&](bool json, std::FILE* out) {
    return json ? write_pair_json(table, program_version(), out) : write_pair_csv(table, out);
  };
  // The plot is the single extra output, in the writers here as in the paths given to
  // output_paths().
  const int written = outputs.write(
      output_writers(plan.tables, table_writer, {[&](std::FILE* out) {
                       return write_plot(make_pair_plot(table, o.log_x, o.log_y), plan.plot, out);
                     }}),
      stdout_writer(plan.tables, table_writer));
  if (written != kExitOk) return written;
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
