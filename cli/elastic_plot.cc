#include "elastic_plot.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace torvek::cli {

PlotModel make_elastic_plot(const ElasticTable& table) {
  PlotModel plot;
  plot.title = "Elastic response spectra";
  if (table.records.size() == 1) plot.title += fmt::format(" — {}", valid_utf8(table.records.front().name));
  plot.x_label = "Period T (s)";
  plot.y_label = "Pseudo-spectral acceleration PSA (g)";

  double y_top = 0;
  for (std::size_t i = 0; i < table.rows.size();) {
    const ElasticRow& first = table.rows[i];
    const RecordInfo& rec = table.records[first.record];
    Series s;
    s.record = valid_utf8(rec.name);
    s.damping = first.damping;
    s.ductility = 1;
    const auto d = static_cast<std::size_t>(
        std::find(table.damping.begin(), table.damping.end(), first.damping) - table.damping.begin());
    // Records by colour, damping ratios by colour and dash, as in the strength-spectrum plot.
    s.stroke.colour = series_colour(first.record * table.damping.size() + d);
    s.stroke.width = 1.8;
    s.stroke.dash = series_dash(d);
    s.label = fmt::format("ξ = {:.4g} %", first.damping * 100.0);
    if (plot.series.empty() || plot.series.back().record != s.record) plot.legend.push_back({s.record, -1});
    plot.legend.push_back({s.label, static_cast<int>(plot.series.size())});

    const double g = records::standard_gravity(rec.unit);
    std::vector<Point> run;
    for (; i < table.rows.size() && table.rows[i].record == first.record && table.rows[i].damping == first.damping;
         ++i) {
      const double psa_g = table.rows[i].psa / g;
      run.push_back({table.rows[i].period, psa_g});
      y_top = std::max(y_top, psa_g);
    }
    s.runs.push_back(std::move(run));
    plot.series.push_back(std::move(s));
  }

  const double t_max = table.periods.empty() ? 4.0 : table.periods.back();
  plot.x_ticks = nice_ticks(t_max, 8);
  plot.x_min = 0;
  plot.x_max = plot.x_ticks.back();
  plot.y_ticks = nice_ticks(y_top * 1.03, 6);  // headroom: a peak does not run along the frame
  plot.y_min = 0;
  plot.y_max = plot.y_ticks.back();
  return plot;
}

}  // namespace torvek::cli
