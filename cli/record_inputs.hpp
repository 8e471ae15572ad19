// The record files a command reads and the options that say how to read them (--units,
// --input-format, --dt, --column), for commands that take records.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "result_table.hpp"
#include "torvek/records.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct RecordInputOptions {
  std::vector<std::string> files;
  std::string units;                 // for files that state none; empty: g
  std::string input_format = "auto";
  double dt = 0;                     // 0: not given
  std::size_t column = 1;            // 1-based acceleration column of a plain column file
  std::size_t max_input_mib = records::kDefaultMaxInputBytes >> 20;  // larger record files are refused
  double input_wait = records::kDefaultInputWaitSeconds;  // seconds a FIFO or device may stay silent
  bool quiet = false;                // no notes on stderr
};

// The positional FILE... and the reading options (--units, --input-format, --dt, --column,
// --max-input-size, --input-wait), with the front ends' common checks (torvek/parameters.hpp).
void add_record_input_options(CLI::App& command, RecordInputOptions& options);

// A reading option that cannot be used; the message names it.
class RecordInputError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The reader's options from the command line's. Throws RecordInputError.
records::ReadOptions make_read_options(const RecordInputOptions& options);

// Reads every file. A file that cannot be read, or holds no record to compute with (see
// parameters::check_record), is reported on stderr ("FILE:LINE: problem") and in `unread`, and left
// out; notes say which unit a file was read in when it states none.
std::vector<records::Record> read_records(const RecordInputOptions& options, const records::ReadOptions& read,
                                          std::vector<UnreadFile>& unread);

// The tables' view of the records: the file stem, or the path as given where two files share a stem.
std::vector<RecordInfo> describe_records(const std::vector<records::Record>& records);

}  // namespace torvek::cli
