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
#include "compute_command.hpp"
#include "diagnostics.hpp"
#include "elastic_plot.hpp"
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

namespace fs = std::filesystem;

struct UsageError {
  std::string message;
};

// Notes and errors on stderr never stop the work (diagnostics.hpp).
template <typename... Args>
void say(fmt::format_string<Args...> format, Args&&... args) {
  diagnose(fmt::format(format, std::forward<Args>(args)...));
}

std::string extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

struct Plan {
  bool json = false;
  bool to_stdout = true;
  bool png = false;
};

Plan make_plan(const ElasticOptions& o) {
  Plan plan;
  if (o.damping.empty()) throw UsageError{"--damping needs at least one value"};
  std::set<double> seen;
  for (double xi : o.damping) {
    if (const std::string problem = parameters::check_damping(xi); !problem.empty()) {
      throw UsageError{fmt::format("--damping: {}", problem)};
    }
    if (!seen.insert(xi).second) throw UsageError{fmt::format("--damping: {} is given twice", xi)};
  }
  plan.to_stdout = o.output.empty() || o.output == "-";
  plan.json = o.format == "json" || (o.format.empty() && !plan.to_stdout && extension(o.output) == ".json");
  if (!o.plot.empty()) {
    const std::string ext = extension(o.plot);
    if (ext != ".svg" && ext != ".png") {
      throw UsageError{fmt::format("--plot {}: the plot is written as SVG or PNG, so the name must end in .svg or .png",
                                   o.plot)};
    }
    plan.png = ext == ".png";
    if (!plan.to_stdout && same_file(o.plot, o.output)) {
      throw UsageError{fmt::format("--plot and -o name the same file, {}", o.plot)};
    }
  }
  // Never overwrite an input with a result: a typo in -o would destroy the record.
  std::set<std::string> files;
  for (const std::string& file : o.files) {
    std::error_code ec;
    const std::string key = fs::weakly_canonical(file, ec).string();
    if (!files.insert(ec ? file : key).second) throw UsageError{fmt::format("{} is given twice", file)};
    if (!plan.to_stdout && same_file(file, o.output)) {
      throw UsageError{fmt::format("-o {} would overwrite an input record", o.output)};
    }
    if (!o.plot.empty() && same_file(file, o.plot)) {
      throw UsageError{fmt::format("--plot {} would overwrite an input record", o.plot)};
    }
  }
  return plan;
}

// Reads every file; one that cannot be read is reported ("FILE:LINE: problem") and left out.
std::vector<records::Record> read_all(const ElasticOptions& o, std::vector<UnreadFile>& unread) {
  std::vector<records::Record> out;
  for (const std::string& file : o.files) {
    try {
      out.push_back(read_input_record(file, o.input, o.quiet));
    } catch (const std::exception& e) {
      const std::string message = read_error_message(file, e);
      say("{}", message);
      unread.push_back({file, message});
    }
  }
  return out;
}


struct Job {
  std::size_t record = 0;
  std::size_t damping = 0;
};

// Every record x damping spectrum, on o.jobs workers; a job that throws is reported in `errors`.
std::vector<ElasticSpectrum> compute_all(const std::vector<records::Record>& recs, const ElasticOptions& o,
                                         std::vector<std::string>& errors, Progress& progress) {
  std::vector<Job> jobs;
  for (std::size_t r = 0; r < recs.size(); ++r) {
    for (std::size_t d = 0; d < o.damping.size(); ++d) jobs.push_back({r, d});
  }
  std::vector<ElasticSpectrum> results(jobs.size());
  errors.assign(jobs.size(), {});
  std::atomic<std::size_t> done{0};
  std::mutex progress_mutex;
  parallel_for(jobs.size(), o.jobs, [&](std::size_t j) {
    try {
      results[j] = compute_elastic_spectrum(recs[jobs[j].record].time, recs[jobs[j].record].accel,
                                            o.damping[jobs[j].damping], o.periods,
                                            torvek::ElasticOptions{o.points_per_interval});
    } catch (const std::exception& e) {
      errors[j] = e.what();
    }
    const std::size_t finished = done.fetch_add(1) + 1;
    std::lock_guard lock(progress_mutex);
    progress.update(finished);
  });
  return results;
}

}  // namespace

const char* const kElasticFooter = R"(
Table columns (CSV header, or the keys of JSON "rows"): record, damping, period (s), sd (peak relative
displacement), psv (omega * sd), psa (omega^2 * sd), sa (peak absolute acceleration), sv (peak
relative velocity), unit (of psa and sa: the record's), disp_unit (of sd: m for records in g or
m/s2, cm for cm/s2, in for in/s2), vel_unit (of psv and sv).

