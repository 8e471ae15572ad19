/*
 * Scales a set of ground-motion records to a target spectrum and writes the factors, with a plot
 * on request. add_scale_command binds the command line to a shared options object, and run_scale
 * later works from a copy of it. make_plan turns the option texts into a checked Plan before a
 * file is opened; then come reading, elastic spectra, the factors, the optional strength searches
 * and the writing, in that order, since each step uses the one before. Everything the writers need
 * travels in one ScaleReport, whose per-record lists share the index of report.records. Worker
 * threads write only to their own record's slots, and failures are reported after they finish.
 */
#include "scale_command.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "choice_check.hpp"
#include "help_json.hpp"
#include "list_parsing.hpp"
#include "periods_option.hpp"
#include "scale_output.hpp"
#include "strict_options.hpp"
#include "torvek/elastic.hpp"
#include "torvek/verified.hpp"
#include "torvek/scaling.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek::cli {
namespace {

// This prose is not built from the code: a change to the columns of write_scale_csv or to the
// forms of target accepted must be made here too.
constexpr const char* kScaleFooter = R"(
Targets (--target, spectral accelerations in g):
  asce7:SDS:SD1:TL     the ASCE 7 design spectrum (7-05 to 7-16 shape): 0.4 SDS at T = 0 rising
                       to SDS at T0 = 0.2 SD1/SDS, SDS to TS = SD1/SDS, SD1/T to TL, SD1 TL/T^2
  ec8:AG:GROUND[:S]    the Eurocode 8 type 1 elastic spectrum for ground type A to E, ag in g;
                       S, TB, TC, TD from the ground type (S replaced when given); eta from --damping
  FILE                 a table of period (s) and Sa (g), comma- or blank-separated, read log-log
                       between its rows

Each record's elastic spectrum (PSA, in g, at --damping) is computed at --periods plus the ends of
--range (and --at-period). --method lsq: the factor minimising the sum over the range of
(ln(f PSA) - ln(target))^2, that is exp(mean ln(target / PSA)); --method period: target / PSA at
--at-period. --suite-ratio R then multiplies every factor by one suite factor so that the mean of
the scaled spectra is at or above R x target at every period of the range and touches it at one
(ASCE 7-16 asks 0.9 of the target over 0.2 T to 2 T of the maximum-direction spectra; ASCE 7-10 1.0
over 0.2 T to 1.5 T).

Table columns: file (the path as given), record, scale (what to multiply the record by),
individual_scale (by the method alone), suite_factor, misfit (RMS over the range of
ln(scale PSA / target)), mean_ratio (exp of its mean), min_ratio and max_ratio (of scale PSA /
target). --factors writes "file,scale" alone, the columns a suite list takes.
)";

// What the option texts come to once parsed. The periods are sorted and without duplicates, and
// hold both ends of the range.
struct Plan {
  TargetSpectrum target;
  ScaleOptions options;
  std::vector<double> periods;
  bool json = false, to_stdout = true;
  PlotKind plot = PlotKind::none;
};

