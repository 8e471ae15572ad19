#include "elastic_plot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "plot_marks.hpp"

namespace torvek::cli {

PlotModel make_elastic_plot(const ElasticTable& table, bool log_x, bool log_y) {
  PlotModel plot;
  plot.title = "Elastic response spectra";
  if (table.records.size() == 1)
    plot.title += fmt::format(" — {}", valid_utf8(table.records.front().name));
  plot.x_label = "Period T (s)";
  plot.y_label = "Pseudo-spectral acceleration PSA (g)";
  plot.log_x = log_x;
  plot.log_y = log_y;

  double x_low = std::numeric_limits<double>::infinity(), x_top = 0;
  double y_low = std::numeric_limits<double>::infinity(), y_top = 0;
  // One colour per record and damping, none twice however many curves (the palette while it
  // lasts, then evenly spaced hues).
  const std::vector<Colour> colours =
      distinct_colours(std::max<std::size_t>(table.records.size() * table.damping.size(), 1));
  for (std::size_t i = 0; i < table.rows.size();) {
    const ElasticRow& first = table.rows[i];
    const RecordInfo& rec = table.records[first.record];
    Series s;
    s.record = valid_utf8(rec.name);
    s.damping = first.damping;
    s.ductility = 1;
    const auto d = static_cast<std::size_t>(
        std::find(table.damping.begin(), table.damping.end(), first.damping) -
        table.damping.begin());
    // Records by colour, damping ratios by colour and dash, as in the strength-spectrum plot.
    const std::size_t key = first.record * table.damping.size() + d;
    s.stroke.colour = colours.at(key);
    s.stroke.width = 1.8;
    s.stroke.dash = series_dash(d);
    // The marker follows the colour: in grey print it keeps the records apart.
    s.marker = series_marker(key);
    s.label = fmt::format("ξ = {:.4g} %", first.damping * 100.0);
    if (plot.series.empty() || plot.series.back().record != s.record) {
      plot.legend.push_back({s.record, LegendRow::Kind::title, {}});
    }
    plot.legend.push_back({s.label, LegendRow::Kind::line, s.stroke, s.marker, std::nullopt});

    std::vector<Point> run;
    for (; i < table.rows.size() && table.rows[i].record == first.record &&
           table.rows[i].damping == first.damping;
         ++i) {
      const double psa_g = table.rows[i].psa;  // the table's PSA is in g whatever the record's unit
      // A zero PSA has no place on a logarithmic axis; it ends the run there.
      if (log_y && !(psa_g > 0)) {
        if (!run.empty()) s.runs.push_back(std::move(run));
        run.clear();
        continue;
      }
      run.push_back({table.rows[i].period, psa_g});
      x_low = std::min(x_low, table.rows[i].period);
      x_top = std::max(x_top, table.rows[i].period);
      y_low = std::min(y_low, psa_g);
      y_top = std::max(y_top, psa_g);
    }
    if (!run.empty()) s.runs.push_back(std::move(run));
    plot.series.push_back(std::move(s));
  }

  if (!std::isfinite(x_low)) x_low = 0.01, x_top = 4, y_low = 0.01, y_top = 1;
  plot.x_ticks = log_x ? log_ticks(x_low, x_top) : nice_ticks(x_top, 8);
  plot.x_min = log_x ? plot.x_ticks.front() : 0;
  plot.x_max = plot.x_ticks.back();
  // Headroom on a linear axis: a peak does not run along the frame.
  plot.y_ticks = log_y ? log_ticks(y_low, y_top) : nice_ticks(y_top * 1.03, 6);
  plot.y_min = log_y ? plot.y_ticks.front() : 0;
  plot.y_max = plot.y_ticks.back();
  // Tall enough for the whole legend (20 px a row, as draw_plot lays it out).
  plot.height =
      std::max(plot.height, 48.0 + 78.0 + 16.0 + 20.0 * static_cast<double>(plot.legend.size()));
  return plot;
}

}  // namespace torvek::cli
