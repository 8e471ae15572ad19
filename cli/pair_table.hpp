// The table of `torvek elastic --pair`: one row per pair of horizontal components, damping ratio
// and period, with each component's PSA, their geometric mean, RotD50 and RotD100 (all in g); its
// CSV and JSON forms and its plot.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "plot.hpp"
#include "result_table.hpp"
#include "torvek/rotd.hpp"

namespace torvek::cli {

struct RecordPair {
  std::size_t h1 = 0, h2 = 0;  // indices into PairTable::records
};

struct PairRow {
  std::size_t pair = 0;  // index into PairTable::pairs
  double damping = 0, period = 0;
  double psa_h1 = 0, psa_h2 = 0, geometric_mean = 0, rotd50 = 0, rotd100 = 0, rotd100_angle = 0;
};

struct FailedPair {
  std::size_t pair = 0;
  double damping = 0;  // NaN when the pair as a whole was refused
  std::string error;
};

struct PairTable {
  std::vector<RecordInfo> records;
  std::vector<RecordPair> pairs;
  std::vector<std::string> labels;  // per pair: a suite list's station id, or empty
  std::vector<double> damping;
  std::vector<double> periods;
  bool routine_grid = true;
  double angle_step = 1;
  std::vector<PairRow> rows;
  std::vector<FailedPair> failed;
  std::vector<UnreadFile> unread;
};

// The table's `pair` column: the pair's station id, or "H1+H2" when it has none.
std::string pair_name(const PairTable& table, std::size_t pair);

void add_pair_rows(PairTable& table, std::size_t pair, const RotatedSpectrum& spectrum);

std::vector<std::string_view> pair_columns();
bool write_pair_csv(const PairTable& table, std::FILE* out);
bool write_pair_json(const PairTable& table, std::string_view version, std::FILE* out);

// RotD50 (solid), RotD100 (dashed) and the geometric mean (dotted) against period, in g.
PlotModel make_pair_plot(const PairTable& table, bool log_x, bool log_y);

}  // namespace torvek::cli
