/*
 * Declares the command's options and carries out a run in stages: expand the file arguments,
 * settle and check the outputs, open them, read the records, measure them in parallel, then write
 * the table and plots. The cheap checks come first, so a bad option or an output that cannot be
 * opened ends the run before a record is read. One MeasuresTable gathers the measured, failed and
 * unread records and feeds the writers. A record that fails does not stop the others; it shows up
 * in the exit status.
 */
#include "measures_command.hpp"

#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "choice_check.hpp"
#include "measures_fourier.hpp"
#include "measures_table.hpp"
#include "torvek/units_policy.hpp"
#include "strict_options.hpp"
#include "table_outputs.hpp"
#include "torvek/measures.hpp"
#include "torvek/parameters.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek::cli {
namespace {

// What the options settle about the outputs before a record is read: the table's files, the format
// of the Fourier table and the kind of each plot.
struct Plan {
  TableOutputs tables;
  bool fourier_json = false;  // --fourier-table's format
  PlotKind husid = PlotKind::none, fourier = PlotKind::none;
};

// Throws UsageError when two options name one file or when the called checks refuse; it opens
// nothing itself.
Plan make_plan(const MeasuresOptions& o) {
  Plan plan;
  plan.tables = plan_table_outputs(o.output, o.format, json_table);
  plan.husid = plot_kind_of(o.husid);
  plan.fourier = plot_kind_of(o.fourier);
  std::vector<std::pair<std::string, std::string>> named;  // the table's files are told apart above
  for (const std::string& table : plan.tables.paths()) named.emplace_back("-o", table);
  if (named.empty()) named.emplace_back("-o", "");
  named.emplace_back("--husid", o.husid);
  named.emplace_back("--fourier", o.fourier);
  named.emplace_back("--fourier-table", o.fourier_table);
  // Compares each pair once. With -o a.csv -o b.csv --husid h.svg the two -o entries are skipped
  // because their names match, while each of them is compared with the plot. Empty paths stand for
  // options that were not given and match nothing.
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      if (named[i].first == named[j].first) continue;
      if (!named[i].second.empty() && !named[j].second.empty() &&
          same_file(named[i].second, named[j].second)) {
        throw UsageError{fmt::format("{} and {} name the same file, {}", named[i].first,
                                     named[j].first, named[j].second)};
      }
    }
  }
  check_tables_spare_inputs(o.files, plan.tables, o.husid, o.fourier);
  // The Fourier table is checked against the inputs on its own, as the call above covers only the
  // main table and the two plots.
  if (!o.fourier_table.empty()) {
    plan.fourier_json = table_format_of(o.fourier_table, "--fourier-table") == OutputFormat::json;
    check_outputs_spare_inputs(o.files, o.fourier_table, "", "");
  }
  return plan;
}

}  // namespace

const char* const kMeasuresFooter = R"(
Table columns (CSV header, or the keys of JSON "rows"; JSON's "units" gives each unit):
  record; pga (g) and pga_time (s); pgv (m/s) and pgd (m), the record integrated from rest with no
  baseline correction; arias (m/s), pi/(2g) * integral of a^2 dt; d5_75, d5_95 (s), significant
  durations between 5 % and 75 % / 95 % of the Arias intensity, and t5, t75, t95 (s), the times
  the Husid curve reaches them; bracketed (s), first to last sample with |a| >= bracket_threshold
  (g); cav (m/s), integral of |a| dt; spectrum_intensity (m), Housner's integral of PSV (5 %
  damping) over 0.1-2.5 s; mean_period (s), Rathje et al. (1998): sum(C^2/f)/sum(C^2) of the
  Fourier amplitudes C over 0.25-20 Hz.

Records are taken in g (divided by the standard gravity 9.80665 m/s2 in their unit) and every
integral is that of the acceleration varying linearly between samples, starting from rest: the
trapezoid rule for velocity, its exact second integral for displacement. The Fourier spectrum is
the FFT of the record zero padded to a power of two, times dt, and needs evenly spaced samples.
--husid plots the cumulative Arias intensity over its total against time; --fourier the Fourier
amplitude spectrum smoothed by the Konno-Ohmachi window of bandwidth b, on log-log axes.
)";

