// The `torvek` program: its top-level help and version, the parsing of the command line into one
// of its commands, and the exit status of a command line that cannot be parsed.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "command.hpp"

namespace torvek::cli {

class Program {
 public:
  Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Where each command adds itself.
  CLI::App& app() { return app_; }

  // Parses the command line. An exit status when the run ends here (help, version, COMMAND
  // --help-json: 0; a usage error, said on stderr: kExitUsage), nothing when a command is to run.
  std::optional<int> parse(int argc, char** argv);

  // Runs the command; an exception escaping it is reported and ends the run with kExitOutput (every
  // temporary output file is removed by then).
  static int run(const Command& command);

 private:
  CLI::App app_;
  CLI::App* failed_command_ = nullptr;  // the command whose options were being read
};

}  // namespace torvek::cli
