// The table of `torvek spectrum --pair`: one row per pair of horizontal components, damping ratio,
// target ductility and period, with each component's status, Cy and strength, and the geometric
// means of the two (torvek/pair_strength.hpp: formed only where both are found); its CSV and JSON
// forms.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result_table.hpp"
#include "torvek/pair_strength.hpp"

namespace torvek::cli {

struct StrengthPairRow {
  std::size_t pair = 0;  // index into StrengthPairTable::pairs
  double damping = 0, ductility = 0, period = 0;
  RowStatus status_h1 = RowStatus::found, status_h2 = RowStatus::found;
  std::optional<double> cy_h1, cy_h2, strength_h1, strength_h2;  // where the component has one
  PairMean cy_mean, strength_mean;  // strengths in m/s2 (kStrengthUnit), as the spectrum table's
};

struct StrengthPairFailure {
  std::size_t pair = 0;
  std::optional<double> damping, ductility;  // absent when the pair as a whole was refused
  std::string error;
};

struct StrengthPairTable {
  SpectrumTable components;  // the components' own spectra, every read component a record
  struct Pair {
    std::string name;  // the table's `pair` column: a station id, or "H1+H2"
    std::string h1, h2;
  };
  std::vector<Pair> pairs;
  std::vector<StrengthPairRow> rows;
  std::vector<StrengthPairFailure> failed;
};

// Each pair's rows from the components' spectra: `components` holds one record per component
// read, `h1[p]` and `h2[p]` are pair p's records there (absent when it could not be read).
StrengthPairTable make_strength_pair_table(SpectrumTable components,
                                           std::vector<StrengthPairTable::Pair> pairs,
                                           const std::vector<std::optional<std::size_t>>& h1,
                                           const std::vector<std::optional<std::size_t>>& h2);

std::vector<std::string_view> strength_pair_columns();
bool write_strength_pair_csv(const StrengthPairTable& table, std::FILE* out);
bool write_strength_pair_json(const StrengthPairTable& table, std::string_view version,
                              std::string_view engine, std::FILE* out);

}  // namespace torvek::cli
