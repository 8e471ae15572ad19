// The table of a `torvek measures` run: one row per record, its CSV and JSON forms, and the Husid
// and Fourier plots.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

#include "plot.hpp"
#include "result_table.hpp"
#include "torvek/measures.hpp"

namespace torvek::cli {

struct FailedMeasures {
  std::size_t record = 0;
  std::string error;
};

struct MeasuresTable {
  std::vector<RecordInfo> records;
  std::vector<std::size_t> measured;       // index into records of each result
  std::vector<IntensityMeasures> results;  // one per measured record
  double konno_ohmachi_b = 40;
  std::vector<FailedMeasures> failed;
  std::vector<UnreadFile> unread;
};

bool write_measures_csv(const MeasuresTable& table, std::FILE* out);
bool write_measures_json(const MeasuresTable& table, std::string_view version, std::FILE* out);

// The Husid curve (normalised Arias intensity against time) and the smoothed Fourier amplitude
// spectrum (log-log) of every measured record.
PlotModel make_husid_plot(const MeasuresTable& table);
PlotModel make_fourier_plot(const MeasuresTable& table);

}  // namespace torvek::cli
