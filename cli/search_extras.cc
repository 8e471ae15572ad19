#include "search_extras.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "torvek/ductility.hpp"

namespace torvek::cli {

void add_spectrum_extras(SpectrumTable& table, std::span<const BatchRecord> records,
                         std::int32_t nsub, unsigned threads) {
  // The strengths searched (Cy, in g) and the records are in g, so lengths come out in g s^2 and energies in
  // (g s)^2: the standard gravity turns them into m and (m/s)^2, the unit of the table's dy and du.
  const double g = records::standard_gravity(records::Unit::m_s2);
  table.has_extras = true;
  for (std::size_t first = 0; first < table.rows.size();) {
    const SpectrumRow& head = table.rows[first];
    std::size_t end = first;
    while (end < table.rows.size() && table.rows[end].record == head.record &&
           table.rows[end].damping == head.damping && table.rows[end].ductility == head.ductility) {
      ++end;
    }
    DuctilityParameters p;
    p.nsub = nsub;
    p.damping_ratio = head.damping;
    p.threads = threads;
    p.spring = table.spring;
    std::vector<double> strengths;
    for (std::size_t i = first; i < end; ++i) {
      p.periods.push_back(table.rows[i].period);
      const auto& fy = table.rows[i].cy;
      strengths.push_back(fy && *fy > 0.0 ? *fy : std::numeric_limits<double>::quiet_NaN());
    }
    const BatchRecord& r = records[head.record];
    const DuctilitySpectrum s = demands_at_strengths(r.time, r.accel, p, strengths);
    for (std::size_t i = first; i < end; ++i) {
      const DuctilityPoint& d = s.points[i - first];
      if (std::isnan(strengths[i - first])) continue;
      table.rows[i].extras =
          SpectrumExtras{d.residual_displacement * g, d.hysteretic_energy * g * g,
                         d.input_energy * g * g, d.yield_excursions, d.inelastic_ratio};
    }
    first = end;
  }
}

}  // namespace torvek::cli
