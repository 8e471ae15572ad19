// The table of a `torvek elastic` run: one row per record, damping ratio and period, and its
// CSV and JSON forms.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "result_table.hpp"
#include "torvek/elastic.hpp"

namespace torvek::cli {

struct ElasticRow {
  std::size_t record = 0;  // index into ElasticTable::records
  double damping = 0;
  double period = 0;  // s, as computed
  // In the tables' units (torvek/units_policy.hpp), whatever the record's: sd in m, psv and sv in
  // m/s, psa and sa in g.
  double sd = 0, psv = 0, psa = 0, sa = 0, sv = 0;
};

struct FailedElastic {
  std::size_t record = 0;
  double damping = 0;
  std::string error;
};

struct ElasticTable {
  std::vector<RecordInfo> records;
  std::vector<double> damping;
  std::vector<double> periods;
  bool routine_grid = true;  // the periods are the routine's (single-precision numbers)
  int points_per_interval = 1;
  std::vector<ElasticRow> rows;
  std::vector<FailedElastic> failed;
  std::vector<UnreadFile> unread;
};

// Appends one spectrum, computed on the record in g, as rows in the table's units.
void add_rows(ElasticTable& table, std::size_t record, const ElasticSpectrum& spectrum);

std::vector<std::string_view> elastic_columns();

// Write to `out`; they return false when a write failed (the caller reports errno).
bool write_elastic_csv(const ElasticTable& table, std::FILE* out);
bool write_elastic_json(const ElasticTable& table, std::string_view version, std::FILE* out);

}  // namespace torvek::cli
