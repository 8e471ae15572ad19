/*
 * Defines the spectrum sub-command and carries it out, from the parsed options to the files
 * written. make_plan turns the options into a Plan or throws UsageError; run_spectrum then opens
 * the outputs, reads the records, converts them to g and gives them to the verified or the routine
 * search. Either search ends in one SpectrumTable, from which the table, plot, summary and
 * workbook are all written. A --part run leaves earlier, with only its part file, and --merge
 * takes the results from such files instead of computing them. The record index is shared by the
 * records, their accelerations in g and the batch records, so their order must not change on the
 * way.
 */
#include "compute_command.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "atomic_file.hpp"
#include "choice_check.hpp"
#include "column_help.hpp"
#include "command.hpp"
#include "diagnostics.hpp"
#include "input_files.hpp"
#include "strict_options.hpp"
#include "plot.hpp"
#include "help_json.hpp"
#include "periods_option.hpp"
#include "progress.hpp"
#include "registry_choices.hpp"
#include "record_input.hpp"
#include "result_table.hpp"
#include "search_extras.hpp"
#include "run_parts.hpp"
#include "strength_pair.hpp"
#include "suite_summary.hpp"
#include "workbook.hpp"
#include "table_outputs.hpp"
#include "table_writers.hpp"
#include "torvek/batch.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/parameters.hpp"
#include "torvek/memory_budget.hpp"
#include "torvek/periods.hpp"
#include "torvek/records.hpp"
#include "torvek/thread_pool.hpp"
#include "torvek/search_runs.hpp"
#include "torvek/units_policy.hpp"

