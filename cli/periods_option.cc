/*
 * Defines the shared --periods option and its help text, turning the option's text into a period
 * grid while the command line is parsed.
 */
#include "periods_option.hpp"

#include <string>

#include <CLI/CLI.hpp>

#include "help_json.hpp"
#include "torvek/periods.hpp"

namespace torvek::cli {

// The header's extern declaration, included above, gives this constant external linkage; a const
// at namespace scope would otherwise be private to its source file.
const char* const kPeriodsHelp = R"(
--periods, the oscillator periods (s), strictly increasing, any above 0 (beyond 4 s too):
  routine               the 400 periods 0.01, 0.02, ... 4.00 (the default)
  FIRST:LAST:STEP       a range, e.g. 0.05:5:0.05 (LAST included when the steps reach it)
  log:FIRST:LAST:COUNT  COUNT periods evenly spaced in log(T), e.g. log:0.01:10:100
  T1,T2,...             a list, e.g. 0.1,0.2,0.5,1
  @FILE                 a file with one period per line (# starts a comment)
  Periods are printed as their shortest decimal (0.01, not 0.009999999776482582). The routine's
  periods are single-precision numbers: each is the float nearest its printed decimal.)";

CLI::Option* add_periods_option(CLI::App& command, std::vector<double>& periods) {
  periods = routine_periods();
  return command
      .add_option_function<std::string>(
          "--periods",
          [&periods](const std::string& text) {
            try {
              // The lambda holds a reference, so the caller's vector must outlive parsing. A throw
              // from parse_period_grid comes before the assignment, leaving the earlier grid in
              // place.
              periods = parse_period_grid(text);
            } catch (const PeriodGridError& e) {
              // Rethrown as CLI11's own error type so that it is reported like other usage errors;
              // exceptions of other types pass through unchanged.
              throw CLI::ValidationError("--periods", e.what());
            }
          },
          "Oscillator periods: routine (default), FIRST:LAST:STEP, log:FIRST:LAST:COUNT, a list "
          "T1,T2,... or @FILE (see below)")
      ->type_name("GRID")
      ->check(reads_input(InputFile::at_file));
}

}  // namespace torvek::cli
