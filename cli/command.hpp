// The skeleton every `torvek` command is built on: its exit statuses, its messages on stderr, the
// checks of the names it writes to, the expansion and reading of its records and the writing of its
// table, plot and summary. Each command (spectrum, elastic, response, ductility) keeps only what is
// its own: its options, its computation and its table's columns.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "atomic_file.hpp"
#include "diagnostics.hpp"
#include "plot.hpp"
#include "record_input.hpp"
#include "result_table.hpp"
#include "table_writers.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

// A command of the program: its CLI11 sub-command (its options bound to values it owns) and the run
// it does once the command line has been parsed into them, which returns an exit status.
struct Command {
  CLI::App* app = nullptr;
  std::function<int()> run;
};

// Exit status of the program. Documented in docs/cli.md; scripts test for them.
enum ExitCode : int {
  kExitOk = 0,        // every record computed, every file written
  kExitUsage = 1,     // bad command line: nothing was read or written
  kExitPartial = 2,   // some records (or some of their spectra) failed; the rest were written
  kExitNoRecord = 3,  // no record could be read or computed: no table or plot was written
  kExitOutput = 4,    // the table or the plot could not be written: nothing was left behind
};

std::string_view program_version();

// A mistake on the command line, reported before anything is read or written (exit kExitUsage).
struct UsageError {
  std::string message;
};

// A note or an error on stderr. It never throws: a diagnostic stream that cannot be written must
// not stop the work (see diagnostics.hpp).
template <typename... Args>
void say(fmt::format_string<Args...> format, Args&&... args) {
  diagnose(fmt::format(format, std::forward<Args>(args)...));
}

// Each value of a list option against the front ends' common policy (torvek/parameters.hpp), and no
// value twice. Throws UsageError ("--damping: ...").
void check_value_list(std::string_view option, const std::vector<double>& values,
                      std::string (*check)(double));

// A file name's extension in lower case, with its dot: ".svg".
std::string lower_extension(const std::string& path);
// Whether two names reach the same file (or would, once written).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Where a command's table goes: standard output for "" or "-".
inline bool to_standard_output(const std::string& output) {
  return output.empty() || output == "-";
}
// JSON when --format says so, or, without --format, when the table's file ends in .json.
bool json_table(const std::string& format, const std::string& output);

// What --plot names: an SVG or PNG file, by its extension. Throws UsageError for another extension.
enum class PlotKind { none, svg, png, pdf };
PlotKind plot_kind_of(const std::string& plot);
// Whether a plot of that kind can be drawn here; when not, says why ("--plot FILE: why").
bool plot_can_be_drawn(PlotKind kind, const std::string& plot);
// Draws the plot as its kind says; false when a write failed.
bool write_plot(const PlotModel& model, PlotKind kind, std::FILE* out);

// Never overwrite an input with a result: a typo in -o would destroy the record. Throws UsageError
// for an input given twice or one that -o, --plot or --summary (each "" when not written) names.
void check_outputs_spare_inputs(const std::vector<std::string>& inputs, const std::string& output,
                                const std::string& plot, const std::string& summary);

// The record arguments, directories and quoted patterns made into the files they stand for
// (input_files.hpp), with a note for each file skipped unless quiet. False, having said why, for a
// pattern or a directory that gives no file: a usage error.
bool expand_record_arguments(std::vector<std::string>& files, bool quiet);

// Reads every file with the record input options; a file that cannot be read is reported
// ("FILE:LINE: problem") and left out, listed in `unread`.
std::vector<records::Record> read_records(const std::vector<std::string>& files,
                                          const RecordInputOptions& input, bool quiet,
                                          std::vector<UnreadFile>& unread);

// Appends the records of the suite list `list` (read_suite_records) to `recs`, each row that cannot
// be read listed in `unread`. False, having said why, for a list that cannot be read: a usage error.
bool append_suite_records(const std::string& list, const RecordInputOptions& input, bool quiet,
                          std::vector<records::Record>& recs, std::vector<UnreadFile>& unread);

// The files a command writes, opened as temporary files before the work (so that a wrong directory
// or a missing plotting library is reported at once, not after minutes of computing), written when
// the work is done and moved into place together; and the table on standard output.
class CommandOutputs {
 public:
  using Writer = std::function<bool(std::FILE*)>;
  // Opens each named file ("" for one not written). False, having said why: exit kExitOutput.
  bool open(const std::vector<std::string>& paths);
  // Writes each opened file with the writer of its place in `open`, commits them together, then
  // writes the table to standard output with `to_stdout` when there is one. The exit status:
  // kExitOk or, having said what failed, kExitOutput.
  int write(const std::vector<Writer>& writers, const Writer& to_stdout);

 private:
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<AtomicFile>> files_;
};

// A table file is CSV or JSON, told by its extension (.csv, .txt or .json); any other is a
// UsageError naming `option`. refuse_spreadsheet refuses a spreadsheet's name even with --format.
OutputFormat table_format_of(const std::string& file, std::string_view option);
void refuse_spreadsheet(const std::string& file, std::string_view option);

}  // namespace torvek::cli