Command add_measures_command(CLI::App& program) {
  // The options added below keep references to the members of this object, and CLI11 fills them in
  // while parsing, after this function has returned. The lambda returned at the end holds a share
  // of the pointer, which keeps the object alive until the command runs.
  auto o = std::make_shared<MeasuresOptions>();
  CLI::App* cmd = program.add_subcommand(
      "measures", "Compute intensity measures (PGA, PGV, PGD, Arias, durations, CAV, SI, Tm)");
  cmd->add_option("files", o->files, "Ground-acceleration records, directories or quoted patterns")
      ->required()
      ->type_name("FILE");
  add_record_input_options(*cmd, o->input);
  // The default shown in the help is taken from the member's initial value, so changing it in
  // MeasuresOptions changes the help too. The same holds for --konno-ohmachi-b.
  add_positive_decimal_option(*cmd, "--bracket-threshold", o->bracket_threshold,
                              "Level of |a| (g) of the bracketed duration")
      ->type_name("G")
      ->default_str(parameters::number_text(o->bracket_threshold));
  add_positive_decimal_option(*cmd, "--konno-ohmachi-b", o->konno_ohmachi_b,
                              "Bandwidth coefficient b of the Fourier spectrum's smoothing")
      ->type_name("B")
      ->default_str(parameters::number_text(o->konno_ohmachi_b));
  // The range starts at 1, so 0 cannot be typed; it remains the value that means the option was
  // not given.
  cmd->add_option("-j,--jobs", o->jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N")
      ->check(CLI::Range(1, 1 << 16).description(""));
  add_output_option(*cmd, o->output,
                    "Write the table to OUT (default: standard output); -o more than once writes "
                    "the same table to each file, CSV or JSON by its extension");
  cmd->add_option("--format", o->format,
                  "Format of the table written (default: json when OUT ends in .json, csv "
                  "otherwise)")
      ->check(choice_check(parameters::kTableFormats))
      ->type_name(choice_type_name(parameters::kTableFormats));
  cmd->add_option("--husid", o->husid,
                  "Also draw the Husid curves, as SVG or PNG by the file's extension")
      ->type_name("FILE.svg|FILE.png");
  cmd->add_option("--fourier", o->fourier,
                  "Also draw the smoothed Fourier amplitude spectra, as SVG or PNG")
      ->type_name("FILE.svg|FILE.png");
  cmd->add_flag("-q,--quiet", o->quiet, "No notes on stderr (errors still shown)");
  cmd->add_option("--fourier-table", o->fourier_table,
                  "Also write the Fourier amplitude spectra, unsmoothed and smoothed, one row per "
                  "record and frequency, CSV or JSON by the extension (see below)")
      ->type_name("FILE.csv|FILE.json");
  cmd->footer(kMeasuresFooter + fourier_table_help());
  // Capturing o by value copies the shared pointer, not the options, so the lambda sees what
  // parsing stored.
  return {cmd, [o] { return run_measures(*o); }};
}

// Returns kExitUsage for bad arguments, kExitOutput when a plot cannot be drawn or a file cannot
// be opened, kExitNoRecord when nothing was read or measured, and otherwise the status of the
// writing or of the records.
int run_measures(const MeasuresOptions& given) {
  // A copy, since the file arguments are expanded in place and the caller's options are const.
  MeasuresOptions o = given;
  if (!expand_record_arguments(o.files, o.quiet)) return kExitUsage;
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  if (!plot_can_be_drawn(plan.husid, o.husid) || !plot_can_be_drawn(plan.fourier, o.fourier)) {
    return kExitOutput;
  }
  CommandOutputs outputs;
  // Outputs are opened before the records are read, so a path that cannot be written is reported
  // before the computing is spent.
  if (!outputs.open(output_paths(plan.tables, {o.husid, o.fourier, o.fourier_table}))) {
    return kExitOutput;
  }

  MeasuresTable table;
  table.konno_ohmachi_b = o.konno_ohmachi_b;
  const std::vector<records::Record> recs = read_records(o.files, o.input, o.quiet, table.unread);
  // Unread files already make the run partial, even if the records that were read all succeed.
  bool any_failed = !table.unread.empty();
  if (recs.empty()) {
    say("no record could be read; nothing written");
    return kExitNoRecord;
  }
  table.records = describe_records(recs);

  IntensityOptions options;
  options.bracket_threshold = o.bracket_threshold;
  options.konno_ohmachi_b = o.konno_ohmachi_b;
  // Both vectors have their full size before the threads start. Each task writes only slot r of
  // each, so no lock is needed.
  std::vector<IntensityMeasures> results(recs.size());
  std::vector<std::string> errors(recs.size());
  parallel_for(recs.size(), o.jobs, [&](std::size_t r) {
    // The exception is caught inside the task and kept as text, so one bad record leaves the
    // others running and is reported later.
    try {
      const std::vector<double> accel_g = records::accelerations_in_g(recs[r].accel, recs[r].unit);
      results[r] = compute_intensity_measures(recs[r].time, accel_g, options);
    } catch (const std::exception& e) {
      errors[r] = e.what();
    }
  });
  // Runs on one thread after the parallel part, so notes and errors come out in record order
  // whichever task finished first.
  for (std::size_t r = 0; r < recs.size(); ++r) {
    if (errors[r].empty()) {
      if (!results[r].fourier_note.empty() && !o.quiet) {
        say("note: {}: {}", table.records[r].path, results[r].fourier_note);
      }
      // measured and results grow together and stay parallel. If the second of three records
      // fails, measured is {0, 2} and results has two entries, results[1] belonging to records[2].
      table.measured.push_back(r);
      // The note is printed above, before the move empties this entry of results.
      table.results.push_back(std::move(results[r]));
    } else {
      table.failed.push_back({r, errors[r]});
      say("{}: {}", table.records[r].path, errors[r]);
      any_failed = true;
    }
  }
  if (table.results.empty()) {
    say("no record could be measured; nothing written");
    return kExitNoRecord;
  }

  // The same table goes through this one writer for each table file and for standard output; only
  // the json flag differs.
  const TableWriter table_writer = [&](bool json, std::FILE* out) {
    return json ? write_measures_json(table, program_version(), out)
                : write_measures_csv(table, out);
  };
  // The three writers in braces stand in the order of the three paths given to output_paths above:
  // Husid plot, Fourier plot, Fourier table. Change both lists together.
  const int written = outputs.write(
      output_writers(
          plan.tables, table_writer,
          {[&](std::FILE* out) { return write_plot(make_husid_plot(table), plan.husid, out); },
           [&](std::FILE* out) {
             return write_plot(make_fourier_plot(table), plan.fourier, out);
           },
           [&](std::FILE* out) {
             return plan.fourier_json ? write_fourier_json(table, program_version(), out)
                                      : write_fourier_csv(table, out);
           }}),
      stdout_writer(plan.tables, table_writer));
  // A failure to write takes precedence over kExitPartial, which reports records that were unread
  // or not measured.
  if (written != kExitOk) return written;
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
