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
#include "torvek/spectrum_runs.hpp"
#include "torvek/units_policy.hpp"
#include "torvek/verified.hpp"

namespace torvek::cli {

// What the table says about one input record.
struct RecordInfo {
  std::string name;  // the table's `record` column: the file stem, or the path where stems clash
  std::string path;  // as given on the command line
  records::Format format = records::Format::columns;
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

// What a row's strength is. `found` only where the demand integrated at the strength (achieved)
// lies inside the band; the routine's strengths outside it are `off_target`, never found.
enum class RowStatus {
  found,          // achieved inside the band mu (1 -/+ tolerance)
  off_target,     // routine search: a strength was accepted, but its achieved demand is outside the
                  // band
  abandoned,      // routine search: gave up after 21 moves of the centre
  not_reachable,  // verified search: the demand does not reach the band above the lowest strength
                  // scanned
  unresolved,  // verified search: the demand jumps across the band between strengths too close to
               // resolve
  above_fe,    // verified search: the band is met only above the elastic strength, and not there
               // either
  invalid_record,  // verified search: the elastic strength is 0 or not finite
};
std::string_view row_status_name(RowStatus status);

// The per-period extras of a row (spectrum --extras), from one more integration at the row's
// strength on the epp spring: in metres and (m/s)^2 per unit mass, like the row's dy and du.
struct SpectrumExtras {
  double residual_displacement = 0;  // plastic displacement at the end of the record
  double hysteretic_energy = 0;      // at the end of the record
  double input_energy = 0;           // at the end of the record
  std::int32_t yield_excursions = 0;
  double inelastic_ratio = 0;  // C = mu dy / Sd: peak inelastic over peak elastic displacement
};

struct SpectrumRow {
  std::size_t record = 0;  // index into SpectrumTable::records
  double damping = 0;
  double ductility = 0;
  double period =
      0;  // s, as the search used it (the routine's: its single-precision period widened)
  bool found = false;  // status == found
  RowStatus status = RowStatus::abandoned;
  std::optional<std::int32_t> integrations;  // routine search: trial integrations it asked for
  // Empty where there is no strength; the table never writes a made-up number there.
  std::optional<double> strength;  // Fy per unit mass, in m/s2 (kStrengthUnit)
  std::optional<double> cy;        // Fy / g: the strength the search found on the record in g
  std::optional<double> dy;  // yield displacement Fy / omega^2, omega = 2 pi / period
  std::optional<double> du;  // inelastic (peak) displacement ductility * dy
  std::optional<double> reduction;  // R = Fe / Fy, Fe the elastic strength at the same period
  std::optional<double> achieved;   // ductility demand integrated at `strength`
  std::optional<std::int32_t>
      solutions;  // verified search: separate strength ranges reaching the band
  std::optional<SpectrumExtras> extras;  // with --extras, where the row has a strength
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
// at the row's period, with Fe the elastic strength there.
void set_strength_columns(SpectrumRow& row, double fy, double fe);

}  // namespace torvek::cli
