// The --periods option, shared by the commands that compute at a grid of periods.
#pragma once

#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace torvek::cli {

// What --periods accepts, for a command's help footer.
extern const char* const kPeriodsHelp;

// Adds `--periods GRID` to the command. `periods` starts as (and stays, when the option is not
// given) the routine's 400 periods; a grid that cannot be built is a usage error reported by the
// parser, with the message of the grid builder (for a file, FILE:LINE: problem).
CLI::Option* add_periods_option(CLI::App& command, std::vector<double>& periods);

}  // namespace torvek::cli
