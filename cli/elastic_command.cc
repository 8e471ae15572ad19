/*
 * Runs `torvek elastic`: declares the options, checks them, reads the records, computes one
 * spectrum per record and damping in parallel, and writes the table with an optional plot and
 * summary. run_elastic() drives it: make_plan() settles the outputs before anything is opened,
 * compute_all() fills results by job number, and the rows are then added in that order on the
 * calling thread. A job number stands for record * dampings + damping, which compute_all() lays
 * out and run_elastic() takes apart again. One record or job that fails does not stop the others;
 * it turns the exit status into kExitPartial.
 */
#include "elastic_command.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "atomic_file.hpp"
#include "choice_check.hpp"
#include "command.hpp"
#include "table_outputs.hpp"
#include "diagnostics.hpp"
#include "elastic_pair.hpp"
#include "elastic_plot.hpp"
#include "elastic_summary.hpp"
#include "elastic_table.hpp"
#include "periods_option.hpp"
#include "progress.hpp"
#include "strict_options.hpp"
#include "torvek/elastic.hpp"
#include "torvek/parameters.hpp"
#include "torvek/periods.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek::cli {
namespace {

// What the output options come to once checked. PlotKind::none means no plot, and summary_format
// has a meaning only when `summary` is true.
struct Plan {
  TableOutputs tables;
  PlotKind plot = PlotKind::none;
  bool summary = false;
  OutputFormat summary_format = OutputFormat::csv;
};

// Throws UsageError on the first conflict, before any output is opened, so a mistyped option
// leaves existing files untouched. o.files must already be expanded, since the last check compares
// the outputs with the input paths themselves.
Plan make_plan(const ElasticOptions& o) {
  Plan plan;
  check_value_list("--damping", o.damping, parameters::check_damping);
  plan.tables = plan_table_outputs(o.output, o.format, json_table);
  plan.plot = plot_kind_of(o.plot);
  if (plan.plot != PlotKind::none) check_other_output(plan.tables, "--plot", o.plot);
  plan.summary = !o.summary.empty();
  if (plan.summary) {
    refuse_spreadsheet(o.summary, "--summary");
    check_other_output(plan.tables, "--summary", o.summary);
    // The checks above compare the plot and the summary with the tables only; this one compares
    // them with each other. An empty --plot names no file and must not reach same_file().
    if (!o.plot.empty() && same_file(o.summary, o.plot))
      throw UsageError{fmt::format("--summary and --plot name the same file, {}", o.summary)};
    plan.summary_format = table_format_of(o.summary, "--summary");
  }
  check_tables_spare_inputs(o.files, plan.tables, o.plot, o.summary);
  return plan;
}

// Indices into the records and into o.damping, not the values themselves.
struct Job {
  std::size_t record = 0;
  std::size_t damping = 0;
};

// Every record x damping spectrum, on o.jobs workers; a job that throws is reported in `errors`.
std::vector<ElasticSpectrum> compute_all(const std::vector<records::Record>& recs,
                                         const ElasticOptions& o, std::vector<std::string>& errors,
                                         Progress& progress) {
  // Dampings vary fastest, an order run_elastic() relies on: with 2 dampings, job 5 is record 5 /
  // 2 = 2 and damping 5 % 2 = 1.
  std::vector<Job> jobs;
  for (std::size_t r = 0; r < recs.size(); ++r) {
    for (std::size_t d = 0; d < o.damping.size(); ++d) jobs.push_back({r, d});
  }
  // Both vectors get their full size before the workers start. Each job then writes only its own
  // slot, so no lock is needed and nothing is reallocated under a running thread.
  std::vector<ElasticSpectrum> results(jobs.size());
  errors.assign(jobs.size(), {});
  std::atomic<std::size_t> done{0};
  std::mutex progress_mutex;
  // Jobs side by side, and each job's periods on the threads the jobs beside it leave over, so
  // that one record uses every thread too.
  const unsigned threads = resolve_jobs(o.jobs);
  torvek::ElasticOptions each;
  each.points_per_interval = o.points_per_interval;
  // With 8 threads, 3 jobs get 8 / 3 = 2 threads each, a single job gets all 8, and 20 jobs are
  // clamped to 8 and get 1 each. The lower clamp bound keeps an empty job list from dividing by
  // zero.
  each.threads = std::max(
      1u, threads / static_cast<unsigned>(std::clamp<std::size_t>(jobs.size(), 1, threads)));
  parallel_for(jobs.size(), threads, [&](std::size_t j) {
    // The exception is caught inside the job so that the remaining jobs still run. The message is
    // the only sign of failure: an empty string means success, and a failed job's result stays
    // default-constructed.
    try {
      results[j] = compute_elastic_spectrum(recs[jobs[j].record].time, recs[jobs[j].record].accel,
                                            o.damping[jobs[j].damping], o.periods, each);
    } catch (const std::exception& e) {
      errors[j] = e.what();
    }
    // The count is taken before the lock, so update() may be handed 6 before 5; the lock only
    // keeps two calls from overlapping.
    const std::size_t finished = done.fetch_add(1) + 1;
    std::lock_guard lock(progress_mutex);
    progress.update(finished);
  });
  return results;
}

}  // namespace

