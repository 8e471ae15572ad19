/*
 * Turns the input records and the results of either search into a SpectrumTable. describe_records
 * makes the RecordInfo list, which both builders move into the table through table_head before
 * they walk the results by record, damping, ductility and period. A job without a spectrum becomes
 * entries in failed and adds no rows. Rows refer to their record by its position in table.records,
 * and table_records numbers its output by the same positions, so that list must not be reordered
 * once rows exist.
 */
#include "result_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "torvek/parameters.hpp"
#include "torvek/routine_status.hpp"
#include "torvek/strength_table.hpp"

namespace torvek::cli {

// The stems are counted in a pass of their own because a clash has to be known before the first
// name is chosen: a/x.txt and b/x.txt, both with stem x, are then both listed by path. A record
// with an empty stem falls back to its path too.
std::vector<RecordInfo> describe_records(const std::vector<records::Record>& recs) {
  std::map<std::string, int> stems;
  for (const auto& r : recs) ++stems[r.name];
  std::vector<RecordInfo> out;
  for (const auto& r : recs) {
    RecordInfo info;
    info.name = stems[r.name] > 1 || r.name.empty() ? r.path : r.name;
    info.path = r.path;
    info.format = r.format;
    info.unit = r.unit;
    info.unit_from_file = r.unit_from_file;
    info.samples = r.accel.size();
    // With fewer than two samples there is no interval to measure, and dt and duration stay 0.
    if (r.time.size() >= 2) {
      info.dt = r.time[1] - r.time[0];
      info.duration = r.time.back() - r.time.front();
    }
    for (double a : r.accel) info.pga = std::max(info.pga, std::abs(a));
    info.description = r.description;
    out.push_back(std::move(info));
  }
  return out;
}

void set_strength_columns(SpectrumRow& row, double fy, double fe) {
  // Strengths are searched in g, so Cy is the strength itself; the strength column is in m/s2 and
  // Fy/omega^2 goes into metres, both through the standard gravity.
  torvek::set_strength_columns(row, fy, fe, records::strength_in_table_unit(fy),
                               records::metres_per_g_s2());
}

// The index i written here is the value that SpectrumRow::record holds for the same record.
std::vector<TableRecord> table_records(const SpectrumTable& table) {
  std::vector<TableRecord> out;
  out.reserve(table.records.size());
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    const RecordInfo& rec = table.records[i];
    TableRecord out_rec{rec.name, static_cast<std::int64_t>(i),
                        std::string(records::unit_name(rec.unit)), std::string(kStrengthUnit),
                        std::string(kDisplacementUnit)};
    set_spring(out_rec, table.spring);
    out.push_back(std::move(out_rec));
  }
  return out;
}

namespace {

// Fills what both searches share. The spring is left at its default here and in both builders, so
// a run with another law must set table.spring before table_records reads it.
SpectrumTable table_head(std::vector<RecordInfo> records, std::span<const double> damping,
                         std::span<const double> ductility, std::int32_t nsub) {
  SpectrumTable table;
  table.records = std::move(records);
  table.damping.assign(damping.begin(), damping.end());
  table.ductility.assign(ductility.begin(), ductility.end());
  table.nsub = nsub;
  return table;
}

}  // namespace

