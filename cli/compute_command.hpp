// `torvek spectrum`: records in, strength spectra out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"
#include "torvek/parameters.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

// Sub-steps per sample interval when --nsub is not given. See docs/cli.md and the --help text.
inline constexpr std::int32_t kDefaultNsub = parameters::kDefaultNsub;

struct SpectrumOptions {
  std::vector<std::string> files;
  std::string suite;  // a suite list (torvek/suite_list.hpp): records with their own read options
  std::vector<double> ductility;
  std::vector<double> damping{parameters::kDefaultDamping};
  std::int32_t nsub = kDefaultNsub;
  unsigned jobs = 0;          // 0: torvek::default_jobs()
  std::string output;         // empty or "-": standard output
  std::string format;         // csv or json; empty: from the output's extension, else csv
  std::string plot;           // .svg or .png
  std::string plot_y = "cy";  // cy, strength, R, dy or psa
  bool log_x = false, log_y = false;
  std::string summary;  // statistics over the records (cli/suite_summary.hpp), .csv or .json
  RecordInputOptions
      input;  // --units, --input-format, --dt, --column, --max-input-size, --input-wait
  bool quiet = false;
  bool extras = false;  // per-period extras at each row's strength (cli/search_extras.hpp)
  std::string engine{parameters::kDefaultEngine};
  std::string search{parameters::kDefaultSearch};  // or "routine": TORVEK's strengths, checked
  std::vector<double> periods;      // the grid of --periods (the routine's 400 unless given)
  double tolerance =
      parameters::kDefaultTolerance;  // verified search: half-width of the band, relative to mu
  std::string model = "epp";          // verified search: spring law, epp, bilinear or clough
  double alpha = 0;  // verified search: post-yield stiffness ratio, bilinear and clough
};

// Adds `spectrum` to the program.
Command add_spectrum_command(CLI::App& program);

void add_spectrum_options(CLI::App& command, SpectrumOptions& options);
int run_spectrum(const SpectrumOptions& options);

}  // namespace torvek::cli
