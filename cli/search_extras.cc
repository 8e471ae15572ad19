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
  // One pass of the analysis per record and damping: its ductilities' rows follow each other, each
  // over the same periods, so every period's strengths (one per ductility) are integrated together
  // on one prepared record and one set of elastic strengths.
  for (std::size_t first = 0; first < table.rows.size();) {
    const SpectrumRow& head = table.rows[first];
    std::size_t end = first;
    while (end < table.rows.size() && table.rows[end].record == head.record &&
           table.rows[end].damping == head.damping) {
      ++end;
    }
    std::size_t periods = 0;  // the rows of the first ductility
    while (first + periods < end && table.rows[first + periods].ductility == head.ductility)
      ++periods;
    // Every ductility over the same periods (a job that failed has no rows); otherwise each
    // ductility on its own.
    bool same_periods = (end - first) % periods == 0;
    for (std::size_t i = first + periods; same_periods && i < end; ++i)
      same_periods = table.rows[i].period == table.rows[first + (i - first) % periods].period;
    if (!same_periods) end = first + periods;
    const std::size_t ductilities = (end - first) / periods;
    DuctilityParameters p;
    p.nsub = nsub;
    p.damping_ratio = head.damping;
    p.threads = threads;
    p.spring = table.spring;
    for (std::size_t i = first; i < first + periods; ++i) p.periods.push_back(table.rows[i].period);
    // strengths[period * ductilities + ductility], the layout demands_at_strengths takes.
    std::vector<double> strengths(periods * ductilities);
    auto row_of = [&](std::size_t period, std::size_t ductility) -> SpectrumRow& {
      return table.rows[first + ductility * periods + period];
    };
    for (std::size_t k = 0; k < ductilities; ++k) {
      for (std::size_t i = 0; i < periods; ++i) {
        const auto& fy = row_of(i, k).cy;  // the strength in g, as searched
        strengths[i * ductilities + k] =
            fy && *fy > 0.0 ? *fy : std::numeric_limits<double>::quiet_NaN();
      }
    }
    const BatchRecord& r = records[head.record];
    const DuctilitySpectrum s = demands_at_strengths(r.time, r.accel, p, strengths, ductilities);
    for (std::size_t k = 0; k < ductilities; ++k) {
      for (std::size_t i = 0; i < periods; ++i) {
        const std::size_t at = i * ductilities + k;
        if (std::isnan(strengths[at])) continue;
        const DuctilityPoint& d = s.points[at];
        row_of(i, k).extras =
            SpectrumExtras{d.residual_displacement * g, d.hysteretic_energy * g * g,
                           d.input_energy * g * g, d.yield_excursions, d.inelastic_ratio};
      }
    }
    first = end;
  }
}

}  // namespace torvek::cli
