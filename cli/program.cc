#include "program.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "diagnostics.hpp"
#include "help_json.hpp"

namespace torvek::cli {
namespace {

constexpr const char* kExamples = R"(Examples:
  Elastic and inelastic spectra at 5 % damping, table and plot:
    torvek spectrum elcentro.txt --ductility 1,2,4,8 --damping 0.05 -o elcentro.csv --plot elcentro.svg
  Several records and damping ratios, JSON, on 4 threads:
    torvek spectrum *.AT2 --ductility 1,2,4 --damping 0.02,0.05 -j 4 -o spectra.json
  A one-column file in cm/s2 sampled at 0.01 s:
    torvek spectrum accel.txt --input-format columns --dt 0.01 --units cm/s2 --ductility 2
  Elastic response spectra (Sd, PSV, PSA, Sa, Sv) at 100 log-spaced periods, 0.01 to 10 s:
    torvek elastic elcentro.txt --damping 0.02,0.05 --periods log:0.01:10:100 -o elastic.csv

Run 'torvek spectrum --help' or 'torvek elastic --help' for every option.)";

}  // namespace

Program::Program()
    : app_{
          "torvek: constant-ductility strength spectra of an elastic-perfectly-plastic oscillator "
          "from ground-acceleration records.",
          "torvek"} {
  app_.set_version_flag("--version", fmt::format("torvek {}", program_version()));
  app_.require_subcommand(1);
  app_.footer(kExamples);
  // The command whose options were being read names the help to look at.
  app_.failure_message([this](const CLI::App*, const CLI::Error& e) {
    const std::string help =
        failed_command_ != nullptr ? "torvek " + failed_command_->get_name() : "torvek";
    return fmt::format("torvek: {}\nRun '{} --help' for the options.\n", e.what(), help);
  });
}

std::optional<int> Program::parse(int argc, char** argv) {
  // `torvek COMMAND --help-json`: the command's options for a tool, from the definitions below.
  if (argc >= 3 && asks_for_help_json(argc, argv)) {
    for (const CLI::App* command : app_.get_subcommands([](const CLI::App*) { return true; })) {
      if (command->get_name() != argv[1]) continue;
      const std::string text = describe_options(*command);
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
          std::fflush(stdout) != 0) {
        diagnose(fmt::format("standard output: write failed: {}", std::strerror(errno)));
        return kExitOutput;
      }
      return kExitOk;
    }
  }
  try {
    app_.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    for (CLI::App* command : app_.get_subcommands()) failed_command_ = command;
    // Help and version exit 0; every other parse error is a usage error, exit 1, whatever CLI11's
    // own code for it is.
    const int code = app_.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  return std::nullopt;
}

int Program::run(const Command& command) {
  try {
    return command.run();
  } catch (const std::exception& e) {
    // Unwinding has removed any temporary output file by now.
    diagnose(e.what());
    return kExitOutput;
  }
}

}  // namespace torvek::cli
