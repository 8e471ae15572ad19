// `torvek measures`: records in, intensity measures out (PGA, PGV, PGD, Arias intensity,
// durations, CAV, spectrum intensity, mean period), with the Husid and Fourier plots.
#pragma once

#include <string>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct MeasuresOptions {
  std::vector<std::string> files;
  RecordInputOptions input;  // --units, --input-format, --dt, --column
  bool quiet = false;
  double bracket_threshold = 0.05;  // g
  double konno_ohmachi_b = 40;
  unsigned jobs = 0;
  std::vector<std::string> output;  // none or "-": standard output; several: cli/table_outputs.hpp
  std::string format;   // csv or json; empty: from the output's extension, else csv
  std::string husid;    // plot file, .svg or .png
  std::string fourier;  // plot file, .svg or .png
  std::string fourier_table;  // the Fourier spectra as a table (cli/measures_fourier.hpp)
};

extern const char* const kMeasuresFooter;

Command add_measures_command(CLI::App& program);
int run_measures(const MeasuresOptions& options);  // an exit status of command.hpp

}  // namespace torvek::cli
