// torvek: constant-ductility strength spectra from the command line.
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "compute_command.hpp"
#include "elastic_command.hpp"
#include "periods_option.hpp"
#include "diagnostics.hpp"
#include "periods_option.hpp"
#include "ductility_command.hpp"
#include "response_command.hpp"

namespace {

// Footer of the top-level help; each subcommand below sets its own instead. It is a raw string, so
// the line breaks and indents typed here are part of the text.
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

constexpr const char* kSpectrumFooter = R"(
--nsub, sub-steps per sample interval:
  N >= 2  every sample interval is split into N equal steps, the acceleration interpolated linearly
  1       the record is integrated as sampled
  0, N < 0 refused: the C routine's own conventions for them (0: an empty record, so that
          every period is abandoned; N < 0: the same as 10) are for host programs only.
  The default, 10, keeps the step at a fifth of the shortest period (0.01 s) for a record sampled at
  0.02 s; integrated as sampled, such a record would step twice the period and the short-period end
  of the spectrum would be meaningless. The cost grows in proportion to N.

--search: verified (default) reports for each period the highest strength whose ductility demand,
integrated at that strength, is within --tolerance of the target, found by a scan of Fy/Fe from 1
down and a refinement of the highest crossing; it takes any --periods. routine is TORVEK's result
bit for bit on its 400 periods, each strength integrated again: outside the 1 % band it is
off_target, never found. Both receive the records in g, whatever the file's unit.

Table columns (CSV header, or the keys of JSON "rows"): record, damping, ductility, period (s, the
shortest decimal), strength (Fy per unit mass, in g), unit (g), cy (Fy/g), dy (Fy/omega^2, omega =
2 pi/period, in m), du (ductility * dy), disp_unit (m), R (Fe/Fy, Fe the elastic strength), achieved
(the demand integrated at the strength), status (found | off_target | abandoned | not_reachable |
unresolved | above_fe | invalid_record), solutions (verified), integrations (routine); with --extras
also residual_displacement (m), hysteretic_energy and input_energy ((m/s)^2 per unit mass),
yield_excursions and C (mu dy / Sd), from one integration at the row's strength (epp spring).
A period without a strength keeps its row, with empty numbers (null in JSON).

Records are refused (with the reason, like an unreadable file) when a sample is not a finite
number, the time does not increase, there are fewer than two samples, a sample interval is outside
1e-06 s .. 1 s, or every acceleration is zero. Files larger than --max-input-size are refused.

Exit status: 0 all done; 1 bad command line; 2 some records failed, the others were written;
3 no record could be computed, nothing written; 4 a file could not be written, nothing left behind.
A standard error that cannot be written loses the messages but changes neither the work nor the
exit status.

Examples:
  torvek spectrum elcentro.txt --ductility 1,2,4,8 -o elcentro.csv --plot elcentro.png
  torvek spectrum a.AT2 b.AT2 --ductility 2,4 --damping 0.02,0.05 --format json -o ab.json -j 4
  torvek spectrum elcentro.txt --ductility 4 --periods log:0.05:10:60 -o long_periods.csv
  torvek spectrum elcentro.txt --ductility 1,2,4,8 --search routine -o routine.csv)";

}  // namespace

// Control runs in three stages: the commands and their option structs are set up, the command line
// is parsed into those structs, and the one command named runs and supplies the exit status. Two
// try blocks keep usage errors apart from errors raised while working, because they end with
// different statuses.
int main(int argc, char** argv) {
  using namespace torvek::cli;
  CLI::App app{"torvek: constant-ductility strength spectra of an elastic-perfectly-plastic oscillator "
               "from ground-acceleration records.",
               "torvek"};
  app.set_version_flag("--version", fmt::format("torvek {}", program_version()));
  // Exactly one command has to be named, so a bare "torvek" is a parse error. The dispatch at the
  // end of main relies on this: it treats spectrum as what remains once the other three are ruled
  // out.
  app.require_subcommand(1);
  // CLI11 subcommands inherit the footer set before they are added, so a command without a footer
  // of its own would print these examples.
  app.footer(kExamples);
  // The command whose options were being read names the help to look at.
  CLI::App* failed_command = nullptr;
  // The lambda holds failed_command by reference because its value is not known yet: the catch
  // block below sets it just before app.exit calls the lambda.
  app.failure_message([&failed_command](const CLI::App*, const CLI::Error& e) {
    const std::string help = failed_command != nullptr ? "torvek " + failed_command->get_name() : "torvek";
    return fmt::format("torvek: {}\nRun '{} --help' for the options.\n", e.what(), help);
  });

  // The option structs live in main because parsing fills them and the run functions read them
  // afterwards; they must stay alive through app.parse.
  SpectrumOptions options;
  CLI::App* spectrum = app.add_subcommand(
      "spectrum", "Compute strength spectra for every record x damping x ductility");
  add_spectrum_options(*spectrum, options);
  spectrum->footer(std::string(kPeriodsHelp) + "\n" + kSpectrumFooter);

  ElasticOptions elastic_options;
  CLI::App* elastic = app.add_subcommand(
      "elastic", "Compute elastic response spectra (Sd, PSV, PSA, Sa, Sv) for every record x damping");
  add_elastic_options(*elastic, elastic_options);
  elastic->footer(std::string(kElasticFooter) + kPeriodsHelp);

  ResponseOptions response_options;
  CLI::App* response = app.add_subcommand(
      "response", "Response history of one inelastic oscillator: motion, spring force and energies");
  add_response_options(*response, response_options);
  response->footer(kResponseFooter);

  DuctilityOptions ductility_options;
  CLI::App* ductility = app.add_subcommand(
      "ductility", "Constant-strength spectra: the ductility demand of given strengths, period by period");
  add_ductility_options(*ductility, ductility_options);
  ductility->footer(kDuctilityFooter);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Without arguments, get_subcommands() lists the commands met on this command line, not the
    // registered ones. It is empty if parsing failed before a command was reached, and the hint
    // then names plain "torvek".
    for (CLI::App* command : app.get_subcommands()) failed_command = command;
    // Help and version exit 0; every other parse error is a usage error, exit 1, whatever CLI11's
    // own code for it is.
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  try {
    if (elastic->parsed()) return run_elastic(elastic_options);
    if (response->parsed()) return run_response(response_options);
    if (ductility->parsed()) return run_ductility(ductility_options);
    return run_spectrum(options);
  } catch (const std::exception& e) {
    // Unwinding has removed any temporary output file by now.
    diagnose(e.what());
    // A standard exception that escapes a run function ends with this status whatever its cause;
    // other statuses have to come from the run function's return value.
    return kExitOutput;
  }
}