const char* const kElasticFooter = R"(
Table columns (CSV header, or the keys of JSON "rows"): record, damping, period (s), sd (peak relative
displacement, m), psv (omega * sd, m/s), psa (omega^2 * sd, g), sa (peak absolute acceleration, g),
sv (peak relative velocity, m/s), unit (of psa and sa: g), disp_unit (of sd: m), vel_unit (of psv
and sv: m/s), input_unit (the unit the record was read in). Every record is divided by the standard
gravity in its unit first, so the table has one set of units and the same motion in any unit gives
the same rows.

The oscillator is stepped from sample to sample by the exact solution for a ground acceleration
that varies linearly between samples: no --nsub, no integration error, uneven sample intervals
followed as they are. Peaks are taken at the samples; --points-per-interval N also looks at N-1
instants inside every interval (the same exact solution), for periods only a few samples long.

--pair takes the files two by two (H1 H2 [H1 H2 ...]; a directory's files in name order) as the
horizontal components of one station, sampled at the same times, and writes instead: pair, h1, h2,
damping, period, psa_h1, psa_h2 (each component's PSA), geometric_mean (sqrt(psa_h1 psa_h2)),
rotd50 and rotd100 (the median and the largest over the angles 0, step, ... below 180 degrees of
the rotated component's PSA), rotd100_angle (degrees from H1 towards H2), unit (g: the records
are divided by the standard gravity first). The rotated response is the rotated pair of the two
components' responses, so each period takes two integrations whatever the number of angles.
)";

// CLI11 keeps references to the option fields and fills them while parsing, after this function
// has returned. The options therefore live on the heap, and the returned callback's shared_ptr
// keeps them alive; the Command must outlast the parsing.
Command add_elastic_command(CLI::App& program) {
  auto options = std::make_shared<ElasticOptions>();
  CLI::App* command = program.add_subcommand(
      "elastic",
      "Compute elastic response spectra (Sd, PSV, PSA, Sa, Sv) for every record x damping");
  add_elastic_options(*command, *options);
  command->footer(std::string(kElasticFooter) + kPeriodsHelp + kProcessingHelp);
  return {command, [options] { return run_elastic(*options); }};
}

// Binds the options to fields of `o`, which must outlive the parsing. Texts given to default_str()
// are for the help only; the defaults in force are the member initializers of ElasticOptions.
void add_elastic_options(CLI::App& cmd, ElasticOptions& o) {
  cmd.add_option("files", o.files,
                 "Ground-acceleration records (any number; each is computed on its own)")
      ->type_name("FILE");
  cmd.add_option("--suite", o.suite,
                 "A suite list (CSV with a heading, as for spectrum); with --pair, the two rows "
                 "sharing a station id are a pair")
      ->type_name("LIST.csv");
  RecordInputOffer offer;
  offer.processing = true;
  add_record_input_options(cmd, o.input, offer);
  add_decimal_list_option(cmd, "--damping,-z", o.damping,
                          "Damping ratios, fractions of critical, comma-separated")
      ->type_name("XI,...")
      ->default_str(parameters::number_text(parameters::kDefaultDamping));
  add_periods_option(cmd, o.periods);
  // capture_default_str() reads the field at this moment, so the help follows the initializer. The
  // empty description keeps the range out of the help text while the check still applies.
  cmd.add_option("--points-per-interval", o.points_per_interval,
                 "Instants per sample interval at which peaks are looked for (1: at the samples)")
      ->check(CLI::Range(1, 1000).description(""))
      ->type_name("N")
      ->capture_default_str();
  // A typed 0 is refused, which leaves 0 free to mean that the option was not given.
  cmd.add_option("-j,--jobs", o.jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N")
      ->check(CLI::Range(1, 1 << 16).description(""));
  add_output_option(cmd, o.output,
                    "Write the table to OUT (default: standard output); -o more than once writes "
                    "the same table to each file, CSV or JSON by its extension");
  cmd.add_option(
         "--format", o.format,
         "Format of the table written (default: json when OUT ends in .json, csv otherwise)")
      ->check(choice_check(parameters::kTableFormats))
      ->type_name(choice_type_name(parameters::kTableFormats));
  cmd.add_option("--plot", o.plot,
                 "Also draw PSA (g) against period, as SVG, PNG or PDF by the file's extension")
      ->type_name("FILE.svg|FILE.png|FILE.pdf");
  cmd.add_option("--summary", o.summary,
                 "Also write the suite's statistics per damping and period (mean, median, "
                 "geometric mean, log standard deviation, 16th and 84th percentiles of sd, psv, "
                 "psa, sa and sv in m, m/s and g), CSV or JSON by the extension")
      ->type_name("FILE.csv|FILE.json");
  cmd.add_flag("--log-x", o.log_x, "Plot the period on a logarithmic axis");
  cmd.add_flag("--log-y", o.log_y, "Plot PSA on a logarithmic axis");
  cmd.add_flag("--pair", o.pair,
               "Take the files two by two as horizontal components (H1 H2 ...): RotD50, RotD100 "
               "and the geometric mean");
  // The help shows 1, but the field stays 0 until the option is given. run_elastic() needs that
  // difference to refuse --angle-step without --pair, and the pair code puts in the 1.
  add_positive_decimal_option(cmd, "--angle-step", o.angle_step,
                              "Degrees between the rotation angles of --pair (up to 90)")
      ->type_name("DEG")
      ->default_str("1");
  cmd.add_flag("-q,--quiet", o.quiet,
               "No progress line and no notes on stderr (errors still shown)");
}

// Returns an exit status and reports problems through say(). Usage is checked first, then the
// outputs are opened, and only then are records read, so an output that cannot be opened is known
// before the long computation.
int run_elastic(const ElasticOptions& given) {
  // Directories and quoted patterns become the files they stand for (cli/input_files.hpp).
  ElasticOptions o = given;
  if (o.files.empty() && o.suite.empty()) {
    say("give the records: files, directories or patterns, or --suite LIST.csv");
    return kExitUsage;
  }
  // With --suite alone there is nothing to expand, and the empty list is passed on as it is.
  if (!o.files.empty() && !expand_record_arguments(o.files, o.quiet)) return kExitUsage;
  // Pairs leave here, with the files expanded but no plan made: run_elastic_pairs() has its own
  // checks, its own table and its own use of --angle-step.
  if (o.pair) return run_elastic_pairs(o);
  if (o.angle_step != 0) {
    say("--angle-step applies to --pair only");
    return kExitUsage;
  }
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }

  if (!plot_can_be_drawn(plan.plot, o.plot)) return kExitOutput;
  CommandOutputs outputs;
  if (!outputs.open(output_paths(plan.tables, {o.plot, o.summary}))) return kExitOutput;

  ElasticTable table;
  // Files that cannot be read are noted in table.unread and the run goes on with the rest. A suite
  // list that fails as a whole ends the run as a usage error.
  std::vector<records::Record> recs = read_records(o.files, o.input, o.quiet, table.unread);
  if (!o.suite.empty() && !append_suite_records(o.suite, o.input, o.quiet, recs, table.unread))
    return kExitUsage;
  bool any_failed = !table.unread.empty();
  if (recs.empty()) {
    say("no record could be read; nothing written");
    return kExitNoRecord;
  }
  // Described before the loop below changes the accelerations, and in the order of `recs`, so one
  // index serves both lists.
  table.records = describe_records(recs);
  // The one units policy: the spectra are computed on the records in g, so the same motion in any
  // unit gives the same rows (torvek/units_policy.hpp).
  for (records::Record& r : recs) r.accel = records::accelerations_in_g(r.accel, r.unit);
  table.damping = o.damping;
  table.periods = o.periods;
  table.routine_grid = is_routine_grid(o.periods);
  table.points_per_interval = o.points_per_interval;

  // The total must equal the number of jobs compute_all() makes, one per record and damping.
  Progress progress(!o.quiet, recs.size() * o.damping.size());
  std::vector<std::string> errors;
  const std::vector<ElasticSpectrum> results = compute_all(recs, o, errors, progress);
  progress.finish();
  // Adding rows after the workers have finished gives the same table whatever order the jobs ended
  // in. It also keeps the rows of one record and damping together, which make_elastic_plot() needs
  // to draw them as one curve.
  for (std::size_t j = 0; j < results.size(); ++j) {
    const std::size_t r = j / o.damping.size();
    if (errors[j].empty()) {
      add_rows(table, r, results[j]);
    } else {
      table.failed.push_back({r, o.damping[j % o.damping.size()], errors[j]});
      say("{}: damping {}: {}", table.records[r].path, o.damping[j % o.damping.size()], errors[j]);
      any_failed = true;
    }
  }
  if (table.rows.empty()) {
    say("no spectrum could be computed; nothing written");
    return kExitNoRecord;
  }

  const TableWriter table_writer = [&](bool json, std::FILE* out) {
    return json ? write_elastic_json(table, program_version(), out) : write_elastic_csv(table, out);
  };
  // The extra writers, plot then summary, stand in the same order as their paths in the
  // output_paths() call above; a new output has to be added at the same place in both.
  const int written = outputs.write(
      output_writers(plan.tables, table_writer,
                     {[&](std::FILE* out) {
                        return write_plot(make_elastic_plot(table, o.log_x, o.log_y), plan.plot,
                                          out);
                      },
                      [&](std::FILE* out) {
                        return plan.summary_format == OutputFormat::json
                                   ? write_elastic_summary_json(table, program_version(), out)
                                   : write_elastic_summary_csv(table, out);
                      }}),
      stdout_writer(plan.tables, table_writer));
  // A failed write outranks failed records: kExitPartial is returned only when the outputs
  // themselves were written.
  if (written != kExitOk) return written;
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
