// `torvek spectrum --pair`: the records taken as pairs of horizontal components (the files two by
// two, a suite list's rows by station id); each component's strength spectrum is searched as
// `spectrum` searches any record, and the pair table (cli/strength_pair_table.hpp) written
// instead of the records' table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "compute_command.hpp"
#include "strength_pair_table.hpp"
#include "table_outputs.hpp"

namespace torvek::cli {

// What `spectrum --help` says of --pair under the options.
std::string strength_pair_help();

// Where each pair's components are among the records read.
struct SpectrumPairs {
  std::vector<StrengthPairTable::Pair> pairs;
  std::vector<std::optional<std::size_t>> h1, h2;  // indices into the records read
};

// Throws UsageError for the options --pair does not take (the outputs drawn from the records'
// table: --summary, --xlsx, --plot, --extras).
void check_pair_options(const SpectrumOptions& options);

// Reads the pairs' components (cli/pair_inputs.hpp), returning those read, in pair order; what
// could not be read is added to `unread`. Throws UsageError and records::ReadError as
// read_paired_inputs does.
std::vector<records::Record> read_spectrum_pairs(const SpectrumOptions& options,
                                                 SpectrumPairs& pairs,
                                                 std::vector<UnreadFile>& unread);

// Forms the pair table from the components' spectra and writes it where the table goes; an exit
// status of command.hpp (kExitPartial when `any_failed` or a pair has no rows).
int write_spectrum_pairs(SpectrumTable components, SpectrumPairs pairs, const TableOutputs& tables,
                         CommandOutputs& outputs, std::string_view engine, bool any_failed);

}  // namespace torvek::cli
