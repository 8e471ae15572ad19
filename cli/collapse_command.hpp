// `torvek collapse`: collapse-capacity spectra, per period the highest R at which the oscillator
// still stands under the record (torvek/collapse.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/parameters.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct CollapseOptions {
  std::vector<std::string> files;
  double damping = parameters::kDefaultDamping;
  std::vector<double> periods;  // filled by --periods (the routine's grid by default)
  std::string model = "imk";
  double alpha = 0;
  LawOptions law;
  std::int32_t nsub = parameters::kDefaultNsub;
  std::size_t max_memory_mib = 0;  // working-set budget; 0: torvek::default_memory_budget()
  double highest_R = 100;
  double resolution = 0.005;
  unsigned jobs = 0;
  std::string output;
  bool quiet = false;
  RecordInputOptions input;
};

Command add_collapse_command(CLI::App& program);

}  // namespace torvek::cli