// Throws UsageError for the first problem met. It opens and writes nothing, so a mistyped option
// leaves existing output files as they were.
Plan make_plan(const ScaleCommandOptions& o) {
  Plan p;
  // Damping comes first because the target is parsed with it. The check returns the problem as
  // text, empty when there is none.
  if (const std::string problem = parameters::check_damping(o.damping); !problem.empty()) {
    throw UsageError{"--damping: " + problem};
  }
  try {
    p.target = parse_target(o.target, o.damping);
  } catch (const std::invalid_argument& e) {
    throw UsageError{fmt::format("--target: {}", e.what())};
  }
  // The text is split at the first colon: "0.2:1.5" gives 0.2 and 1.5. A further colon stays in
  // the second part, which is then read as a number.
  const auto colon = o.range.find(':');
  try {
    if (colon == std::string::npos) throw ListError("it is not TMIN:TMAX");
    p.options.range_min = parse_decimal(o.range.substr(0, colon));
    p.options.range_max = parse_decimal(o.range.substr(colon + 1));
  } catch (const std::invalid_argument& e) {
    throw UsageError{fmt::format("--range {}: {}", o.range, e.what())};
  }
  // The comparisons are negated so that a NaN, which compares false with everything, is refused as
  // well.
  if (!(p.options.range_min > 0) || !(p.options.range_max > p.options.range_min)) {
    throw UsageError{fmt::format("--range {}: TMIN must be above 0 and below TMAX", o.range)};
  }
  p.options.method = o.method == "period" ? ScaleMethod::at_period : ScaleMethod::least_squares;
  // An at_period of 0 means the option was not given. It is required with the period method and
  // refused with the other, so a period that would have no effect is never silently dropped.
  if (p.options.method == ScaleMethod::at_period) {
    if (!(o.at_period > 0)) throw UsageError{"--method period needs --at-period T"};
    p.options.at_period = o.at_period;
  } else if (o.at_period > 0) {
    throw UsageError{"--at-period is for --method period"};
  }
  p.options.suite_ratio = o.suite_ratio;
  // The set sorts the periods and merges equal ones. Periods 0.5 and 1 with the range 0.2:1.5
  // become 0.2, 0.5, 1, 1.5, so the spectra have values exactly at the ends of the range and at
  // the matched period.
  std::set<double> grid(o.periods.begin(), o.periods.end());
  grid.insert(p.options.range_min);
  grid.insert(p.options.range_max);
  if (p.options.at_period > 0) grid.insert(p.options.at_period);
  p.periods.assign(grid.begin(), grid.end());
  p.to_stdout = to_standard_output(o.output);
  p.json = json_table(o.format, o.output);
  p.plot = plot_kind_of(o.plot);
  std::vector<std::string> written;
  // Standard output becomes an empty name and is passed over. Each remaining name is compared with
  // those before it, so no two outputs can overwrite one another.
  for (const std::string& f : {p.to_stdout ? std::string() : o.output, o.factors, o.plot}) {
    if (f.empty()) continue;
    for (const std::string& other : written) {
      if (same_file(f, other)) throw UsageError{fmt::format("{} is named twice as an output", f)};
    }
    written.push_back(f);
  }
  // Outputs must not land on the records being read. This call covers the table and the plot; the
  // loop below does the same for --factors.
  check_outputs_spare_inputs(o.files, p.to_stdout ? std::string() : o.output, o.plot, "");
  for (const std::string& file : o.files) {
    if (!o.factors.empty() && same_file(file, o.factors)) {
      throw UsageError{fmt::format("--factors {} would overwrite an input record", o.factors)};
    }
  }
  if (!o.ductility.empty()) {
    check_value_list("--ductility", o.ductility, parameters::check_ductility);
  }
  return p;
}

}  // namespace

