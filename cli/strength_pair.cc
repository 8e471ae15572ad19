/*
 * Reads records two by two, notes where each component landed, and later joins the components'
 * spectra into one pair table with an exit status. read_spectrum_pairs fills SpectrumPairs with
 * indices into the vector it returns, and write_spectrum_pairs looks the spectra up by those same
 * indices. The records must therefore reach the spectrum table in the returned order, with none
 * dropped or moved in between.
 */
#include "strength_pair.hpp"

#include <utility>

#include <fmt/format.h>

#include "pair_inputs.hpp"

namespace torvek::cli {

std::string strength_pair_help() {
  std::string statuses;
  for (const PairMeanStatus s : kPairMeanStatuses) {
    // The help text names `found` separately, as the status where the mean is there, so the list
    // holds only the others.
    if (s == PairMeanStatus::found) continue;
    statuses += (statuses.empty() ? "" : ", ") + std::string(pair_mean_status_name(s));
  }
  return fmt::format(R"(
--pair takes the records as the two horizontal components of one station: the files two by two
(H1 H2 [H1 H2 ...]; a directory's files in name order), and a --suite list's rows by station id
(the two rows of each station, H1 the first; a station with one row or three is refused with the
list's line). Each component is searched on its own, as without --pair, so their sample times need
not match. The table written instead has the columns: pair (the station id, or H1+H2), h1, h2,
damping, ductility, period, status_h1, status_h2 (each component's status), cy_h1, cy_h2,
cy_geometric_mean (sqrt(cy_h1 cy_h2)), strength_h1, strength_h2, strength_geometric_mean, unit
(of the strengths: m/s2), mean_status. The geometric mean is formed only where both components'
strengths are found: elsewhere its cells are empty (null in JSON) and mean_status says which has
none found: {}
({} where the mean is there). A mean is never formed from one component. --summary, --xlsx,
--plot and --extras are not offered with it.
)",
                     statuses, pair_mean_status_name(PairMeanStatus::found));
}

void check_pair_options(const SpectrumOptions& o) {
  for (const auto& [given, option] :
       {std::pair{!o.summary.empty(), "--summary"}, std::pair{!o.xlsx.empty(), "--xlsx"},
        std::pair{!o.plot.empty(), "--plot"}, std::pair{o.extras, "--extras"}}) {
    if (given) {
      throw UsageError{std::string(option) +
                       " is not offered with --pair, which writes the pair table only (run the "
                       "components without --pair for it)"};
    }
  }
}

std::vector<records::Record> read_spectrum_pairs(const SpectrumOptions& o, SpectrumPairs& pairs,
                                                 std::vector<UnreadFile>& unread) {
  PairedInputs in = read_paired_inputs(o.files, o.suite, o.input, o.quiet);
  std::vector<records::Record> recs;
  std::vector<std::optional<std::size_t>> at(in.records.size());
  // Closes the gaps that unread files leave: with read = yes, no, yes, yes, `at` becomes 0, none,
  // 1, 2 and recs holds three records.
  for (std::size_t i = 0; i < in.records.size(); ++i) {
    if (!in.read[i]) continue;
    at[i] = recs.size();
    recs.push_back(std::move(in.records[i]));
  }
  // The names the records' table gives them (stems, or paths where stems clash), the paths of
  // those that could not be read.
  const std::vector<RecordInfo> info = describe_records(recs);
  // A record that was read has been moved into recs, so its name comes from info; only an unread
  // one still has its path in `in.records`.
  auto name = [&](std::size_t i) { return at[i] ? info[*at[i]].name : in.records[i].path; };
  // Pair p is made of inputs 2p and 2p + 1, so pair 1 takes inputs 2 and 3. A pair with an unread
  // component is kept, without an index on that side, so that it is later listed as failed.
  for (std::size_t p = 0; 2 * p < in.records.size(); ++p) {
    StrengthPairTable::Pair pair{in.labels[p], name(2 * p), name(2 * p + 1)};
    if (pair.name.empty()) pair.name = pair.h1 + "+" + pair.h2;
    pairs.pairs.push_back(std::move(pair));
    pairs.h1.push_back(at[2 * p]);
    pairs.h2.push_back(at[2 * p + 1]);
  }
  for (UnreadFile& u : in.unread) unread.push_back(std::move(u));
  return recs;
}

int write_spectrum_pairs(SpectrumTable components, SpectrumPairs pairs, const TableOutputs& tables,
                         CommandOutputs& outputs, std::string_view engine, bool any_failed) {
  const StrengthPairTable table =
      make_strength_pair_table(std::move(components), std::move(pairs.pairs), pairs.h1, pairs.h2);
  for (const StrengthPairFailure& f : table.failed) {
    // The components' own failures are said as they happen; a pair refused as a whole is said
    // here.
    if (!f.damping) say("{}: {}", table.pairs[f.pair].name, f.error);
    // One failed damping and ductility is enough to make the run partial, even if the caller
    // passed false.
    any_failed = true;
  }
  if (table.rows.empty()) {
    say("no pair has both its components' spectra; nothing written");
    return kExitNoRecord;
  }
  const TableWriter writer = [&](bool json, std::FILE* out) {
    return json ? write_strength_pair_json(table, program_version(), engine, out)
                : write_strength_pair_csv(table, out);
  };
  const int written =
      outputs.write(output_writers(tables, writer, {{}, {}, {}}), stdout_writer(tables, writer));
  // A failed write decides the exit status before a partial result does.
  if (written != kExitOk) return written;
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
