// `torvek scale`: records in, their amplitude factors against a target spectrum out (a table of
// factors and misfits, a file,scale list for suite lists, and a plot of the scaled suite against
// the target).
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

struct ScaleCommandOptions {
  std::vector<std::string> files;
  RecordInputOptions input;
  std::string target;  // asce7:SDS:SD1:TL, ec8:AG:GROUND[:S], or a file of period, Sa (g)
  std::string range;   // TMIN:TMAX
  std::string method = "lsq";
  double at_period = 0;
  double suite_ratio = 0;
  double damping = parameters::kDefaultDamping;
  std::vector<double> periods;
  std::vector<double> ductility;  // constant-ductility spectra of the scaled suite, for the plot
  unsigned jobs = 0;
  std::string output, format, factors, plot;
  bool log_x = false, log_y = false, quiet = false;
};

Command add_scale_command(CLI::App& program);
int run_scale(const ScaleCommandOptions& options);

}  // namespace torvek::cli