SpectrumTable make_table(std::vector<RecordInfo> records, std::span<const double> damping,
                         std::span<const double> ductility, std::int32_t nsub,
                         std::span<const BatchResult> results, const RoutineChecks& checks) {
  SpectrumTable table = table_head(std::move(records), damping, ductility, nsub);
  table.search = Search::routine;
  table.tolerance = parameters::kRoutineTolerance;  // the routine's own band
  const std::size_t nd = damping.size();
  const std::size_t nm = ductility.size();
  // With 2 dampings and 3 ductilities, record 1, damping 0, ductility 2 is job (1 * 2 + 0) * 3 + 2
  // = 8.
  auto job_index = [&](std::size_t r, std::size_t d, std::size_t m) {
    return (r * nd + d) * nm + m;
  };

  table.rows.reserve(results.size() * kPeriodCount);
  for (std::size_t r = 0; r < table.records.size(); ++r) {
    for (std::size_t d = 0; d < nd; ++d) {
      // Elastic strengths are stored per record and damping, without a ductility index. The
      // reference is taken before the job's outcome is looked at, so checks.elastic needs an entry
      // even where the jobs failed.
      const std::vector<double>& elastic = checks.elastic[r * nd + d];
      for (std::size_t m = 0; m < nm; ++m) {
        const std::size_t job = job_index(r, d, m);
        const BatchResult& result = results[job];
        if (!result.spectrum) {
          table.failed.push_back(FailedJob{r, damping[d], ductility[m], result.error});
          continue;
        }
        for (std::size_t p = 0; p < kPeriodCount; ++p) {
          const PeriodResult& pr = result.spectrum->periods[p];
          SpectrumRow row;
          row.record = r;
          row.damping = damping[d];
          row.ductility = ductility[m];
          row.nsub = nsub;
          row.period = pr.period;
          row.integrations = pr.integrations;
          if (pr.found) {
            set_strength_columns(row, pr.strength, elastic[p]);
            row.achieved = checks.achieved[job][p];
          }
          // The core's classification; an accepted strength left unmeasured is off target.
          row.status = row_status(routine_status(
              pr.found, row.achieved.value_or(std::numeric_limits<double>::quiet_NaN()),
              ductility[m]));
          // This is narrower than pr.found: a row whose strength was accepted but measured off
          // target keeps its strength columns and still has found false.
          row.found = row.status == RowStatus::found;
          table.rows.push_back(std::move(row));
        }
      }
    }
  }
  return table;
}

// Here one result covers all ductilities of a record and damping, so the index is r * nd + d, and
// points[m] must belong to ductility[m].
SpectrumTable make_verified_table(std::vector<RecordInfo> records, std::span<const double> damping,
                                  std::span<const double> ductility, std::int32_t nsub,
                                  double tolerance, std::span<const VerifiedJobResult> results) {
  SpectrumTable table = table_head(std::move(records), damping, ductility, nsub);
  table.search = Search::verified;
  table.tolerance = tolerance;
  const std::size_t nd = damping.size();
  for (std::size_t r = 0; r < table.records.size(); ++r) {
    for (std::size_t d = 0; d < nd; ++d) {
      const VerifiedJobResult& result = results[r * nd + d];
      if (!result.spectrum) {
        // The single failure is repeated for each ductility, which gives failed the same shape as
        // in the routine search's table.
        for (const double mu : ductility)
          table.failed.push_back(FailedJob{r, damping[d], mu, result.error});
        continue;
      }
      const VerifiedSpectrum& s = *result.spectrum;
      // Once false this stays false for the whole table. A period of 0.5 survives the round trip
      // through float, while 0.1 does not and clears the flag.
      table.single_periods =
          table.single_periods && std::all_of(s.periods.begin(), s.periods.end(), [](double t) {
            return static_cast<double>(static_cast<float>(t)) == t;
          });
      for (std::size_t m = 0; m < ductility.size(); ++m) {
        for (const VerifiedPoint& pt : s.points[m]) {
          SpectrumRow row;
          row.record = r;
          row.damping = damping[d];
          row.ductility = ductility[m];
          row.nsub = nsub;
          row.period = pt.period;
          row.status = row_status(pt.status);
          row.found = row.status == RowStatus::found;
          row.solutions = pt.solutions;
          // Unlike in make_table, a strength is entered only for the status found; other rows keep
          // their period, status and number of solutions.
          if (row.found) {
            set_strength_columns(row, pt.strength, pt.elastic_strength);
            row.achieved = pt.achieved;
          }
          table.rows.push_back(std::move(row));
        }
      }
    }
  }
  return table;
}

}  // namespace torvek::cli
