// `torvek spectrum`: records in, strength spectra out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"
#include "report_options.hpp"
#include "torvek/hysteresis.hpp"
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
  unsigned jobs = 0;               // 0: torvek::default_jobs()
  std::size_t max_memory_mib = 0;  // working-set budget; 0: torvek::default_memory_budget()
  std::vector<std::string> output;  // none or "-": standard output; several: one table, each file
                                    // in its extension's format (cli/table_outputs.hpp)
  std::string format;  // csv or json; empty: from the output's extension, else csv
  std::string plot;    // .svg, .png or .pdf
  std::string plot_y{parameters::kPlotQuantities.front()};  // cy, strength, R, dy or psa
  bool log_x = false, log_y = false;
  std::string plot_title;      // replaces the figure's own title when given
  ReportFigureOptions report;  // --panels: the plot as a report figure (cli/report_options.hpp)
  std::string summary;  // statistics over the records (cli/suite_summary.hpp), .csv or .json
  std::string xlsx;     // a workbook of the table, the statistics and the parameters
  RecordInputOptions
      input;  // --units, --input-format, --dt, --column, --max-input-size, --input-wait
  bool quiet = false;
  bool extras = false;  // per-period extras at each row's strength (cli/search_extras.hpp)
  bool pair = false;    // the records as pairs of horizontal components (cli/strength_pair.hpp)
  std::string engine{parameters::kDefaultEngine};
  std::string search{parameters::kDefaultSearch};  // or "routine": TORVEK's strengths, checked
  std::vector<double> periods;      // the grid of --periods (the routine's 400 unless given)
  double tolerance =
      parameters::kDefaultTolerance;  // verified search: half-width of the band, relative to mu
  std::string model = SpringParameters{}.model;  // verified search: a spring law's name
  double alpha = 0;  // verified search: post-yield stiffness ratio, bilinear and clough
  LawOptions law;    // verified search: --law-param, --pdelta
  // Sharing one verified run between processes (cli/run_parts.hpp): this process's share
  // "K/N" and the part file it writes, or the part files a merge writes the outputs from.
  std::string part;
  std::string part_file;
  std::vector<std::string> merge;
};

// Adds `spectrum` to the program.
Command add_spectrum_command(CLI::App& program);

void add_spectrum_options(CLI::App& command, SpectrumOptions& options);
int run_spectrum(const SpectrumOptions& options);

}  // namespace torvek::cli
