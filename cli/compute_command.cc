#include "compute_command.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <filesystem>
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
#include "diagnostics.hpp"
#include "input_files.hpp"
#include "strict_options.hpp"
#include "plot.hpp"
#include "periods_option.hpp"
#include "progress.hpp"
#include "record_input.hpp"
#include "result_table.hpp"
#include "search_extras.hpp"
#include "search_runs.hpp"
#include "suite_summary.hpp"
#include "table_writers.hpp"
#include "torvek/batch.hpp"
#include "torvek/parameters.hpp"
#include "torvek/periods.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {
namespace {

namespace fs = std::filesystem;

// A mistake on the command line, reported before anything is read or written.
struct UsageError {
  std::string message;
};

// A note or an error on stderr. It never throws: a diagnostic stream that cannot be written must
// not stop the work (see diagnostics.hpp).
template <typename... Args>
void say(fmt::format_string<Args...> format, Args&&... args) {
  diagnose(fmt::format(format, std::forward<Args>(args)...));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Each value against the front ends' common policy (torvek/parameters.hpp), and no value twice.
void check_list(std::string_view name, const std::vector<double>& values, std::string (*check)(double)) {
  if (values.empty()) throw UsageError{fmt::format("{} needs at least one value", name)};
  std::set<double> seen;
  for (double v : values) {
    if (const std::string problem = check(v); !problem.empty()) throw UsageError{fmt::format("{}: {}", name, problem)};
    if (!seen.insert(v).second) throw UsageError{fmt::format("{}: {} is given twice", name, v)};
  }
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

enum class PlotKind { none, svg, png };

struct Plan {
  OutputFormat format = OutputFormat::csv;
  bool to_stdout = true;
  PlotKind plot = PlotKind::none;
  PlotOptions plot_options;
  bool summary = false;
  OutputFormat summary_format = OutputFormat::csv;
  records::ReadOptions read;
  bool units_given = false;
  EngineOptions engine;
};

// A table file is CSV or JSON, told by its extension: a name ending in anything else (x.xlsx, say)
// would get a CSV under a name that promises something else, so it is refused.
OutputFormat table_format_of(const std::string& file, std::string_view option) {
  const std::string ext = lower(fs::path(file).extension().string());
  if (ext == ".json") return OutputFormat::json;
  if (ext == ".csv" || ext == ".txt") return OutputFormat::csv;
  throw UsageError{fmt::format("{} {}: unknown extension '{}'; tables are written as CSV (.csv, .txt) or "
                               "JSON (.json){}",
                               option, file, ext, option == "-o" ? ", or give --format csv|json" : "")};
}

// Even with --format, a spreadsheet's name is not given to a text file.
void refuse_spreadsheet(const std::string& file, std::string_view option) {
  const std::string ext = lower(fs::path(file).extension().string());
  if (ext == ".xlsx" || ext == ".xls" || ext == ".xlsm" || ext == ".ods") {
    throw UsageError{fmt::format("{} {}: torvek does not write spreadsheets; write .csv (which every "
                                 "spreadsheet opens) or .json",
                                 option, file)};
  }
}

// The spring law of --model and --alpha (the names are already checked).
SpringParameters spectrum_spring(const SpectrumOptions& o) {
  return {parse_model(o.model).value_or(SpringModel::epp), o.alpha};
}

Plan make_plan(const SpectrumOptions& o) {
  Plan plan;
  check_list("--ductility", o.ductility, parameters::check_ductility);
  check_list("--damping", o.damping, parameters::check_damping);
  if (const std::string problem = parameters::check_nsub(o.nsub); !problem.empty()) {
    throw UsageError{fmt::format("--nsub: {}", problem)};
  }
  if (const std::string problem = parameters::check_column(o.column); !problem.empty()) {
    throw UsageError{fmt::format("--column: {}", problem)};
  }

  plan.to_stdout = o.output.empty() || o.output == "-";
  if (!plan.to_stdout) refuse_spreadsheet(o.output, "-o");
  plan.summary = !o.summary.empty();
  if (plan.summary) {
    refuse_spreadsheet(o.summary, "--summary");
    if (!plan.to_stdout && same_file(o.summary, o.output)) {
      throw UsageError{fmt::format("--summary and -o name the same file, {}", o.summary)};
    }
    if (!o.plot.empty() && same_file(o.summary, o.plot)) {
      throw UsageError{fmt::format("--summary and --plot name the same file, {}", o.summary)};
    }
  }

  plan.plot_options.y = parse_plot_quantity(o.plot_y).value_or(PlotQuantity::cy);
  plan.plot_options.log_x = o.log_x;
  plan.plot_options.log_y = o.log_y;
  if (o.plot.empty() && (o.plot_y != "cy" || o.log_x || o.log_y)) {
    throw UsageError{"--plot-y, --log-x and --log-y shape the plot: give --plot FILE.svg|FILE.png too"};
  }
  if (!o.plot.empty()) {
    const std::string ext = lower(fs::path(o.plot).extension().string());
    if (ext == ".svg") {
      plan.plot = PlotKind::svg;
    } else if (ext == ".png") {
      plan.plot = PlotKind::png;
    } else {
      throw UsageError{fmt::format("--plot {}: the plot is written as SVG or PNG, so the name must "
                                   "end in .svg or .png",
                                   o.plot)};
    }
    if (!plan.to_stdout && same_file(o.plot, o.output)) {
      throw UsageError{fmt::format("--plot and -o name the same file, {}", o.plot)};
    }
  }

  // Never overwrite an input with a result: a typo in -o would destroy the record.
  std::set<std::string> seen;
  for (const std::string& file : o.files) {
    std::error_code ec;
    const std::string key = fs::weakly_canonical(file, ec).string();
    if (!seen.insert(ec ? file : key).second) throw UsageError{fmt::format("{} is given twice", file)};
    if (!plan.to_stdout && same_file(file, o.output)) {
      throw UsageError{fmt::format("-o {} would overwrite an input record", o.output)};
    }
    if (plan.plot != PlotKind::none && same_file(file, o.plot)) {
      throw UsageError{fmt::format("--plot {} would overwrite an input record", o.plot)};
    }
    if (plan.summary && same_file(file, o.summary)) {
      throw UsageError{fmt::format("--summary {} would overwrite an input record", o.summary)};
    }
  }

  // After the checks above, which say more about a clash of names than the extension would.
  if (!o.format.empty()) {
    plan.format = o.format == "json" ? OutputFormat::json : OutputFormat::csv;
  } else if (!plan.to_stdout) {
    plan.format = table_format_of(o.output, "-o");
  }
  if (plan.summary) plan.summary_format = table_format_of(o.summary, "--summary");

  if (o.input_format != "auto") {
    const auto f = records::parse_format(o.input_format);
    if (!f) throw UsageError{fmt::format("--input-format: unknown format {}", o.input_format)};
    plan.read.format = *f;
  }
  plan.units_given = !o.units.empty();
  if (plan.units_given) {
    const auto u = records::parse_unit(o.units);
    if (!u) throw UsageError{fmt::format("--units: unknown unit {}", o.units)};
    plan.read.units = *u;
  } else {
    // A file that states no unit (plain columns, most often) is taken to be in g, the unit in
    // which strength spectra are usually read; a note on stderr says so.
    plan.read.units = records::Unit::g;
  }
  if (o.dt > 0) plan.read.dt = o.dt;
  plan.read.column = parameters::column_index(o.column);
  plan.read.max_bytes = o.max_input_mib > (UINT64_MAX >> 20) ? UINT64_MAX : o.max_input_mib << 20;
  plan.read.wait_seconds = o.input_wait;
  plan.engine.engine = o.engine == "reference" ? Engine::reference : Engine::fast;
  if (o.search == "routine") {
    // The routine search's own grid, band and spring (torvek/parameters.hpp).
    if (const std::string problem = parameters::check_routine_periods(is_routine_grid(o.periods)); !problem.empty()) {
      throw UsageError{fmt::format("--periods: {}", problem)};
    }
    if (const std::string problem = parameters::check_routine_tolerance(o.tolerance); !problem.empty()) {
      throw UsageError{fmt::format("--tolerance: {}", problem)};
    }
    const bool epp = parse_model(o.model) == SpringModel::epp;
    if (const std::string problem = parameters::check_routine_spring(epp, o.alpha); !problem.empty()) {
      throw UsageError{fmt::format("--model/--alpha: {}", problem)};
    }
  }
  try {
    check_spring(spectrum_spring(o));
  } catch (const std::invalid_argument& e) {
    throw UsageError{fmt::format("--{}", e.what())};  // "alpha: ..."
  }
  return plan;
}

// Reads every file; a file that cannot be read is reported and left out.
std::vector<records::Record> read_all(const SpectrumOptions& o, const Plan& plan,
                                      std::vector<UnreadFile>& unread) {
  std::vector<records::Record> out;
  for (const std::string& file : o.files) {
    try {
      records::Record rec = records::read_record(file, plan.read);
      // A record the readers accept may still be no record to compute a spectrum of.
      if (const std::string problem = parameters::check_record(rec.time, rec.accel); !problem.empty()) {
        throw records::ReadError(file, 0, problem);
      }
      if (rec.unit == records::Unit::unknown) rec.unit = *plan.read.units;
      if (!o.quiet) {
        if (!rec.unit_from_file && !plan.units_given) {
          say("note: {} does not state its unit; read as g (give --units if it is not)", file);
        } else if (rec.unit_from_file && plan.units_given && rec.unit != *plan.read.units) {
          say("note: {} states its unit as {}; --units {} does not apply to it", file,
              records::unit_name(rec.unit), o.units);
        }
      }
      out.push_back(std::move(rec));
    } catch (const records::ReadError& e) {
      // "FILE:LINE: MESSAGE", the form editors jump to; line 0 is about the whole file.
      const std::string message =
          e.line() == 0 ? fmt::format("{}: {}", e.file(), e.message()) : std::string(e.what());
      say("{}", message);
      unread.push_back({file, message});
    } catch (const std::exception& e) {
      say("{}: {}", file, e.what());
      unread.push_back({file, fmt::format("{}: {}", file, e.what())});
    }
  }
  return out;
}

bool write_table(const SpectrumTable& table, const Plan& plan, std::string_view engine, std::FILE* out) {
  return plan.format == OutputFormat::json ? write_json(table, program_version(), engine, out)
                                           : write_csv(table, out);
}

bool write_plot(const SpectrumTable& table, const Plan& plan, std::FILE* out) {
  const PlotModel model = make_plot(table, plan.plot_options);
  if (plan.plot == PlotKind::png) return write_png(model, out);
  const std::string svg = render_svg(model);
  return std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
}

bool write_summary(const SpectrumTable& table, const Plan& plan, std::FILE* out, bool quiet) {
  const SummaryTable summary = summarize(table);
  if (!summary.has_strength && !quiet) {
    say("note: the records are in different units, so the summary has no strength columns (Cy and R "
        "are there)");
  }
  return plan.summary_format == OutputFormat::json ? write_summary_json(summary, table, program_version(), out)
                                                   : write_summary_csv(summary, out);
}

}  // namespace

std::string_view program_version() { return TORVEK_VERSION; }

void add_spectrum_options(CLI::App& cmd, SpectrumOptions& o) {
  cmd.add_option("files", o.files, "Ground-acceleration records (any number; each is computed on its own)")
      ->required()
      ->type_name("FILE");
  add_decimal_list_option(cmd, "--ductility,-m", o.ductility,
                          "Target ductilities, comma-separated, e.g. 1,2,4,8 (1 gives the elastic strength and "
                          "adds the reduction factor R to the table)")
      ->required()
      ->type_name("MU,...");
  add_decimal_list_option(cmd, "--damping,-z", o.damping, "Damping ratios, fractions of critical, comma-separated")
      ->type_name("XI,...")
      ->default_str("0.05");
  add_whole_option(cmd, "--nsub,-n", o.nsub, parameters::check_nsub, "Integration sub-steps per sample interval, 1 or more (see below)")
      ->type_name("N")
      ->default_str(std::to_string(kDefaultNsub));
  cmd.add_option("-j,--jobs", o.jobs, "Worker threads (default: all hardware threads)")
      ->type_name("N")
      ->check(CLI::Range(1, 1 << 16).description(""));
  cmd.add_option("-o,--output", o.output, "Write the table to OUT (default: standard output)")
      ->type_name("OUT");
  cmd.add_option("--format", o.format,
                 "Format of the table written (default: json when OUT ends in .json, csv otherwise); "
                 "the records' format is --input-format")
      ->check(CLI::IsMember({"csv", "json"}).description(""))
      ->type_name("csv|json");
  cmd.add_option("--summary", o.summary,
                 "Also write statistics over the records per damping, ductility and period (count, mean, "
                 "median, geometric mean, log standard deviation, 16th/84th percentiles of strength, Cy "
                 "and R), CSV or JSON by the file's extension")
      ->type_name("FILE.csv|FILE.json");
  cmd.add_option("--plot", o.plot, "Also draw Cy against period, as SVG or PNG by the file's extension")
      ->type_name("FILE.svg|FILE.png");
  cmd.add_option("--plot-y", o.plot_y,
                 "What the plot shows against period: cy (Fy/(m g)), strength (Fy/m, in g), R "
                 "(reduction factor Fe/Fy), dy (yield displacement), psa (omega^2 du = mu Fy/m, in g)")
      ->check(CLI::IsMember({"cy", "strength", "R", "dy", "psa"}).description(""))
      ->type_name("cy|strength|R|dy|psa")
      ->capture_default_str();
  cmd.add_flag("--log-x", o.log_x, "Logarithmic period axis in the plot");
  cmd.add_flag("--log-y", o.log_y, "Logarithmic y axis in the plot (values at or below zero are left out)");
  add_units_option(cmd, o.units);
  cmd.add_option("--input-format", o.input_format, "Format of the records read; auto detects it from the content")
      ->check(CLI::IsMember({"auto", "peer", "cosmos", "csmip", "smc", "knet", "esm", "columns"}).description(""))
      ->type_name("auto|peer|cosmos|csmip|smc|knet|esm|columns")
      ->capture_default_str();
  add_positive_decimal_option(cmd, "--dt", o.dt, "Sample interval (s) of a plain file with one column, accelerations only (default: the one "
                              "a header line states, e.g. Time Step: 0.005)")
      ->type_name("DT");
  add_whole_option(cmd, "--column", o.column, parameters::check_column,
                   "Which acceleration column of a plain column file, counting from 1 = the first after "
                   "the time column")
      ->type_name("N")
      ->default_str("1");
  add_whole_option(cmd, "--max-input-size", o.max_input_mib, parameters::check_max_input_size,
                   "Largest record file read, in MiB; a larger file (or an endless device) is refused")
      ->type_name("MIB")
      ->default_str(std::to_string(o.max_input_mib));
  add_positive_decimal_option(cmd, "--input-wait", o.input_wait,
                              "Seconds a FIFO or device may give no data before its read is given up")
      ->type_name("SECONDS")
      ->default_str(parameters::number_text(o.input_wait));
  cmd.add_option("--engine", o.engine,
                 "Integration engine: fast, or reference (the literal step-by-step integrator, same "
                 "results, slower; for checking)")
      ->check(CLI::IsMember({"fast", "reference"}).description(""))
      ->type_name("fast|reference")
      ->capture_default_str();
  cmd.add_option("--search", o.search,
                 "Strength search: verified (the highest strength whose integrated demand is within the "
                 "tolerance, at any --periods), or routine (TORVEK's own result, bit for bit, each "
                 "strength checked; see below)")
      ->check(CLI::IsMember({"verified", "routine"}).description(""))
      ->type_name("verified|routine")
      ->capture_default_str();
  add_periods_option(cmd, o.periods);
  add_decimal_option(cmd, "--tolerance", o.tolerance, parameters::check_tolerance,
                     "Verified search: the band around each ductility, as a fraction of it")
      ->type_name("FRACTION")
      ->default_str(parameters::number_text(parameters::kRoutineTolerance));
  cmd.add_option("--model", o.model,
                 "Verified search: spring law, epp (the default, the lane kernels), bilinear or clough "
                 "(the scalar hysteretic integrator, slower); Fe is the same for every law")
      ->check(CLI::IsMember({"epp", "bilinear", "clough"}).description(""))
      ->type_name("epp|bilinear|clough")
      ->capture_default_str();
  cmd.add_option("--alpha", o.alpha, "Verified search: post-yield stiffness over elastic stiffness, bilinear and clough")
      ->type_name("ALPHA")
      ->capture_default_str();
  cmd.add_flag("--extras", o.extras,
               "Add residual displacement, hysteretic and input energy, yield excursions and C = mu dy / Sd "
               "at each row's strength (one more integration per row, with the search's --model)");
  cmd.add_flag("-q,--quiet", o.quiet, "No progress line and no notes on stderr (errors still shown)");
}

int run_spectrum(const SpectrumOptions& given) {
  // Directories and quoted patterns become the files they stand for (cli/input_files.hpp).
  SpectrumOptions o = given;
  try {
    ExpandedInputs inputs = expand_inputs(given.files);
    o.files = std::move(inputs.files);
    if (!o.quiet) {
      for (const std::string& note : inputs.notes) say("note: {}", note);
    }
  } catch (const std::invalid_argument& e) {
    say("{}", e.what());
    return kExitUsage;
  }
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }

  // A plot that cannot be drawn, and the output files (opened as temporary files), are checked before
  // the work, so that a missing library or a wrong directory is reported at once, not after minutes
  // of computing.
  if (plan.plot == PlotKind::png) {
    if (const std::string why = png_unavailable(); !why.empty()) {
      say("--plot {}: {}", o.plot, why);
      return kExitOutput;
    }
  }
  std::unique_ptr<AtomicFile> table_file, plot_file, summary_file;
  try {
    if (!plan.to_stdout) table_file = std::make_unique<AtomicFile>(o.output);
    if (plan.plot != PlotKind::none) plot_file = std::make_unique<AtomicFile>(o.plot);
    if (plan.summary) summary_file = std::make_unique<AtomicFile>(o.summary);
  } catch (const OutputError& e) {
    say("{}", e.what());
    return kExitOutput;
  }

  std::vector<UnreadFile> unread;
  const std::vector<records::Record> recs = read_all(o, plan, unread);
  bool any_failed = !unread.empty();
  if (recs.empty()) {
    say("no record could be read; nothing written");
    return kExitNoRecord;
  }

  // Both searches take the records in g, whatever the file's unit, so that the same record read
  // from any format gives the same spectrum (the routine's scan steps are in the record's unit).
  std::vector<std::vector<double>> accel_g;
  accel_g.reserve(recs.size());
  for (const auto& r : recs) accel_g.push_back(accelerations_in_g(r.accel, r.unit));
  std::vector<BatchRecord> batch_records;
  batch_records.reserve(recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) batch_records.push_back(BatchRecord{recs[i].time, accel_g[i]});

  RunSettings settings;
  settings.nsub = o.nsub;
  settings.threads = o.jobs;
  settings.engine = plan.engine;
  SpectrumTable table;
  if (o.search == "verified") {
    Progress progress(!o.quiet, recs.size() * o.damping.size());
    settings.progress = [&progress](std::size_t done, std::size_t) { progress.update(done); };
    VerifiedOptions verified;
    verified.tolerance = o.tolerance;
    verified.engine = plan.engine;
    verified.spring = spectrum_spring(o);
    const std::vector<VerifiedJobResult> results =
        run_verified(batch_records, o.damping, o.ductility, o.periods, verified, settings);
    progress.finish();
    table = make_verified_table(describe_records(recs), o.damping, o.ductility, o.nsub, o.tolerance, results);
    table.spring = verified.spring;
  } else {
    const std::vector<BatchJob> jobs = cross_jobs(recs.size(), o.nsub, o.damping, o.ductility);
    Progress progress(!o.quiet, jobs.size());
    BatchOptions options;
    options.threads = o.jobs;
    options.engine = plan.engine;
    options.checks = true;  // Fe and each strength's demand, in the searches' spare lanes
    options.progress = [&progress](std::size_t done, std::size_t) { progress.update(done); };
    const std::vector<BatchResult> results = compute_batch(batch_records, jobs, options);
    progress.finish();
    const RoutineChecks checks = check_routine(batch_records, o.damping, jobs, results, settings);
    table = make_table(describe_records(recs), o.damping, o.ductility, o.nsub, results, checks);
  }
  table.unread = std::move(unread);
  if (o.extras) add_spectrum_extras(table, batch_records, o.nsub, o.jobs);
  for (const FailedJob& f : table.failed) {
    say("{}: damping {}, ductility {}: {}", table.records[f.record].path, f.damping, f.ductility, f.error);
    any_failed = true;
  }
  if (table.rows.empty()) {
    say("no spectrum could be computed; nothing written");
    return kExitNoRecord;
  }

  const std::string_view engine = o.engine;
  try {
    if (table_file) {
      if (!write_table(table, plan, engine, table_file->stream())) {
        throw OutputError(fmt::format("{}: write failed: {}", o.output, std::strerror(errno)));
      }
    }
    if (plot_file) {
      if (!write_plot(table, plan, plot_file->stream())) {
        throw OutputError(fmt::format("{}: write failed: {}", o.plot, std::strerror(errno)));
      }
    }
    if (summary_file && !write_summary(table, plan, summary_file->stream(), o.quiet)) {
      throw OutputError(fmt::format("{}: write failed: {}", o.summary, std::strerror(errno)));
    }
    // Every file is complete before any is moved into place, and they are moved together.
    commit_together({table_file.get(), plot_file.get(), summary_file.get()});
  } catch (const OutputError& e) {
    say("{}", e.what());
    return kExitOutput;
  }
  if (plan.to_stdout) {
    if (!write_table(table, plan, engine, stdout) || std::fflush(stdout) != 0) {
      say("standard output: write failed: {}", std::strerror(errno));
      return kExitOutput;
    }
  }
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