namespace torvek::cli {
namespace {

namespace fs = std::filesystem;

// What make_plan settles from the options, so that the run need not parse names or formats again;
// plain values such as nsub and the periods are still read from SpectrumOptions. summary_format
// means something only when `summary` is true, and an empty `part` stands for a run over all the
// periods.
struct Plan {
  std::optional<PartChoice> part;  // --part: this process writes only its share, to --part-file
  TableOutputs tables;
  PlotKind plot = PlotKind::none;
  PlotOptions plot_options;
  bool summary = false;
  OutputFormat summary_format = OutputFormat::csv;
  EngineOptions engine;
};

// The spring law of --model and --alpha (the names are already checked).
SpringParameters spectrum_spring(const SpectrumOptions& o) {
  // Called twice: by make_plan, inside a try that turns std::invalid_argument into a usage error,
  // and again for the verified search. The name is taken from the registry entry and the law's own
  // options are applied last, on top of alpha.
  SpringParameters spring{std::string(spring_law(o.model).name), o.alpha};
  apply_law_options(o.law, spring);
  return spring;
}

// The plot of --plot: the single-panel plot, or with --panels the report figure, as torvek plot
// draws them from the saved table.
bool write_spectrum_plot(const SpectrumTable& table, const SpectrumOptions& o, const Plan& plan,
                         std::FILE* out) {
  // The report figure takes title and log axes straight from the options; the single-panel plot
  // takes its axes from plan.plot_options. A change to either option has to reach both branches.
  if (!o.report.panels.empty()) {
    return write_report_figure(table, o.report, o.plot_title, o.log_x, o.log_y, plan.plot, out);
  }
  PlotModel model = make_plot(table, plan.plot_options);
  // Without --title the model keeps the title make_plot gave it.
  if (!o.plot_title.empty()) model.title = valid_utf8(o.plot_title);
  return write_plot(model, plan.plot, out);
}

// Checks run from single values to combinations, then names against each other, then formats and
// the limits of the search; the first problem is thrown as UsageError and ends the planning. No
// output is opened here, so a failure leaves nothing to undo. When --suite is given its list is
// read here, because the files it names must be known before the outputs are opened.
Plan make_plan(const SpectrumOptions& o) {
  Plan plan;
  check_value_list("--ductility", o.ductility, parameters::check_ductility);
  check_value_list("--damping", o.damping, parameters::check_damping);
  if (const std::string problem = parameters::check_nsub(o.nsub); !problem.empty()) {
    throw UsageError{fmt::format("--nsub: {}", problem)};
  }
  if (const std::string problem = parameters::check_column(o.input.column); !problem.empty()) {
    throw UsageError{fmt::format("--column: {}", problem)};
  }

  // Either option alone enters this block, so that half of the pair is reported rather than
  // ignored. A part run opens the part file and no other output, which is why every other output
  // option is refused here.
  if (!o.part.empty() || !o.part_file.empty()) {
    if (o.part.empty() || o.part_file.empty())
      throw UsageError{"--part K/N and --part-file FILE go together"};
    if (!o.merge.empty()) throw UsageError{"--part computes a share and --merge joins the shares: give one"};
    if (o.search != "verified") throw UsageError{"--part: only the verified search is shared between processes"};
    if (!o.output.empty() || !o.plot.empty() || !o.summary.empty() || !o.xlsx.empty())
      throw UsageError{"--part writes its share to --part-file only: the table, --plot, --summary "
                       "and --xlsx are written by the merge (--merge)"};
    plan.part = parse_part(o.part);
    check_outputs_spare_inputs(o.files, o.part_file, "", "");
  }
  if (!o.merge.empty() && o.search != "verified")
    throw UsageError{"--merge: only the verified search is shared between processes"};
  for (const std::string& output : o.output) {
    // An empty name or "-" is standard output and has no extension to judge.
    if (!to_standard_output(output)) refuse_spreadsheet(output, "-o");
  }
  // The names only; the formats are read below, after the checks of names against each other.
  plan.tables = plan_table_outputs(o.output, "",
                                   [](const std::string&, const std::string&) { return false; });
  plan.summary = !o.summary.empty();
  if (plan.summary) {
    refuse_spreadsheet(o.summary, "--summary");
    // The outputs are compared with each other because they are moved into place together: of two
    // with one name, only one could remain.
    check_other_output(plan.tables, "--summary", o.summary);
    if (!o.plot.empty() && same_file(o.summary, o.plot)) {
      throw UsageError{fmt::format("--summary and --plot name the same file, {}", o.summary)};
    }
  }

  // The fallback to cy applies only to a name that parse_plot_quantity does not know; the option's
  // choice check stops such a name on the command line.
  plan.plot_options.y = parse_plot_quantity(o.plot_y).value_or(PlotQuantity::cy);
  plan.plot_options.log_x = o.log_x;
  plan.plot_options.log_y = o.log_y;
  // The test is on values, not on whether the option was typed: --plot-y cy without --plot passes,
  // as it asks for nothing beyond the default, while --plot-y R without --plot is refused.
  if (o.plot.empty() && (o.plot_y != "cy" || o.log_x || o.log_y)) {
    throw UsageError{
        "--plot-y, --log-x and --log-y shape the plot: give --plot FILE.svg|FILE.png too"};
  }
  check_report_figure_options(o.report);
  if (o.plot.empty() && (!o.plot_title.empty() || !o.report.panels.empty())) {
    throw UsageError{"--title and --panels shape the plot: give --plot FILE.svg|FILE.png|FILE.pdf too"};
  }
  // An empty --plot gives PlotKind::none; an unknown extension throws here, before the plot's name
  // is compared with the tables'.
  plan.plot = plot_kind_of(o.plot);
  if (plan.plot != PlotKind::none) check_other_output(plan.tables, "--plot", o.plot);
  if (!o.xlsx.empty()) {
    if (lower_extension(o.xlsx) != ".xlsx")
      throw UsageError{fmt::format("--xlsx {}: a workbook's name ends in .xlsx", o.xlsx)};
    check_other_output(plan.tables, "--xlsx", o.xlsx);
    // Empty names are outputs not asked for and are skipped, since they name no file to clash
    // with.
    for (const std::string& other : {o.plot, o.summary}) {
      if (!other.empty() && same_file(o.xlsx, other))
        throw UsageError{fmt::format("--xlsx names a file another output names, {}", o.xlsx)};
    }
    check_outputs_spare_inputs(o.files, o.xlsx, "", "");
  }
  check_tables_spare_inputs(o.files, plan.tables, o.plot, o.summary);
  if (o.pair) check_pair_options(o);
  if (!o.suite.empty()) {
    // The suite list and the records it names are inputs as much as the files given: no output
    // may overwrite them. Only the outputs are checked against them, one file at a time, since
    // rows may name one file more than once (a channel each).
    std::vector<std::string> listed;
    // A list that cannot be read is a mistake on the command line, so it is turned into a
    // UsageError and not counted among the unread records.
    try {
      listed = suite_list_inputs(o.suite);
    } catch (const records::ReadError& e) {
      throw UsageError{read_error_message(o.suite, e)};
    }
    for (const std::string& file : listed) {
      check_tables_spare_inputs({file}, plan.tables, o.plot, o.summary);
      if (!o.xlsx.empty()) check_outputs_spare_inputs({file}, o.xlsx, "", "");
    }
  }

  // After the checks above, which say more about a clash of names than the extension would.
  plan.tables = plan_table_outputs(o.output, o.format,
                                   [](const std::string& format, const std::string& path) {
                                     // --format decides for every table. Without it each name
                                     // decides for itself, so -o a.csv -o b.json writes one of
                                     // each, and a name with an unknown extension makes
                                     // table_format_of throw.
                                     if (!format.empty()) return format == "json";
                                     return table_format_of(path, "-o") == OutputFormat::json;
                                   });
  // --format has no say here: the summary's name alone picks CSV or JSON.
  if (plan.summary) plan.summary_format = table_format_of(o.summary, "--summary");

  plan.engine.engine = o.engine == "reference" ? Engine::reference : Engine::fast;
  // The routine search accepts only the grid, tolerance and spring that its parameter checks
  // allow, so a request it cannot honour is refused instead of being computed with other values.
  if (o.search == "routine") {
    // The routine search's own grid, band and spring (torvek/parameters.hpp).
    if (const std::string problem = parameters::check_routine_periods(is_routine_grid(o.periods));
        !problem.empty()) {
      throw UsageError{fmt::format("--periods: {}", problem)};
    }
    if (const std::string problem = parameters::check_routine_tolerance(o.tolerance);
        !problem.empty()) {
      throw UsageError{fmt::format("--tolerance: {}", problem)};
    }
    // Whether the law suits the routine search is read from the registry's flag and not from its
    // name, so a law added to the registry is judged by how it is marked.
    const bool epp = spring_law(o.model).lane_kernels;
    if (const std::string problem =
            parameters::check_routine_spring(epp, o.alpha, laws_off_the_lane_kernels());
        !problem.empty()) {
      throw UsageError{fmt::format("--model/--alpha: {}", problem)};
    }
  }
  // Outside the branch above, so the spring is checked for both searches. The exceptions of
  // apply_law_options are caught here as well, since spectrum_spring calls it.
  try {
    check_spring(spectrum_spring(o));
  } catch (const std::invalid_argument& e) {
    throw UsageError{option_message(e.what())};  // "--alpha: ...", "--law-param NAME: ..."
  }
  return plan;
}

// The engine's name goes into the JSON form only; the CSV writer is not given it.
bool write_table(const SpectrumTable& table, bool json, std::string_view engine, std::FILE* out) {
  return json ? write_json(table, program_version(), engine, out) : write_csv(table, out);
}

// The workbook: the table and the statistics as their CSV forms write them, and the JSON header's
// parameters (program, search, tolerance, nsub, dampings, ductilities, records ...), one a row.
bool write_spectrum_workbook(const SpectrumTable& table, std::string_view engine, std::FILE* out) {
  // Runs a writer meant for a file against a memory stream and returns its text, so that the
  // workbook holds the same characters as the CSV and JSON outputs. The result is empty when the
  // stream cannot be opened or the writer reports failure.
  auto text_of = [](const std::function<bool(std::FILE*)>& write) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&data, &size);
    if (memory == nullptr) return std::optional<std::string>();
    const bool ok = write(memory);
    // open_memstream brings `data` and `size` up to date only on a flush or a close, so the stream
    // is closed before the text is copied. The buffer belongs to the caller from then on and is
    // released on the failed path too.
    std::fclose(memory);
    std::optional<std::string> text;
    if (ok) text.emplace(data, size);
    std::free(data);
    return text;
  };
  const auto csv = text_of([&](std::FILE* f) { return write_csv(table, f); });
  const auto summary =
      text_of([&](std::FILE* f) { return write_summary_csv(summarize(table), f); });
  const auto json =
      text_of([&](std::FILE* f) { return write_json(table, program_version(), engine, f); });
  // All three texts are tested before any is used, so a failed writer ends in false rather than in
  // a parse error or a workbook with a sheet left out.
  if (!csv || !summary || !json) return false;
  std::vector<std::pair<std::string, std::string>> parameters;
  // The parameters are read back from the JSON text, so a field added to that header appears in
  // the workbook without a change here. nlohmann::json keeps an object's keys sorted, so they come
  // in alphabetical order.
  const nlohmann::json header = nlohmann::json::parse(*json);
  for (const auto& [key, value] : header.items()) {
    // These two describe the table itself, which the spectra sheet already holds.
    if (key == "rows" || key == "columns") continue;
    // Strings go in bare, without JSON quotes; other values go in as compact JSON, so a list of
    // 1.5 and 2.5 becomes the text [1.5,2.5].
    parameters.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  return write_workbook({{"spectra", *csv}, {"summary", *summary}}, parameters, out);
}

// The note about units is given here and not for the workbook, whose statistics come from the same
// summarize call. With --quiet the columns are left out without a word.
bool write_summary(const SpectrumTable& table, const Plan& plan, std::FILE* out, bool quiet) {
  const SummaryTable summary = summarize(table);
  if (!summary.has_strength && !quiet) {
    say("note: the records are in different units, so the summary has no strength columns (Cy and "
        "R "
        "are there)");
  }
  return plan.summary_format == OutputFormat::json
             ? write_summary_json(summary, table, program_version(), out)
             : write_summary_csv(summary, out);
}

constexpr const char* kSpectrumFooter = R"(
--nsub, sub-steps per sample interval:
  N >= 2  every sample interval is split into N equal steps, the acceleration interpolated linearly
  1       the record is integrated as sampled
  0, N < 0 refused: the C routine's own conventions for them (0: an empty record, so that
          every period is abandoned; N < 0: the same as 10) are for host programs only.
  The default, 10, keeps the step at a fifth of the shortest period (0.01 s) for a record sampled at
  0.02 s; integrated as sampled, such a record would step twice the period and the short-period end
  of the spectrum would be meaningless. The cost grows in proportion to N.

