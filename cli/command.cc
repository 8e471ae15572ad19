/*
 * Checks the names and values a command line gives, reads its records and writes its results.
 * Mistakes in names and values are thrown as UsageError, while the functions that handle records
 * and outputs say what went wrong on stderr and return false or an exit status. CommandOutputs
 * carries state from open to write: its paths and files share one index with the writers, so the
 * writers must come in the order in which the paths were opened.
 */
#include "command.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "input_files.hpp"

namespace torvek::cli {

namespace fs = std::filesystem;

std::string_view program_version() { return TORVEK_VERSION; }

void check_value_list(std::string_view option, const std::vector<double>& values,
                      std::string (*check)(double)) {
  if (values.empty()) throw UsageError{fmt::format("{} needs at least one value", option)};
  std::set<double> seen;
  for (double v : values) {
    if (const std::string problem = check(v); !problem.empty())
      throw UsageError{fmt::format("{}: {}", option, problem)};
    // Duplicates are found by exact comparison of the parsed numbers, so 2 and 2.0 clash while 2
    // and 2.001 are two values.
    if (!seen.insert(v).second) throw UsageError{fmt::format("{}: {} is given twice", option, v)};
  }
}

std::string lower_extension(const std::string& path) {
  // Only the last suffix counts: run.tar.GZ gives .gz, while a name with no dot, or one such as
  // .csv whose only dot comes first, gives an empty string.
  std::string ext = fs::path(path).extension().string();
  // std::tolower is undefined for negative values other than EOF, and a byte above 127 may be
  // negative in a plain char, hence the cast to unsigned char first.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Two existing files are compared by what they are on disk, so a link and its target count as
  // one. The overloads taking ec report a file system error there instead of throwing it.
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  // Absolute first: a name with no existing part ("t.csv") stays relative otherwise, and would not
  // match "./t.csv".
  return fs::weakly_canonical(fs::absolute(a, ec), ec) ==
         fs::weakly_canonical(fs::absolute(b, ec), ec);
}

bool json_table(const std::string& format, const std::string& output) {
  // --format wins over the name: --format csv with -o out.json gives false. Standard output has no
  // name to judge by, so without --format it gets CSV.
  if (!format.empty()) return format == "json";
  return !to_standard_output(output) && lower_extension(output) == ".json";
}

PlotKind plot_kind_of(const std::string& plot) {
  if (plot.empty()) return PlotKind::none;
  const std::string ext = lower_extension(plot);
  if (ext == ".svg") return PlotKind::svg;
  if (ext == ".png") return PlotKind::png;
  if (ext == ".pdf") return PlotKind::pdf;
  throw UsageError{fmt::format(
      "--plot {}: the plot is written as SVG, PNG or PDF, so the name must end in .svg, .png or "
      ".pdf",
      plot)};
}

bool plot_can_be_drawn(PlotKind kind, const std::string& plot) {
  if (kind != PlotKind::png && kind != PlotKind::pdf) return true;
  if (const std::string why = png_unavailable(); !why.empty()) {
    say("--plot {}: {}", plot, why);
    return false;
  }
  return true;
}

bool write_plot(const PlotModel& model, PlotKind kind, std::FILE* out) {
  if (kind == PlotKind::png) return write_png(model, out);
  if (kind == PlotKind::pdf) return write_pdf(model, out);
  // The SVG is built whole in memory, so one comparison of the byte count finds a short write. Any
  // kind but PNG and PDF ends here, PlotKind::none included, so the caller must leave that one
  // out.
  const std::string svg = render_svg(model);
  return std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
}

void check_outputs_spare_inputs(const std::vector<std::string>& inputs, const std::string& output,
                                const std::string& plot, const std::string& summary) {
  std::map<std::string, std::string> seen;  // file identity -> the argument that named it first
  for (const std::string& file : inputs) {
    // emplace leaves an entry already there untouched, so it->second is the earlier argument, and
    // the message can tell a repeated name from a second name for the same file.
    if (const auto [it, added] = seen.emplace(file_identity(file), file); !added) {
      throw UsageError{
          it->second == file
              ? fmt::format("{} is given twice", file)
              : fmt::format("{} is given twice: it is the same file as {}", file, it->second)};
    }
    if (!output.empty() && same_file(file, output)) {
      throw UsageError{fmt::format("-o {} would overwrite an input record", output)};
    }
    if (!plot.empty() && same_file(file, plot)) {
      throw UsageError{fmt::format("--plot {} would overwrite an input record", plot)};
    }
    if (!summary.empty() && same_file(file, summary)) {
      throw UsageError{fmt::format("--summary {} would overwrite an input record", summary)};
    }
  }
}

bool expand_record_arguments(std::vector<std::string>& files, bool quiet) {
  try {
    // The caller's list is replaced only after the whole expansion has succeeded; when it throws,
    // the list is as it was.
    ExpandedInputs inputs = expand_inputs(files);
    files = std::move(inputs.files);
    if (!quiet) {
      for (const std::string& note : inputs.notes) say("note: {}", note);
    }
  } catch (const std::invalid_argument& e) {
    say("{}", e.what());
    return false;
  }
  return true;
}

std::vector<records::Record> read_records(const std::vector<std::string>& files,
                                          const RecordInputOptions& input, bool quiet,
                                          std::vector<UnreadFile>& unread) {
  std::vector<records::Record> out;
  for (const std::string& file : files) {
    // The try is inside the loop so that one bad file does not stop the rest. The records keep the
    // order of the files but can be fewer, so an index into one is not an index into the other.
    try {
      out.push_back(read_input_record(file, input, quiet));
    } catch (const std::exception& e) {
      const std::string message = read_error_message(file, e);
      say("{}", message);
      unread.push_back({file, message});
    }
  }
  return out;
}

bool append_suite_records(const std::string& list, const RecordInputOptions& input, bool quiet,
                          std::vector<records::Record>& recs, std::vector<UnreadFile>& unread) {
  std::vector<std::string> paths, messages;
  try {
    // The whole list is read before the loop's first step, so a ReadError leaves `recs` as it was.
    // Bad rows come back in the two parallel vectors instead.
    for (records::Record& r : read_suite_records(list, input, quiet, paths, messages))
      recs.push_back(std::move(r));
  } catch (const records::ReadError& e) {
    say("{}", read_error_message(list, e));
    return false;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) unread.push_back({paths[i], messages[i]});
  return true;
}

bool CommandOutputs::open(const std::vector<std::string>& paths) {
  paths_ = paths;
  files_.clear();
  try {
    for (const std::string& path : paths)
      files_.push_back(path.empty() ? nullptr : std::make_unique<AtomicFile>(path));
  } catch (const OutputError& e) {
    say("{}", e.what());
    return false;
  }
  return true;
}

int CommandOutputs::write(const std::vector<Writer>& writers, const Writer& to_stdout) {
  try {
    std::vector<AtomicFile*> opened;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (!files_[i]) continue;
      // Throwing here skips commit_together, so one failed write keeps every output from being
      // moved into place.
      if (!writers[i](files_[i]->stream())) {
        throw OutputError(fmt::format("{}: write failed: {}", paths_[i], std::strerror(errno)));
      }
      opened.push_back(files_[i].get());
    }
    // Every file is complete before any is moved into place, and they are moved together.
    commit_together(opened);
  } catch (const OutputError& e) {
    say("{}", e.what());
    return kExitOutput;
  }
  // The flush belongs to the test: a full disk or a closed pipe may show only when the buffered
  // bytes go out.
  if (to_stdout && (!to_stdout(stdout) || std::fflush(stdout) != 0)) {
    say("standard output: write failed: {}", std::strerror(errno));
    return kExitOutput;
  }
  return kExitOk;
}

// A table file is CSV or JSON, told by its extension: a name ending in anything else (x.xlsx, say)
// would get a CSV under a name that promises something else, so it is refused.
OutputFormat table_format_of(const std::string& file, std::string_view option) {
  const std::string ext = lower_extension(file);
  if (ext == ".json") return OutputFormat::json;
  if (ext == ".csv" || ext == ".txt") return OutputFormat::csv;
  throw UsageError{
      fmt::format("{} {}: unknown extension '{}'; tables are written as CSV (.csv, .txt) or "
                  "JSON (.json){}",
                  option, file, ext, option == "-o" ? ", or give --format csv|json" : "")};
}

// Even with --format, a spreadsheet's name is not given to a text file.
void refuse_spreadsheet(const std::string& file, std::string_view option) {
  const std::string ext = lower_extension(file);
  if (ext == ".xlsx" || ext == ".xls" || ext == ".xlsm" || ext == ".ods") {
    throw UsageError{fmt::format(
        "{} {}: torvek does not write spreadsheets as tables; write .csv (which "
        "every spreadsheet opens) or .json{}",
        option, file,
        option == "-o" ? ", or give torvek spectrum --xlsx FILE.xlsx for a workbook" : "")};
  }
}

}  // namespace torvek::cli
