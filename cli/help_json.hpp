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
// null.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace torvek::cli {

// The description of the command, as JSON text ending in a newline.
std::string describe_options(const CLI::App& command);

// Whether the arguments after the command's name ask for its description (one of them is
// --help-json): like --help, it ends the run at once, whatever else is given or missing.
bool asks_for_help_json(int argc, char** argv);

}  // namespace torvek::cli