--search: verified (default) reports for each period the highest strength whose ductility demand,
integrated at that strength, is within --tolerance of the target, found by a scan of Fy/Fe from 1
down and a refinement of the highest crossing; it takes any --periods. routine is TORVEK's result
bit for bit on its 400 periods, each strength integrated again: outside the 1 % band it is
off_target, never found. Both receive the records in g, whatever the file's unit.
)";

// After the table's columns.
constexpr const char* kSpectrumFooterEnd = R"(
Records are refused (with the reason, like an unreadable file) when a sample is not a finite
number, the time does not increase, there are fewer than two samples, a sample interval is outside
1e-06 s .. 1 s, or every acceleration is zero. Files larger than --max-input-size are refused.

Exit status: 0 all done; 1 bad command line; 2 some records failed, the others were written;
3 no record could be computed, nothing written; 4 a file could not be written, nothing left behind.
A standard error that cannot be written loses the messages but changes neither the work nor the
exit status.

Examples:
  torvek spectrum elcentro.txt --ductility 1,2,4,8 -o elcentro.csv --plot elcentro.png
  torvek spectrum a.AT2 b.AT2 --ductility 2,4 --damping 0.02,0.05 --format json -o ab.json -j 4
  torvek spectrum elcentro.txt --ductility 4 --periods log:0.05:10:60 -o long_periods.csv
  torvek spectrum elcentro.txt --ductility 1,2,4,8 --search routine -o routine.csv)";

}  // namespace

