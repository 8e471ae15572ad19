// The tidy result table of a spectrum run: one row per record, damping ratio, target ductility and
// period, with the quantities engineers read off a strength spectrum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvek/batch.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {

// What the table says about one input record.
struct RecordInfo {
  std::string name;    // the table's `record` column: the file stem, or the path where stems clash
  std::string path;    // as given on the command line
  records::Format format = records::Format::columns;
  records::Unit unit = records::Unit::g;
  bool unit_from_file = false;
  std::size_t samples = 0;
  double dt = 0;          // s, the first sample interval
  double duration = 0;    // s, last sample time less the first
  double pga = 0;         // peak ground acceleration, largest |accel|, in `unit`
  std::string description;
};

// What the tables say about each record read: the record column is the file stem, or the path as
// given where two files share a stem.
std::vector<RecordInfo> describe_records(const std::vector<records::Record>& records);

// The length unit that goes with an acceleration unit: displacements Fy/omega^2 of a record in
// m/s2 come out in m, in cm/s2 in cm, in in/s2 in in. A record in g gives metres, through the
// standard gravity, because "g s^2" is no length anyone works in.
records::Unit displacement_base(records::Unit unit);
std::string_view displacement_unit_name(records::Unit unit);
double displacement_factor(records::Unit unit);  // multiplies Fy/omega^2 into that length unit

struct SpectrumRow {
  std::size_t record = 0;  // index into SpectrumTable::records
  double damping = 0;
  double ductility = 0;
  double period = 0;       // s, as the engine used it (the single-precision period widened)
  bool found = false;      // false: the strength search was abandoned at this period
  std::int32_t integrations = 0;
  // Empty where the period was abandoned; the table never writes a made-up number there.
  std::optional<double> strength;      // Fy per unit mass, in the record's unit
  std::optional<double> cy;            // Fy / g
  std::optional<double> dy;            // yield displacement Fy / omega^2, omega = 2 pi / period
  std::optional<double> du;            // inelastic (peak) displacement ductility * dy
  std::optional<double> reduction;     // R = Fy(ductility 1) / Fy(ductility), same record/damping/period
};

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

struct SpectrumTable {
  std::vector<RecordInfo> records;
  std::vector<double> damping;
  std::vector<double> ductility;
  std::int32_t nsub = 10;
  bool has_reduction = false;  // ductility 1 is in the set, so R has a reference strength
  std::vector<SpectrumRow> rows;
  std::vector<FailedJob> failed;
  std::vector<UnreadFile> unread;
};

// Builds the table from the jobs made by cross_jobs(records.size(), nsub, damping, ductility) and
// the results compute_batch returned for them, in that order.
SpectrumTable make_table(std::vector<RecordInfo> records, std::span<const double> damping,
                         std::span<const double> ductility, std::int32_t nsub,
                         std::span<const BatchResult> results);

}  // namespace torvek::cli
