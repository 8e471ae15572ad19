#include "result_table.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace torvek::cli {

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

records::Unit displacement_base(records::Unit unit) {
  return unit == records::Unit::g || unit == records::Unit::unknown ? records::Unit::m_s2 : unit;
}

std::string_view displacement_unit_name(records::Unit unit) {
  switch (displacement_base(unit)) {
    case records::Unit::cm_s2: return "cm";
    case records::Unit::in_s2: return "in";
    default: return "m";
  }
}

double displacement_factor(records::Unit unit) {
  if (unit == records::Unit::g) return records::standard_gravity(records::Unit::m_s2);
  return 1.0;
}

SpectrumTable make_table(std::vector<RecordInfo> records, std::span<const double> damping,
                         std::span<const double> ductility, std::int32_t nsub,
                         std::span<const BatchResult> results) {
  SpectrumTable table;
  table.records = std::move(records);
  table.damping.assign(damping.begin(), damping.end());
  table.ductility.assign(ductility.begin(), ductility.end());
  table.nsub = nsub;

  const auto elastic = std::find(ductility.begin(), ductility.end(), 1.0);
  table.has_reduction = elastic != ductility.end();
  const std::size_t elastic_index = static_cast<std::size_t>(elastic - ductility.begin());

  const std::size_t nd = damping.size();
  const std::size_t nm = ductility.size();
  auto job_index = [&](std::size_t r, std::size_t d, std::size_t m) { return (r * nd + d) * nm + m; };

  table.rows.reserve(results.size() * kPeriodCount);
  for (std::size_t r = 0; r < table.records.size(); ++r) {
    const records::Unit unit = table.records[r].unit;
    const double gravity = records::standard_gravity(unit);
    const double to_length = displacement_factor(unit);
    for (std::size_t d = 0; d < nd; ++d) {
      const BatchResult* reference =
          table.has_reduction ? &results[job_index(r, d, elastic_index)] : nullptr;
      for (std::size_t m = 0; m < nm; ++m) {
        const BatchResult& result = results[job_index(r, d, m)];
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
          row.period = pr.period;
          row.found = pr.found;
          row.integrations = pr.integrations;
          if (pr.found) {
            const double fy = pr.strength;
            // The circular frequency of the period as tabulated, in double precision. The engine
            // forms its stiffness from a single-precision pi and reciprocal; that differs in the
            // seventh digit and is an artefact of the routine, not something to report.
            const double omega = 2.0 * std::numbers::pi / pr.period;
            row.strength = fy;
            row.cy = fy / gravity;
            row.dy = fy / (omega * omega) * to_length;
            row.du = ductility[m] * *row.dy;
            if (reference != nullptr && reference->spectrum) {
              const PeriodResult& e = reference->spectrum->periods[p];
              if (e.found && fy > 0) row.reduction = e.strength / fy;
            }
          }
          table.rows.push_back(std::move(row));
        }
      }
    }
  }
  return table;
}

}  // namespace torvek::cli
