// `torvek spectrum`: records in, strength spectra out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/records.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

// Exit status of the program. Documented in docs/cli.md; scripts test for them.
enum ExitCode : int {
  kExitOk = 0,           // every record computed, every file written
  kExitUsage = 1,        // bad command line: nothing was read or written
  kExitPartial = 2,      // some records (or some of their spectra) failed; the rest were written
  kExitNoRecord = 3,     // no record could be read or computed: no table or plot was written
  kExitOutput = 4,       // the table or the plot could not be written: nothing was left behind
};

// Sub-steps per sample interval when --nsub is not given. See docs/cli.md and the --help text.
inline constexpr std::int32_t kDefaultNsub = 10;

struct SpectrumOptions {
  std::vector<std::string> files;
  std::vector<double> ductility;
  std::vector<double> damping{0.05};
  std::int32_t nsub = kDefaultNsub;
  unsigned jobs = 0;              // 0: torvek::default_jobs()
  std::string output;             // empty or "-": standard output
  std::string format;             // csv or json; empty: from the output's extension, else csv
  std::string plot;               // .svg or .png
  std::string plot_y = "cy";      // cy, strength, R, dy or psa
  bool log_x = false, log_y = false;
  std::string summary;            // statistics over the records (cli/suite_summary.hpp), .csv or .json
  std::string units;              // for files that state none; empty: g
  std::string input_format = "auto";
  double dt = 0;                  // 0: not given
  std::size_t column = 1;         // 1-based acceleration column of a plain column file
  std::size_t max_input_mib = records::kDefaultMaxInputBytes >> 20;  // larger record files are refused
  double input_wait = records::kDefaultInputWaitSeconds;  // seconds a FIFO or device may stay silent
  bool quiet = false;
  bool extras = false;            // per-period extras at each row's strength (cli/search_extras.hpp)
  std::string engine = "fast";
  std::string search = "verified";  // or "routine": TORVEK's strengths, checked
  std::vector<double> periods;      // the grid of --periods (the routine's 400 unless given)
  double tolerance = 0.01;          // verified search: half-width of the band, relative to mu
  std::string model = "epp";        // verified search: spring law, epp, bilinear or clough
  double alpha = 0;                 // verified search: post-yield stiffness ratio, bilinear and clough
};

std::string_view program_version();

void add_spectrum_options(CLI::App& command, SpectrumOptions& options);
int run_spectrum(const SpectrumOptions& options);

}  // namespace torvek::cli
