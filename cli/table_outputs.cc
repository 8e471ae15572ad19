/*
 * Turns the names given with -o into a plan of table files and their formats, and derives the rest
 * from that plan. plan_table_outputs() runs first; the checks then compare its files with the
 * other outputs and the inputs, and output_paths() and output_writers() list them for
 * CommandOutputs. An empty file list stands for standard output throughout.
 */
#include "table_outputs.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "command.hpp"

namespace torvek::cli {

CLI::Option* add_output_option(CLI::App& cmd, std::vector<std::string>& outputs,
                               const std::string& help) {
  // One name per -o: a repeated -o adds a name, and the record names after it stay records.
  return cmd.add_option("-o,--output", outputs, help)
      ->type_name("OUT")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

std::vector<std::string> TableOutputs::paths() const {
  std::vector<std::string> out;
  for (const TableFile& f : files) out.push_back(f.path);
  return out;
}

TableOutputs plan_table_outputs(const std::vector<std::string>& outputs, const std::string& format,
                                TableFormatRule rule) {
  TableOutputs plan;
  if (outputs.size() <= 1) {
    // No -o is treated as an empty name, so to_standard_output() decides both cases.
    const std::string only = outputs.empty() ? std::string() : outputs.front();
    if (to_standard_output(only)) {
      // The rule is not asked here: with no file name to read an extension from, anything but json
      // means CSV.
      plan.stdout_json = format == "json";
    } else {
      plan.files.push_back({only, rule(format, only)});
    }
    return plan;
  }
  if (!format.empty()) {
    throw UsageError{
        "--format applies to a single -o; with several, each file's extension says its format"};
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (to_standard_output(outputs[i])) {
      throw UsageError{"-o: standard output takes one table; name files to write several"};
    }
    // Only earlier names are compared, so the error quotes the later spelling: t.csv followed by
    // ./t.csv reports ./t.csv.
    for (std::size_t j = 0; j < i; ++j) {
      if (same_file(outputs[i], outputs[j])) {
        throw UsageError{fmt::format("-o {} is given twice", outputs[i])};
      }
    }
    plan.files.push_back({outputs[i], rule("", outputs[i])});
  }
  return plan;
}

void check_other_output(const TableOutputs& tables, std::string_view option,
                        const std::string& other) {
  if (other.empty()) return;
  for (const TableFile& f : tables.files) {
    if (same_file(other, f.path)) {
      throw UsageError{fmt::format("{} and -o name the same file, {}", option, other)};
    }
  }
}

std::vector<std::string> output_paths(const TableOutputs& tables, std::vector<std::string> others) {
  std::vector<std::string> out = tables.paths();
  // Empty names are kept: output_writers() appends its others in the same way, and path and writer
  // match by position.
  out.insert(out.end(), others.begin(), others.end());
  return out;
}

std::vector<CommandOutputs::Writer> output_writers(const TableOutputs& tables,
                                                   const TableWriter& table,
                                                   std::vector<CommandOutputs::Writer> others) {
  std::vector<CommandOutputs::Writer> out;
  for (const TableFile& f : tables.files) {
    // Captures copies, since the writer can run after this call and f is only a reference into
    // tables.
    out.push_back([table, json = f.json](std::FILE* stream) { return table(json, stream); });
  }
  out.insert(out.end(), others.begin(), others.end());
  return out;
}

CommandOutputs::Writer stdout_writer(const TableOutputs& tables, const TableWriter& table) {
  if (!tables.to_stdout()) return {};
  return [table, json = tables.stdout_json](std::FILE* stream) { return table(json, stream); };
}

void check_tables_spare_inputs(const std::vector<std::string>& inputs, const TableOutputs& tables,
                               const std::string& plot, const std::string& summary) {
  // With no table file the loop below does nothing, so plot and summary are checked once here with
  // an empty table name.
  if (tables.files.empty()) check_outputs_spare_inputs(inputs, "", plot, summary);
  for (const TableFile& f : tables.files) check_outputs_spare_inputs(inputs, f.path, plot, summary);
}

}  // namespace torvek::cli
