// The table files a command writes: -o given once names the table's file (or "-", standard output)
// as it always has; given more than once, it names several files that get the same table, each in
// the format its extension says (a.csv and a.json from one run, so that both hold the same result
// and the work is done once). --format picks the format of a single table only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace torvek::cli {

// Adds -o,--output to `cmd`, bound to `outputs`: each -o takes one name, and may be repeated.
CLI::Option* add_output_option(CLI::App& cmd, std::vector<std::string>& outputs,
                               const std::string& help);

// The table's files with their formats; no file means standard output.
struct TableFile {
  std::string path;
  bool json = false;
};
struct TableOutputs {
  std::vector<TableFile> files;
  bool stdout_json = false;  // the format of the table on standard output, when there is no file
  bool to_stdout() const { return files.empty(); }
  // The names, in the order given ("-o A -o B"); for the checks of names against each other.
  std::vector<std::string> paths() const;
};

// The format rule of one table file: true for JSON. A command keeps its own (the spectrum refuses
// unknown extensions, the others write CSV to any name not ending in .json); `format` is --format,
// "" when not given. Throws UsageError for a name the rule refuses.
using TableFormatRule = bool (*)(const std::string& format, const std::string& path);

// Reads the -o names with the command's rule. Throws UsageError when several -o name standard
// output ("-") among files, name one file twice, or come with --format (each file's extension
// says its format).
TableOutputs plan_table_outputs(const std::vector<std::string>& outputs, const std::string& format,
                                TableFormatRule rule);

// Throws UsageError ("--plot and -o name the same file, NAME") when `other` (given with `option`)
// is one of the table's files.
void check_other_output(const TableOutputs& tables, std::string_view option,
                        const std::string& other);

// Writes the table as JSON (true) or CSV to a stream; false when a write failed.
using TableWriter = std::function<bool(bool json, std::FILE* out)>;
// For CommandOutputs: the table's files followed by the command's other outputs ("" for one not
// written), their writers in the same order, and the writer of standard output (none when the
// table goes to files).
std::vector<std::string> output_paths(const TableOutputs& tables, std::vector<std::string> others);
std::vector<CommandOutputs::Writer> output_writers(const TableOutputs& tables,
                                                   const TableWriter& table,
                                                   std::vector<CommandOutputs::Writer> others);
CommandOutputs::Writer stdout_writer(const TableOutputs& tables, const TableWriter& table);

// check_outputs_spare_inputs (command.hpp) for every table file.
void check_tables_spare_inputs(const std::vector<std::string>& inputs, const TableOutputs& tables,
                               const std::string& plot, const std::string& summary);

}  // namespace torvek::cli