Command add_scale_command(CLI::App& program) {
  // The options are bound by reference and filled in when the command line is parsed, after this
  // function has returned. The callback's copy of the pointer keeps them alive until the command
  // runs.
  auto o = std::make_shared<ScaleCommandOptions>();
  CLI::App* cmd = program.add_subcommand(
      "scale", "Scale records to a target spectrum: a factor per record and for the suite");
  cmd->add_option("files", o->files, "Ground-acceleration records, directories or quoted patterns")
      ->required()
      ->type_name("FILE");
  RecordInputOffer offer;
  offer.processing = true;
  add_record_input_options(*cmd, o->input, offer);
  // The text is only stored here; it is parsed in make_plan, because --damping may come later on
  // the command line and the EC8 spectrum depends on it.
  cmd->add_option("--target", o->target,
                  "Target spectrum: asce7:SDS:SD1:TL, ec8:AG:GROUND[:S] or a file of period, Sa "
                  "(g); see below")
      ->required()
      ->type_name("TARGET")
      ->check(reads_input(InputFile::file_or_text));
  cmd->add_option("--range", o->range, "Periods (s) over which records are fitted and checked")
      ->required()
      ->type_name("TMIN:TMAX");
  cmd->add_option("--method", o->method,
                  "lsq (log least squares over the range) or period (match at --at-period)")
      ->check(choice_check(kScaleMethods))
      ->type_name(choice_type_name(kScaleMethods))
      ->capture_default_str();
  add_positive_decimal_option(*cmd, "--at-period", o->at_period,
                              "The period (s) matched by --method period")
      ->type_name("T");
  add_positive_decimal_option(*cmd, "--suite-ratio", o->suite_ratio,
                              "Scale the suite so that its mean is at or above this ratio of the "
                              "target over the range (e.g. 0.9 or 1)")
      ->type_name("RATIO");
  add_decimal_option(*cmd, "--damping,-z", o->damping, parameters::check_damping,
                     "Damping ratio of the spectra (and of EC8's eta)")
      ->type_name("XI")
      ->default_str(parameters::number_text(parameters::kDefaultDamping));
  add_periods_option(*cmd, o->periods);
  add_decimal_list_option(*cmd, "--ductility,-m", o->ductility,
                          "Also the scaled records' constant-ductility strengths (verified search, "
                          "epp, nsub 10): their mean Cy in the plot and the JSON")
      ->type_name("MU,...");
  // The accepted range is 1 to 65536. The initial 0 can't be typed and so remains only when the
  // option is absent.
  cmd->add_option("-j,--jobs", o->jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N")
      ->check(CLI::Range(1, 1 << 16).description(""));
  cmd->add_option("-o,--output", o->output,
                  "Write the table of factors to OUT (default: standard output)")
      ->type_name("OUT");
  cmd->add_option("--format", o->format,
                  "Format of the table (default: json when OUT ends in .json, csv otherwise)")
      ->check(choice_check(parameters::kTableFormats))
      ->type_name(choice_type_name(parameters::kTableFormats));
  cmd->add_option("--factors", o->factors,
                  "Also write file,scale (one row per record) to FILE, for a suite list")
      ->type_name("FILE.csv");
  cmd->add_option("--plot", o->plot,
                  "Also draw the scaled spectra, their mean and the target, as SVG or PNG")
      ->type_name("FILE.svg|FILE.png");
  cmd->add_flag("--log-x", o->log_x, "Plot the period on a logarithmic axis");
  cmd->add_flag("--log-y", o->log_y, "Plot PSA on a logarithmic axis");
  cmd->add_flag("-q,--quiet", o->quiet, "No notes on stderr (errors still shown)");
  cmd->footer(std::string(kScaleFooter) + kPeriodsHelp + kProcessingHelp);
  return {cmd, [o] { return run_scale(*o); }};
}

// Returns the exit code. The options are copied because the file arguments are expanded in place.
int run_scale(const ScaleCommandOptions& given) {
  ScaleCommandOptions o = given;
  if (!expand_record_arguments(o.files, o.quiet)) return kExitUsage;
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  // The plot and the output files are tried before any record is read, so a path that can't be
  // written fails at once and not after a long computation.
  if (!plot_can_be_drawn(plan.plot, o.plot)) return kExitOutput;
  CommandOutputs outputs;
  if (!outputs.open({plan.to_stdout ? std::string() : o.output, o.factors, o.plot})) {
    return kExitOutput;
  }
  std::vector<UnreadFile> unread;
  ScaleReport report;
  // Files that can't be read are collected and the others still go on; the exit code at the end
  // tells of them.
  report.records = read_records(o.files, o.input, o.quiet, unread);
  if (report.records.empty()) {
    say("no record could be read; nothing written");
    return kExitNoRecord;
  }
  report.periods = plan.periods;
  report.target = plan.target;
  report.options = plan.options;
  report.method = o.method;
  report.damping = o.damping;
  // Sizing both lists beforehand gives each worker its own element, so no lock is needed and
  // nothing moves while the threads run.
  report.psa.resize(report.records.size());
  std::vector<std::string> errors(report.records.size());
  parallel_for(report.records.size(), o.jobs, [&](std::size_t r) {
    // The exception is kept as text for its record. Reporting waits until all workers are done and
    // goes in record order, so the message shown does not depend on which thread failed first.
    try {
      const records::Record& rec = report.records[r];
      const ElasticSpectrum s =
          compute_elastic_spectrum(rec.time, rec.accel, o.damping, report.periods);
      // Gravity is taken in the record's own unit, so records in different units all end up in g.
      const double g = records::standard_gravity(rec.unit);
      for (double v : s.psa) report.psa[r].push_back(v / g);
    } catch (const std::exception& e) {
      errors[r] = e.what();
    }
  });
  // One failed spectrum stops the command, unlike an unreadable file: the suite's mean and factor
  // need a curve from every record kept.
  for (const std::string& e : errors) {
    if (!e.empty()) {
      say("{}", e);
      return kExitNoRecord;
    }
  }
  try {
    report.result = scale_to_target(report.periods, report.psa, report.target, report.options);
  } catch (const std::invalid_argument& e) {
    say("cannot scale: {}", e.what());
    return kExitNoRecord;
  }
  // The scaled records' constant-ductility spectra: each record multiplied by its factor, then
  // searched as `torvek spectrum` does by default.
  report.ductilities = o.ductility;
  if (!o.ductility.empty()) {
    // Indexed by record, then ductility, then period. The errors list is used again; it is all
    // empty here, or the loop above would have returned.
    std::vector<std::vector<std::vector<double>>> cy(report.records.size());
    parallel_for(report.records.size(), o.jobs, [&](std::size_t r) {
      const records::Record& rec = report.records[r];
      // The factor is applied to a copy. The elastic spectra in report.psa stay unscaled too, and
      // make_scale_plot multiplies them when drawing.
      std::vector<double> scaled = rec.accel;
      for (double& a : scaled) a *= report.result.records[r].scale;
      try {
        const VerifiedSpectrum v = compute_verified_spectrum(
            rec.time, scaled, parameters::kDefaultNsub, o.damping, o.ductility, report.periods);
        const double g = records::standard_gravity(rec.unit);
        cy[r].resize(o.ductility.size());
        for (std::size_t d = 0; d < o.ductility.size(); ++d) {
          for (const VerifiedPoint& p : v.points[d]) {
            // A point without a found strength still takes its place as NaN, which keeps the index
            // in step with report.periods.
            cy[r][d].push_back(p.status == VerifiedStatus::found ? p.strength / g : std::nan(""));
          }
        }
      } catch (const std::exception& e) {
        errors[r] = e.what();
      }
    });
    for (std::size_t r = 0; r < errors.size(); ++r) {
      if (!errors[r].empty()) {
        say("{}: constant-ductility spectrum: {}", report.records[r].path, errors[r]);
        return kExitNoRecord;
      }
    }
    report.mean_cy.assign(o.ductility.size(), std::vector<double>(report.periods.size(), 0.0));
    for (std::size_t d = 0; d < o.ductility.size(); ++d) {
      for (std::size_t k = 0; k < report.periods.size(); ++k) {
        // The mean exists only where every record has a strength: 0.2, 0.3 and 0.4 give 0.3, but
        // 0.2, NaN and 0.4 give NaN, not the mean of the two left.
        double sum = 0;
        for (std::size_t r = 0; r < cy.size(); ++r) sum += cy[r][d][k];  // NaN stays NaN
        report.mean_cy[d][k] = sum / static_cast<double>(cy.size());
      }
    }
  }
  // The samples are not used after the searches; the writers take only names and paths from the
  // records, so the memory is released before the output is built.
  for (auto& rec : report.records) {
    rec.time.clear();
    rec.accel.clear();
  }
  if (!o.quiet && report.options.suite_ratio > 0) {
    say("note: suite factor {:.6g}: the mean of the scaled suite is at or above {:g} x the target "
        "over {:g} to {:g} s",
        report.result.suite_factor, report.options.suite_ratio, report.options.range_min,
        report.options.range_max);
  }
  const CommandOutputs::Writer table = [&](std::FILE* out) {
    return plan.json ? write_scale_json(report, program_version(), out)
                     : write_scale_csv(report, out);
  };
  // The writers stand in the order of the names given to outputs.open: table, factors, plot. The
  // last argument is an empty Writer unless the table goes to standard output.
  const int written =
      outputs.write({table, [&](std::FILE* out) { return write_scale_factors(report, out); },
                     [&](std::FILE* out) {
                       return write_plot(make_scale_plot(report, o.log_x, o.log_y), plan.plot, out);
                     }},
                    plan.to_stdout ? table : CommandOutputs::Writer());
  // A failed write outranks unread input files in the exit code.
  if (written != kExitOk) return written;
  return unread.empty() ? kExitOk : kExitPartial;
}

}  // namespace torvek::cli
