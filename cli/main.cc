// torvek: constant-ductility strength spectra from the command line. Each command adds itself to
// the program; main parses the command line and runs the one command it names.
#include "collapse_command.hpp"
#include "compute_command.hpp"
#include "ductility_command.hpp"
#include "elastic_command.hpp"
#include "measures_command.hpp"
#include "process_command.hpp"
#include "plot_command.hpp"
#include "program.hpp"
#include "scale_command.hpp"
#include "response_command.hpp"

int main(int argc, char** argv) {
  using namespace torvek::cli;
  Program program;
  const Command commands[] = {
      add_spectrum_command(program.app()), add_elastic_command(program.app()),
      add_response_command(program.app()), add_ductility_command(program.app()),
      add_measures_command(program.app()), add_process_command(program.app()),
      add_scale_command(program.app()), add_plot_command(program.app()),
      add_collapse_command(program.app())};
  if (const auto done = program.parse(argc, argv)) return *done;
  for (const Command& command : commands) {
    if (command.app->parsed()) return Program::run(command);
  }
  return kExitUsage;  // not reached: the program requires one command
}
