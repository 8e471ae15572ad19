// `torvek COMMAND --help-json`: a machine-readable description of a command's options, made from
// the CLI11 definitions the parser itself uses, so that a tool (the web page's form) learns the
// options, their defaults and their choices without reading the --help text.
//
//   {"command": "spectrum", "description": "...", "options": [
//     {"name": "ductility", "names": ["-m", "--ductility"], "kind": "list", "type": "MU,...",
//      "default": "", "required": true, "choices": null, "help": "Target ductilities, ..."}, ...]}
//
// kind: "positional" (the record files), "flag" (no value), "value" (one value) or "list" (values,
// comma-separated or repeated). type: the value's name as --help shows it. default: the default as
// --help shows it ("" where the program decides). choices: the names an option takes, where it
// takes only names from a list (its type spells them, a|b|c, and its check accepts each), else
// null. reads: what input file the value names, for a tool that must supply the file with the
// value (the web page writes it beside the records): "file" (the value is a file's name),
// "file-or-text" (a file's name, or a text that names no file, as --target asce7:...),
// "at-file" (a text, or @FILE for a file holding it, as --periods @periods.txt) or "record-list"
// (a file listing records by name, as --suite: the records it names are files too); null when the
// option reads no file.
#pragma once

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace torvek::cli {

// What input file an option's value names (--help-json's "reads").
enum class InputFile { file, file_or_text, at_file, record_list };

// A check that accepts every value and marks the option, for --help-json, as one whose value
// names an input file of that kind: `->check(reads_input(InputFile::file))`. The rule that an
// option reads a file is kept with the option's own definition, never in a list elsewhere.
CLI::Validator reads_input(InputFile kind);

// The description of the command, as JSON text ending in a newline.
std::string describe_options(const CLI::App& command);

// Whether the arguments after the command's name ask for its description (one of them is
// --help-json): like --help, it ends the run at once, whatever else is given or missing.
bool asks_for_help_json(int argc, char** argv);

}  // namespace torvek::cli
