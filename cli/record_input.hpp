// Reading the records of the commands (the same input options and notes everywhere), and the spring
// options of the inelastic analyses (response, ductility).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "processing_options.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/records.hpp"
#include "torvek/suite_list.hpp"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace torvek::cli {

struct RecordInputOptions {
  std::string units;  // for files that state none; empty: g
  std::string input_format = "auto";
  double dt = 0;           // 0: not given
  std::size_t column = 1;  // 1-based acceleration column of a plain column file
  std::size_t channel = 1;  // 1-based channel of a file holding several (COSMOS, CSMIP)
  bool strict = false;      // a record that looks read in the wrong unit is refused, not warned of
  std::size_t max_input_mib =
      records::kDefaultMaxInputBytes >> 20;  // larger record files are refused
  double input_wait =
      records::kDefaultInputWaitSeconds;  // seconds a FIFO or device may stay silent
  ProcessingChoice processing;            // steps applied to every record read (none by default)
};

// What a command offers of them beyond --units, --input-format, --dt and --column.
struct RecordInputOffer {
  bool limits = false;      // --max-input-size and --input-wait
  bool processing = false;  // the processing options (processing_options.hpp)
  std::string dt_help = "Sample interval (s) of a plain file with one column, accelerations only";
};

void add_record_input_options(CLI::App& command, RecordInputOptions& options,
                              const RecordInputOffer& offer = {});
// --units alone: the unit of records that state none.
CLI::Option* add_units_option(CLI::App& command, std::string& units);

// --model, --alpha and --nsub of the inelastic analyses.
void add_spring_options(CLI::App& command, std::string& model, double& alpha, std::int32_t& nsub);

// --law-param NAME=VALUE (repeatable) and --pdelta THETA of the inelastic analyses.
struct LawOptions {
  std::vector<std::string> law_params;  // as given: NAME=VALUE
  double pdelta = 0;
};
void add_law_options(CLI::App& command, LawOptions& options);
// Puts the options into the spring (after its model is set); throws std::invalid_argument as
// check_spring words it. The message of a library error as the command line words it:
// "--alpha: ...", "--law-param cap_ductility: ...".
void apply_law_options(const LawOptions& options, SpringParameters& spring);
std::string option_message(const std::string& library_message);

// Reads one record with those options, then processes it when processing steps are given; a file
// without a unit is read as g (with a note on stderr unless quiet). Throws records::ReadError
// (what(): FILE:LINE: problem) or std::invalid_argument for a bad option value.
records::Record read_input_record(const std::string& file, const RecordInputOptions& options,
                                  bool quiet);

// Reads one row of a suite list as read_suite_records does; throws std::runtime_error whose what()
// is the message ("LIST:LINE: FILE...: problem").
records::Record read_suite_record(const std::string& list, const records::SuiteEntry& entry,
                                  const RecordInputOptions& options, bool quiet);

// The files a suite list stands for as inputs: the list itself, then every file its rows name
// (resolved against the list's folder; a file named by several rows, one per channel, comes as
// often). Throws records::ReadError for a list that cannot be read.
std::vector<std::string> suite_list_inputs(const std::string& list);

// Reads the records a suite list names (torvek/suite_list.hpp): each row's unit, dt, column and
// channel over `options`, its scale factor and component name applied. A record that cannot be
// read is reported ("FILE:LINE: problem", with the list's line) and listed in `unread`. Throws
// records::ReadError for a list that cannot be read.
std::vector<records::Record> read_suite_records(const std::string& list,
                                                const RecordInputOptions& options, bool quiet,
                                                std::vector<std::string>& unread_paths,
                                                std::vector<std::string>& unread_messages);

// The message for a read failure: "FILE:LINE: MESSAGE", or "FILE: MESSAGE" about the whole file.
std::string read_error_message(const std::string& file, const std::exception& error);

}  // namespace torvek::cli
