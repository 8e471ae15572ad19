// `torvek ductility`: constant-strength spectra, the ductility demand of given strengths.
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

struct DuctilityOptions {
  std::vector<std::string> files;
  std::vector<double> reduction, cy, strength;  // exactly one given
  std::vector<double> damping{parameters::kDefaultDamping};
  std::vector<double> periods;  // filled by --periods (the routine's grid by default)
  std::string model = SpringParameters{}.model;  // the default spring law
  double alpha = 0;
  LawOptions law;
  std::int32_t nsub = parameters::kDefaultNsub;
  std::size_t max_memory_mib = 0;  // working-set budget; 0: torvek::default_memory_budget()
  unsigned jobs = 0;
  bool extras = false;
  std::vector<std::string> output;  // none or "-": standard output; several: cli/table_outputs.hpp
  std::string format;   // csv or json; empty: from the output's extension, else csv
  std::string summary;  // statistics over the records (cli/ductility_summary.hpp), .csv or .json
  bool quiet = false;
  RecordInputOptions input;
};

// Adds `ductility` to the program.
Command add_ductility_command(CLI::App& program);

void add_ductility_options(CLI::App& command, DuctilityOptions& options);
int run_ductility(const DuctilityOptions& options);

extern const char* const kDuctilityFooter;

}  // namespace torvek::cli
