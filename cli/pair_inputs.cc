/*
 * Gathers the records of a paired run, first from the files given two by two, then from the suite
 * list. Records 2k and 2k+1 form pair k, and labels[k] names it: four files and three suite pairs
 * give ten records and five labels. A record that cannot be read is replaced by a placeholder
 * marked false in read, so the positions still hold.
 */
#include "pair_inputs.hpp"

#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "diagnostics.hpp"
#include "torvek/suite_list.hpp"

namespace torvek::cli {
namespace {

// records and read must grow together, or the pairs after this one would shift.
void add_unread(PairedInputs& in, const std::string& path, const std::string& name,
                const std::string& message) {
  records::Record placeholder;
  placeholder.path = path;
  placeholder.name = name;
  in.records.push_back(std::move(placeholder));
  in.read.push_back(false);
  in.unread.push_back({path, message});
}

}  // namespace

PairedInputs read_paired_inputs(const std::vector<std::string>& files, const std::string& suite,
                                const RecordInputOptions& input, bool quiet) {
  if (files.size() % 2 != 0) {
    throw UsageError{fmt::format(
        "--pair takes the records two by two (H1 H2 ...), but {} were given", files.size())};
  }
  // The list is read and its pairs checked before any record, so that a list that does not pair
  // up is refused before the work starts.
  std::vector<records::SuiteEntry> entries;
  std::vector<records::SuitePair> pairs;
  if (!suite.empty()) {
    entries = records::read_suite_list(suite);
    pairs = records::suite_pairs(entries, suite);
  }
  PairedInputs in;
  for (const std::string& file : files) {
    std::vector<UnreadFile> unread;
    // Files are read one at a time so that an empty result can be tied to its file; the error is
    // then taken from unread.
    std::vector<records::Record> one = read_records({file}, input, quiet, unread);
    if (one.empty()) {
      add_unread(in, file, file, unread.front().error);
    } else {
      in.records.push_back(std::move(one.front()));
      in.read.push_back(true);
    }
  }
  // Pairs given as files have no station, so their labels are empty.
  in.labels.assign(files.size() / 2, std::string());
  for (const records::SuitePair& p : pairs) {
    // The h1 row is added before h2, which fixes their order within the pair.
    for (const std::size_t row : {p.h1, p.h2}) {
      const records::SuiteEntry& e = entries[row];
      try {
        in.records.push_back(read_suite_record(suite, e, input, quiet));
        in.read.push_back(true);
      } catch (const std::runtime_error& error) {
        diagnose(error.what());
        add_unread(in, e.file, e.component.empty() ? e.file : e.component, error.what());
      }
    }
    // Added once per pair, even when one or both of its records could not be read.
    in.labels.push_back(entries[p.h1].station);
  }
  return in;
}

}  // namespace torvek::cli
