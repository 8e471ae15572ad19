// `torvek process`: records in, processed records out (baseline, taper, padding, Butterworth
// filter, resampling; torvek/processing.hpp), one text file per record in a directory, each with a
// header of what was done and readable back by every torvek command.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"
#include "torvek/processing.hpp"
#include "torvek/records.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct ProcessOptions {
  std::vector<std::string> files;
  RecordInputOptions input;  // the record input options and the processing steps
  std::string output_dir;    // -o DIR
  bool quiet = false;
};

Command add_process_command(CLI::App& program);
int run_process(const ProcessOptions& options);  // an exit status of command.hpp

// The processed record as text: '#' header lines (the source, its format and unit, each step
// done), a "time[s] accel[UNIT]" heading and one "time accel" row per sample, every number in
// its shortest round-trip decimal. False when a write failed.
bool write_processed_record(const records::Record& source, const ProcessedRecord& processed,
                            std::FILE* out);

}  // namespace torvek::cli
