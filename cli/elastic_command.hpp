// `torvek elastic`: records in, elastic response spectra (Sd, PSV, PSA, peak absolute acceleration,
// peak relative velocity) out.
#pragma once

#include <string>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"
#include "torvek/parameters.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct ElasticOptions {
  std::vector<std::string> files;
  std::string suite;  // a suite list (torvek/suite_list.hpp); with --pair, paired by station id
  RecordInputOptions input;  // --units, --input-format, --dt, --column
  bool quiet = false;        // no progress line, no notes
  std::vector<double> damping{parameters::kDefaultDamping};
  std::vector<double> periods;  // set to the routine grid by the --periods option
  int points_per_interval = 1;
  unsigned jobs = 0;                  // 0: torvek::default_jobs()
  std::vector<std::string> output;    // none or "-": standard output; several: cli/table_outputs.hpp
  std::string format;                 // csv or json; empty: from the output's extension, else csv
  std::string plot;                   // .svg or .png
  std::string summary;                // statistics over the records (cli/elastic_summary.hpp)
  bool log_x = false, log_y = false;  // logarithmic plot axes
  bool pair = false;                  // the files two by two: RotD50, RotD100, geometric mean
  double angle_step = 0;              // degrees, with --pair; 0: not given (1 degree)
};

// What --help shows under the options.
extern const char* const kElasticFooter;

// Adds `elastic` to the program.
Command add_elastic_command(CLI::App& program);

void add_elastic_options(CLI::App& command, ElasticOptions& options);
int run_elastic(const ElasticOptions& options);  // an exit status of command.hpp

}  // namespace torvek::cli
