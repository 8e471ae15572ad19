// The tidy result table of a spectrum run: one row per record, damping ratio, target ductility and
// period, with the quantities engineers read off a strength spectrum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/batch.hpp"
#include "torvek/parameters.hpp"
#include "torvek/records.hpp"
#include "torvek/search_runs.hpp"
#include "torvek/strength_table.hpp"
#include "torvek/units_policy.hpp"
#include "torvek/verified.hpp"

namespace torvek::cli {

// What the table says about one input record.
struct RecordInfo {
  std::string name;  // the table's `record` column: the file stem, or the path where stems clash
  std::string path;  // as given on the command line
  std::string format;  // the name of the format it was read as
  records::Unit unit = records::Unit::g;
  bool unit_from_file = false;
  std::size_t samples = 0;
  double dt = 0;        // s, the first sample interval
  double duration = 0;  // s, last sample time less the first
  double pga = 0;       // peak ground acceleration, largest |accel|, in `unit`
  std::string description;
};

// What the tables say about each record read: the record column is the file stem, or the path as
// given where two files share a stem.
std::vector<RecordInfo> describe_records(const std::vector<records::Record>& records);

// The tables follow the one units policy (torvek/units_policy.hpp): records are handed to both
// searches in g, so Cy is the strength searched; the strength column is in m/s2 and the
// displacements Fy / omega^2, through the standard gravity, in metres.
inline constexpr std::string_view kStrengthUnit = records::kTableStrengthUnitName;
inline constexpr std::string_view kDisplacementUnit = records::kTableDisplacementUnitName;
// Histories, elastic and constant-strength tables keep their record's unit for lengths.
using records::displacement_factor;
using records::displacement_unit_name;

// The rows, their statuses and extras are the core's (torvek/strength_table.hpp), which forms every
// table's cells from them.
struct FailedJob {
  std::size_t record = 0;
  double damping = 0;
  double ductility = 0;
  std::string error;
};

// A file that could not be read, left out of the table.
struct UnreadFile {
  std::string path;
  std::string error;
};

enum class Search { verified, routine };

struct SpectrumTable {
  Search search = Search::verified;
  double tolerance = parameters::kDefaultTolerance;  // half-width of the band, relative to mu
  bool single_periods = true;  // the periods are single-precision numbers (the routine's grid)
  std::vector<RecordInfo> records;
  std::vector<double> damping;
  std::vector<double> ductility;
  std::int32_t nsub = parameters::kDefaultNsub;
  bool has_reduction = true;  // R = Fe / Fy is in every table
  bool has_extras = false;    // the table carries the SpectrumExtras columns
  SpringParameters spring{};  // the spring law the strengths were searched with
  std::vector<SpectrumRow> rows;
  std::vector<FailedJob> failed;
  std::vector<UnreadFile> unread;
};

// Builds the routine search's table from the jobs made by cross_jobs(records.size(), nsub, damping,
// ductility), the results compute_batch returned for them, in that order, and their checks.
SpectrumTable make_table(std::vector<RecordInfo> records, std::span<const double> damping,
                         std::span<const double> ductility, std::int32_t nsub,
                         std::span<const BatchResult> results, const RoutineChecks& checks);

// Builds the verified search's table from one result per record and damping (record-major).
SpectrumTable make_verified_table(std::vector<RecordInfo> records, std::span<const double> damping,
                                  std::span<const double> ductility, std::int32_t nsub,
                                  double tolerance, std::span<const VerifiedJobResult> results);

// The strength, displacement and reduction columns of a row with a strength fy (in g, as searched)
// at the row's period, with Fe the elastic strength there, in the table's units.
void set_strength_columns(SpectrumRow& row, double fy, double fe);

// What the table's cells say about each of its records (torvek::spectrum_cell).
std::vector<TableRecord> table_records(const SpectrumTable& table);

}  // namespace torvek::cli