The oscillator is stepped from sample to sample by the exact solution for a ground acceleration
that varies linearly between samples: no --nsub, no integration error, uneven sample intervals
followed as they are. Peaks are taken at the samples; --points-per-interval N also looks at N-1
instants inside every interval (the same exact solution), for periods only a few samples long.
)";

void add_elastic_options(CLI::App& cmd, ElasticOptions& o) {
  cmd.add_option("files", o.files, "Ground-acceleration records (any number; each is computed on its own)")
      ->required()
      ->type_name("FILE");
  add_record_input_options(cmd, o.input);
  add_decimal_list_option(cmd, "--damping,-z", o.damping, "Damping ratios, fractions of critical, comma-separated")
      ->type_name("XI,...")
      ->default_str("0.05");
  add_periods_option(cmd, o.periods);
  cmd.add_option("--points-per-interval", o.points_per_interval,
                 "Instants per sample interval at which peaks are looked for (1: at the samples)")
      ->check(CLI::Range(1, 1000).description(""))
      ->type_name("N")
      ->capture_default_str();
  cmd.add_option("-j,--jobs", o.jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N")
      ->check(CLI::Range(1, 1 << 16).description(""));
  cmd.add_option("-o,--output", o.output, "Write the table to OUT (default: standard output)")->type_name("OUT");
  cmd.add_option("--format", o.format,
                 "Format of the table written (default: json when OUT ends in .json, csv otherwise)")
      ->check(CLI::IsMember({"csv", "json"}).description(""))
      ->type_name("csv|json");
  cmd.add_option("--plot", o.plot, "Also draw PSA (g) against period, as SVG or PNG by the file's extension")
      ->type_name("FILE.svg|FILE.png");
  cmd.add_flag("--log-x", o.log_x, "Plot the period on a logarithmic axis");
  cmd.add_flag("--log-y", o.log_y, "Plot PSA on a logarithmic axis");
  cmd.add_flag("-q,--quiet", o.quiet, "No progress line and no notes on stderr (errors still shown)");
}

int run_elastic(const ElasticOptions& o) {
  Plan plan;
  try {
    plan = make_plan(o);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }

  // A plot that cannot be drawn, and the output files (opened as temporary files), are checked before
  // the work, so that a missing library or a wrong directory is reported at once.
  if (plan.png) {
    if (const std::string why = png_unavailable(); !why.empty()) {
      say("--plot {}: {}", o.plot, why);
      return kExitOutput;
    }
  }
  std::unique_ptr<AtomicFile> table_file, plot_file;
  try {
    if (!plan.to_stdout) table_file = std::make_unique<AtomicFile>(o.output);
    if (!o.plot.empty()) plot_file = std::make_unique<AtomicFile>(o.plot);
  } catch (const OutputError& e) {
    say("{}", e.what());
    return kExitOutput;
  }

  ElasticTable table;
  const std::vector<records::Record> recs = read_all(o, table.unread);
  bool any_failed = !table.unread.empty();
  if (recs.empty()) {
    say("no record could be read; nothing written");
    return kExitNoRecord;
  }
  table.records = describe_records(recs);
  table.damping = o.damping;
  table.periods = o.periods;
  table.routine_grid = is_routine_grid(o.periods);
  table.points_per_interval = o.points_per_interval;

  Progress progress(!o.quiet, recs.size() * o.damping.size());
  std::vector<std::string> errors;
  const std::vector<ElasticSpectrum> results = compute_all(recs, o, errors, progress);
  progress.finish();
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

  const auto write_table = [&](std::FILE* out) {
    return plan.json ? write_elastic_json(table, program_version(), out) : write_elastic_csv(table, out);
  };
  try {
    if (table_file && !write_table(table_file->stream())) {
      throw OutputError(fmt::format("{}: write failed: {}", o.output, std::strerror(errno)));
    }
    if (plot_file) {
      const PlotModel model = make_elastic_plot(table, o.log_x, o.log_y);
      bool ok = false;
      if (plan.png) {
        ok = write_png(model, plot_file->stream());
      } else {
        const std::string svg = render_svg(model);
        ok = std::fwrite(svg.data(), 1, svg.size(), plot_file->stream()) == svg.size();
      }
      if (!ok) throw OutputError(fmt::format("{}: write failed: {}", o.plot, std::strerror(errno)));
    }
    // Both files are complete before either is moved into place.
    if (table_file) table_file->commit();
    if (plot_file) plot_file->commit();
  } catch (const OutputError& e) {
    say("{}", e.what());
    return kExitOutput;
  }
  if (plan.to_stdout && (!write_table(stdout) || std::fflush(stdout) != 0)) {
    say("standard output: write failed: {}", std::strerror(errno));
    return kExitOutput;
  }
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