// CLI11 keeps references to the variables its options fill, and parsing happens after this
// function has returned. The options therefore live in a shared_ptr that the run function holds:
// the Command's `run` must be kept until parsing is over, or the references dangle.
Command add_spectrum_command(CLI::App& program) {
  auto options = std::make_shared<SpectrumOptions>();
  CLI::App* command = program.add_subcommand(
      "spectrum", "Compute strength spectra for every record x damping x ductility");
  add_spectrum_options(*command, *options);
  command->footer(std::string(kPeriodsHelp) + "\n" + kSpectrumFooter + strength_pair_help() +
                  kProcessingHelp + "\n" +
                  spectrum_columns_help() + kSpectrumFooterEnd);
  return {command, [options] { return run_spectrum(*options); }};
}

// Binds every option to a field of `o`, which must outlive the parsing. The fields must hold their
// defaults on entry, because capture_default_str copies the current value into the help text.
void add_spectrum_options(CLI::App& cmd, SpectrumOptions& o) {
  cmd.add_option("files", o.files,
                 "Ground-acceleration records (any number; each is computed on its own)")
      ->type_name("FILE");
  cmd.add_option("--suite", o.suite,
                 "A suite list (CSV with a heading): one row per record with file and optionally "
                 "unit, dt, column, channel, scale, component, station; relative files are taken "
                 "against the list's folder")
      ->type_name("LIST.csv")
      ->check(reads_input(InputFile::record_list));
  // Required for --part and --merge as well: the ductilities are part of the key that ties part
  // files to their run.
  add_decimal_list_option(
      cmd, "--ductility,-m", o.ductility,
      "Target ductilities, comma-separated, e.g. 1,2,4,8 (1 gives the elastic strength and "
      "adds the reduction factor R to the table)")
      ->required()
      ->type_name("MU,...");
  add_decimal_list_option(cmd, "--damping,-z", o.damping,
                          "Damping ratios, fractions of critical, comma-separated")
      ->type_name("XI,...")
      ->default_str(parameters::number_text(parameters::kDefaultDamping));
  // make_plan applies the same check again, so a caller that fills SpectrumOptions without this
  // parser meets the same limit.
  add_whole_option(cmd, "--nsub,-n", o.nsub, parameters::check_nsub,
                   "Integration sub-steps per sample interval, 1 or more (see below)")
      ->type_name("N")
      ->default_str(std::to_string(kDefaultNsub));
  // Accepts 1 to 65536. The empty description keeps the range out of the option's help line.
  cmd.add_option("-j,--jobs", o.jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N")
      ->check(CLI::Range(1, 1 << 16).description(""));
  // The run reads a value of 0 as "not given" and takes the default budget.
  add_whole_option(cmd, "--max-memory", o.max_memory_mib, parameters::check_max_memory,
                   "Working-set budget in MiB (default: 3/4 of the physical memory): records run "
                   "side by side only as far as their planned memory fits, and a record that "
                   "cannot fit on one thread is refused before anything is computed (exit 3)")
      ->type_name("MIB");
  add_output_option(cmd, o.output,
                    "Write the table to OUT (default: standard output); -o more than once writes "
                    "the same table to each file, CSV or JSON by its extension");
  // The check and the help's list of names come from the same table, so what is offered and what
  // is accepted cannot drift apart.
  cmd.add_option(
         "--format", o.format,
         "Format of the table written (default: json when OUT ends in .json, csv otherwise); "
         "the records' format is --input-format")
      ->check(choice_check(parameters::kTableFormats))
      ->type_name(choice_type_name(parameters::kTableFormats));
  cmd.add_option(
         "--summary", o.summary,
         "Also write statistics over the records per damping, ductility and period (count, mean, "
         "median, geometric mean, log standard deviation, 16th/84th percentiles of strength, Cy "
         "and R), CSV or JSON by the file's extension")
      ->type_name("FILE.csv|FILE.json");
  cmd.add_option("--xlsx", o.xlsx,
                 "Also write an Excel workbook: the table (sheet spectra), the statistics over the "
                 "records (sheet summary) and the run's parameters (sheet parameters)")
      ->type_name("FILE.xlsx");
  cmd.add_option("--plot", o.plot,
                 "Also draw Cy against period, as SVG, PNG or PDF by the file's extension")
      ->type_name("FILE.svg|FILE.png|FILE.pdf");
  cmd.add_option(
         "--plot-y", o.plot_y,
         "What the plot shows against period: cy (Fy/(m g)), strength (Fy/m, in g), R "
         "(reduction factor Fe/Fy), dy (yield displacement), psa (omega^2 du = mu Fy/m, in g)")
      ->check(choice_check(parameters::kPlotQuantities))
      ->type_name(choice_type_name(parameters::kPlotQuantities))
      ->capture_default_str();
  cmd.add_flag("--log-x", o.log_x, "Logarithmic period axis in the plot");
  cmd.add_flag("--log-y", o.log_y,
               "Logarithmic y axis in the plot (values at or below zero are left out)");
  cmd.add_option("--title", o.plot_title, "The plot's title (default: what the plot shows)")
      ->type_name("TEXT");
  add_report_figure_options(cmd, o.report);
  RecordInputOffer offer;
  offer.limits = true;
  offer.processing = true;
  offer.dt_help =
      "Sample interval (s) of a plain file with one column, accelerations only (default: the one "
      "a header line states, e.g. Time Step: 0.005)";
  add_record_input_options(cmd, o.input, offer);
  cmd.add_option(
         "--engine", o.engine,
         "Integration engine: fast, or reference (the literal step-by-step integrator, same "
         "results, slower; for checking)")
      ->check(choice_check(parameters::kEngineNames))
      ->type_name(choice_type_name(parameters::kEngineNames))
      ->capture_default_str();
  cmd.add_option(
         "--search", o.search,
         "Strength search: verified (the highest strength whose integrated demand is within the "
         "tolerance, at any --periods), or routine (TORVEK's own result, bit for bit, each "
         "strength checked; see below)")
      ->check(choice_check(parameters::kSearchNames))
      ->type_name(choice_type_name(parameters::kSearchNames))
      ->capture_default_str();
  add_periods_option(cmd, o.periods);
  add_decimal_option(cmd, "--tolerance", o.tolerance, parameters::check_tolerance,
                     "Verified search: the band around each ductility, as a fraction of it")
      ->type_name("FRACTION")
      ->default_str(parameters::number_text(parameters::kDefaultTolerance));
  // The text calls the registry's first law the default, which is true only while o.model starts
  // out with that name.
  cmd.add_option("--model", o.model,
                 "Verified search: spring law, " + std::string(spring_laws().front().name) +
                     " (the default, the lane kernels), " + laws_off_the_lane_kernels() +
                     " (the hysteretic integrators, slower); Fe is the same for every law")
      ->check(choice_check(spring_law_choices()))
      ->type_name(choice_type_name(spring_law_choices()))
      ->capture_default_str();
  cmd.add_option(
         "--alpha", o.alpha,
         "Verified search: post-yield stiffness over elastic stiffness, " + laws_taking_alpha())
      ->type_name("ALPHA")
      ->capture_default_str();
  add_law_options(cmd, o.law);
  cmd.add_flag("--pair", o.pair,
               "Take the records as pairs of horizontal components (the files two by two, H1 H2 "
               "...; a --suite list's rows by station id): each component's strength and the "
               "geometric mean of the two, where both are found, per period");
  cmd.add_flag(
      "--extras", o.extras,
      "Add residual displacement, hysteretic and input energy, yield excursions and C = mu dy / Sd "
      "at each row's strength (one more integration per row, with the search's --model)");
  cmd.add_flag("-q,--quiet", o.quiet,
               "No progress line and no notes on stderr (errors still shown)");
  cmd.add_option("--part", o.part,
                 "Verified search: compute only share K of N of the periods (contiguous, as even "
                 "as can be) and write it to --part-file; --merge joins the N part files into "
                 "the outputs one run would write")
      ->type_name("K/N");
  cmd.add_option("--part-file", o.part_file, "The part file --part writes")
      ->type_name("FILE.json");
  // For example --merge p1.json,p2.json rec.txt gives two part files and leaves rec.txt as a
  // record.
  cmd.add_option("--merge", o.merge,
                 "Write the outputs from the part files of --part 1/N .. N/N (comma-separated or "
                 "repeated) instead of computing, with the records and options the parts were "
                 "run with; --extras are computed here")
      ->delimiter(',')
      ->allow_extra_args(false)  // one argument each time, so that records may follow
      ->type_name("PART.json,...");
}

// Runs the command to its end and returns the exit status. Checks come first, then the outputs are
// opened, then the records are read, so that a bad name or directory costs no computing. Files are
// committed only by outputs.write, so a return before that call puts no result in place. The
// options are copied because the record arguments are replaced by the files they expand to.
int run_spectrum(const SpectrumOptions& given) {
  // Directories and quoted patterns become the files they stand for (cli/input_files.hpp).
  SpectrumOptions o = given;
  if (o.files.empty() && o.suite.empty()) {
    say("give the records: files, directories or patterns, or --suite LIST.csv");
    return kExitUsage;
  }
  // Expansion comes before make_plan so that the outputs are compared with the real files and not
  // with a directory or pattern. With --suite alone there is nothing to expand.
  if (!o.files.empty() && !expand_record_arguments(o.files, o.quiet)) return kExitUsage;
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }

  // Asked before the outputs are opened, so a plotting library that is not there is reported
  // before any temporary file exists.
  if (!plot_can_be_drawn(plan.plot, o.plot)) return kExitOutput;
  CommandOutputs outputs;
  if (plan.part) {
    if (!outputs.open({o.part_file})) return kExitOutput;
  } else if (!outputs.open(output_paths(plan.tables, {o.plot, o.summary, o.xlsx}))) {
    return kExitOutput;
  }

  std::vector<UnreadFile> unread;
  std::vector<records::Record> recs;
  SpectrumPairs pairs;
  // Pair reading handles both the files and the suite list, which is why the suite is not appended
  // again below. UsageError and ReadError both end the run with kExitUsage.
  if (o.pair) {
    try {
      recs = read_spectrum_pairs(o, pairs, unread);
    } catch (const UsageError& e) {
      say("{}", e.message);
      return kExitUsage;
    } catch (const records::ReadError& e) {
      say("{}", read_error_message(o.suite, e));
      return kExitUsage;
    }
  } else {
    recs = read_records(o.files, o.input, o.quiet, unread);
  }
  if (!o.suite.empty() && !o.pair && !append_suite_records(o.suite, o.input, o.quiet, recs, unread))
    return kExitUsage;
  // Noted now because `unread` is moved into the table later. One unread record is enough to turn
  // a run that otherwise succeeds into kExitPartial.
  bool any_failed = !unread.empty();
  if (recs.empty()) {
    say("no record could be read; nothing written");
    return kExitNoRecord;
  }

  // Both searches take the records in g, whatever the file's unit, so that the same record read
  // from any format gives the same spectrum (the routine's scan steps are in the record's unit).
  std::vector<std::vector<double>> accel_g;
  accel_g.reserve(recs.size());
  for (const auto& r : recs) accel_g.push_back(records::accelerations_in_g(r.accel, r.unit));
  // Filled only after accel_g is complete, and neither recs nor accel_g grows afterwards. Entry i
  // is record i in all three.
  std::vector<BatchRecord> batch_records;
  batch_records.reserve(recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i)
    batch_records.push_back(BatchRecord{recs[i].time, accel_g[i]});

  RunSettings settings;
  settings.nsub = o.nsub;
  settings.threads = o.jobs;
  settings.engine = plan.engine;
  // Widened to 64 bits before the shift: 4096 MiB is 4294967296 bytes, one more than 32 bits can
  // hold.
  settings.max_memory =
      o.max_memory_mib != 0 ? std::uint64_t{o.max_memory_mib} << 20 : default_memory_budget();
  // Each record's prepared copy and step table must fit the budget on one thread; a run with one
  // that cannot is refused before anything is computed, with the figure.
  if (const auto over = record_over_budget(batch_records, o.nsub, settings.max_memory)) {
    // The need is rounded up to whole MiB and the budget down, so the message cannot show two
    // equal figures: a need of 1048577 bytes prints as 2 MiB against a budget of 1 MiB.
    say("{}: the search needs {} MiB ({} prepared points at --nsub {}, {} bytes each), more than "
        "the --max-memory budget of {} MiB; nothing computed",
        recs[over->record].path, (over->bytes + (1u << 20) - 1) >> 20, over->prepared_points,
        o.nsub, verified_memory(batch_records[over->record].time.size(), o.nsub).bytes_per_point,
        settings.max_memory >> 20);
    return kExitNoRecord;
  }
  SpectrumTable table;
  if (o.search == "verified") {
    // A job of this search is one record at one damping, covering all the ductilities: 2 records
    // and 3 dampings make 6 steps. The callback refers to this local object, so the searches must
    // end within this block, as they do.
    Progress progress(!o.quiet, recs.size() * o.damping.size());
    settings.progress = [&progress](std::size_t done, std::size_t) { progress.update(done); };
    VerifiedOptions verified;
    verified.tolerance = o.tolerance;
    verified.engine = plan.engine;
    verified.spring = spectrum_spring(o);
    // The key takes the full list of periods and not the share, so each part of a run and its
    // merge derive the same key from the same options and records.
    const nlohmann::json key = run_key({batch_records, o.damping, o.ductility, o.periods, o.nsub,
                                        o.tolerance, o.engine, verified.spring});
    std::vector<VerifiedJobResult> results;
    if (!o.merge.empty()) {
      try {
        // The last argument is the number of jobs, record times damping, that the parts must
        // supply. A failure here is a usage error, as the wrong files or options were given.
        results = merge_parts(o.merge, key, recs.size() * o.damping.size());
      } catch (const std::runtime_error& e) {
        say("{}; nothing written", e.what());
        return kExitUsage;
      }
    } else if (plan.part) {
      const std::span<const double> share = part_periods(o.periods, *plan.part);
      // With 3 periods and 5 parts, two shares are empty. Such a part still writes a result for
      // each job, with an empty list of points for each ductility, so its file has the same shape
      // as the others.
      if (share.empty()) {
        // More shares than periods: this one has none, and the others say how each job went.
        VerifiedSpectrum none;
        none.ductilities = o.ductility;
        none.points.resize(o.ductility.size());
        results.assign(recs.size() * o.damping.size(), VerifiedJobResult{none, {}});
      } else {
        results = run_verified(batch_records, o.damping, o.ductility, share, verified, settings);
      }
      // A part run ends here, without table, extras or summary. The single writer matches the
      // single path opened, and the empty second argument means nothing goes to standard output.
      progress.finish();
      return outputs.write({[&](std::FILE* out) { return write_part(key, *plan.part, results, out); }},
                           {});
    } else {
      results = run_verified(batch_records, o.damping, o.ductility, o.periods, verified, settings);
    }
    progress.finish();
    table = make_verified_table(describe_records(recs), o.damping, o.ductility, o.nsub, o.tolerance,
                                results);
    // make_verified_table is not given the spring, so it is set here; the routine branch leaves
    // the table's own default.
    table.spring = verified.spring;
  } else {
    const std::vector<BatchJob> jobs = cross_jobs(recs.size(), o.nsub, o.damping, o.ductility);
    Progress progress(!o.quiet, jobs.size());
    BatchOptions options;
    // Each worker holds one record's prepared copy and step table at a time: no more workers than
    // the budget holds of the longest record's.
    std::uint64_t longest = 1;
    // Starting from 1 keeps the division below defined whatever the records' sizes.
    for (const BatchRecord& r : batch_records)
      longest = std::max(longest, verified_memory(r.time.size(), o.nsub).bytes(1));
    // With a budget of 1000 MiB, a longest record of 300 MiB and 8 threads, 3 workers run; a
    // quotient of 0 is raised to 1. std::clamp needs its lower bound no greater than its upper, so
    // resolve_jobs must give at least 1.
    options.threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(settings.max_memory / longest, 1, resolve_jobs(o.jobs)));
    options.engine = plan.engine;
    options.checks = true;  // Fe and each strength's demand, in the searches' spare lanes
    options.progress = [&progress](std::size_t done, std::size_t) { progress.update(done); };
    const std::vector<BatchResult> results = compute_batch(batch_records, jobs, options);
    progress.finish();
    // Uses the same jobs in the same order as the batch, so job i and result i belong together. It
    // needs the finished results, hence its place after compute_batch.
    const RoutineChecks checks = check_routine(batch_records, o.damping, jobs, results, settings);
    table = make_table(describe_records(recs), o.damping, o.ductility, o.nsub, results, checks);
  }
  table.unread = std::move(unread);
  // Comes after the table is built because the extra integration is done at each row's strength.
  // Merged results pass through here too, which is how --merge computes the extras itself.
  if (o.extras) add_spectrum_extras(table, batch_records, o.nsub, o.jobs);
  // Failures are said even with --quiet, and f.record is an index into the table's records. The
  // rows that succeeded are still written.
  for (const FailedJob& f : table.failed) {
    say("{}: damping {}, ductility {}: {}", table.records[f.record].path, f.damping, f.ductility,
        f.error);
    any_failed = true;
  }
  // Nothing has been committed at this point, so returning leaves no table or plot in place.
  if (table.rows.empty()) {
    say("no spectrum could be computed; nothing written");
    return kExitNoRecord;
  }

  const std::string_view engine = o.engine;
  // The table and the pairs are moved away here, so this branch has to return: the code below
  // would work on an emptied table. Failures so far are handed on for the exit status.
  if (o.pair) {
    return write_spectrum_pairs(std::move(table), std::move(pairs), plan.tables, outputs, engine,
                                any_failed);
  }
  // One writer serves every destination; the flag is chosen per file, so a single run can write
  // CSV and JSON from the same table. It captures by reference and is used only within this
  // function.
  const TableWriter table_writer = [&](bool json, std::FILE* out) {
    return write_table(table, json, engine, out);
  };
  // Plot, summary and workbook stand in the order in which output_paths was given their names,
  // because CommandOutputs matches writers to files by position. Swapping two would write one
  // output's content under another's name.
  const int written = outputs.write(
      output_writers(plan.tables, table_writer,
                     {[&](std::FILE* out) { return write_spectrum_plot(table, o, plan, out); },
                      [&](std::FILE* out) { return write_summary(table, plan, out, o.quiet); },
                      [&](std::FILE* out) { return write_spectrum_workbook(table, engine, out); }}),
      stdout_writer(plan.tables, table_writer));
  // A failed write outranks failed records: the status is kExitOutput even when any_failed is set.
  if (written != kExitOk) return written;
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
