// The records of the commands' --pair: two horizontal components of one station per pair, from the
// files two by two (H1 H2 ...) and from a suite list's rows sharing a station id.
#pragma once

#include <string>
#include <vector>

#include "command.hpp"
#include "record_input.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {

struct PairedInputs {
  // In pair order: records[2 p] is pair p's H1, records[2 p + 1] its H2. A component that could not
  // be read is there by its path and name only (no samples), with read[i] false.
  std::vector<records::Record> records;
  std::vector<bool> read;
  std::vector<std::string> labels;  // per pair: the suite list's station id, empty for files
  std::vector<UnreadFile> unread;   // what could not be read, with the message said on stderr
};

// Reads the files two by two, then the suite list's pairs (records::suite_pairs), each file in
// turn so that a pair is known by its two components even when one cannot be read. Throws
// UsageError for an odd number of files, and records::ReadError for a list that cannot be read or
// whose station ids do not make pairs.
PairedInputs read_paired_inputs(const std::vector<std::string>& files, const std::string& suite,
                                const RecordInputOptions& input, bool quiet);

}  // namespace torvek::cli
