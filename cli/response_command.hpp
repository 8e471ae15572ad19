// `torvek response`: the history of one inelastic oscillator under one record.
#pragma once

#include <cstdint>
#include <string>

#include "command.hpp"
#include "record_input.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/parameters.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct ResponseOptions {
  std::string file;
  double period = 0;
  double damping = parameters::kDefaultDamping;
  double strength = 0, cy = 0, reduction = 0, ductility = 0;  // exactly one given
  std::string model = SpringParameters{}.model;  // the default spring law
  double alpha = 0;
  LawOptions law;
  std::int32_t nsub = parameters::kDefaultNsub;
  std::size_t max_memory_mib = 0;  // working-set budget; 0: torvek::default_memory_budget()
  std::string output;  // empty or "-": standard output
  std::string plot;    // .svg or .png
  bool quiet = false;
  RecordInputOptions input;
};

// Adds `response` to the program.
Command add_response_command(CLI::App& program);

void add_response_options(CLI::App& command, ResponseOptions& options);
int run_response(const ResponseOptions& options);

extern const char* const kResponseFooter;

}  // namespace torvek::cli
