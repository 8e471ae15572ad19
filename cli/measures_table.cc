/*
 * Turns a finished MeasuresTable into its CSV and JSON forms and into the models of the two plots.
 * The writers take their columns from intensity_measure_columns, whose member pointers fetch the
 * values, so header, units and cells cannot drift apart. The plots share curves, which picks its
 * two vectors by member pointer, fits the axes and builds the legend; each caller then adds its
 * labels. A result's record is found through table.measured throughout.
 */
#include "measures_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "table_text.hpp"
#include "table_writers.hpp"

namespace torvek::cli {
namespace {

// Curves of one quantity per record, in the plots' colours, with axes fitted to them.
PlotModel curves(const MeasuresTable& table, std::string title, bool log_axes,
                 std::vector<double> IntensityMeasures::*x,
                 std::vector<double> IntensityMeasures::*y) {
  PlotModel plot;
  plot.title = std::move(title);
  // With a single record its name goes in the title; with several the legend tells them apart.
  if (table.measured.size() == 1)
    plot.title += fmt::format(" — {}", valid_utf8(table.records[table.measured[0]].name));
  plot.log_x = plot.log_y = log_axes;
  // Starting the lows at infinity lets the first point set them, and a low still infinite after
  // the loop means that no point was kept.
  double x_low = std::numeric_limits<double>::infinity(), x_top = 0;
  double y_low = std::numeric_limits<double>::infinity(), y_top = 0;
  // Colours go by position among the results, so a record has the same colour in both plots.
  const std::vector<Colour> colours = distinct_colours(table.results.size());
  for (std::size_t r = 0; r < table.results.size(); ++r) {
    const IntensityMeasures& m = table.results[r];
    Series s;
    s.record = valid_utf8(table.records[table.measured[r]].name);
    s.label = s.record;
    s.stroke.colour = colours[r];
    s.stroke.width = 1.6;
    std::vector<Point> run;
    const std::vector<double>&xs = m.*x, &ys = m.*y;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // A logarithmic axis has no place for zero or less, so such points, the one at frequency 0
      // for example, are dropped and do not affect the limits.
      if (log_axes && !(xs[i] > 0 && ys[i] > 0)) continue;
      run.push_back({xs[i], ys[i]});
      x_low = std::min(x_low, xs[i]);
      x_top = std::max(x_top, xs[i]);
      y_low = std::min(y_low, ys[i]);
      y_top = std::max(y_top, ys[i]);
    }
    // A record without points gets no run but keeps its series and its legend row.
    if (!run.empty()) s.runs.push_back(std::move(run));
    // Must come before the move below, which empties s.
    plot.legend.push_back({s.label, LegendRow::Kind::line, s.stroke});
    plot.series.push_back(std::move(s));
  }
  if (!std::isfinite(x_low)) x_low = 0.1, x_top = 10, y_low = 0.01, y_top = 1;
  plot.x_ticks = log_axes ? log_ticks(x_low, x_top) : nice_ticks(x_top, 8);
  // Logarithmic axes start at their first tick, linear ones at 0, so linear curves are expected
  // not to go negative.
  plot.x_min = log_axes ? plot.x_ticks.front() : 0;
  plot.x_max = plot.x_ticks.back();
  // The linear axis gets 3 % of headroom, which keeps the highest curve off the top edge.
  plot.y_ticks = log_axes ? log_ticks(y_low, y_top) : nice_ticks(y_top * 1.03, 6);
  plot.y_min = log_axes ? plot.y_ticks.front() : 0;
  plot.y_max = plot.y_ticks.back();
  // Grows the plot with its legend: 142 fixed plus 20 a row, so 20 records need 542. The model's
  // own height is kept when it is larger.
  plot.height =
      std::max(plot.height, 48.0 + 78.0 + 16.0 + 20.0 * static_cast<double>(plot.legend.size()));
  return plot;
}

}  // namespace

// Has one row per measured record. Failed and unread ones are not mentioned here; the JSON form
// lists them.
bool write_measures_csv(const MeasuresTable& table, std::FILE* out) {
  std::string text = "record";
  for (const MeasureColumn& c : intensity_measure_columns()) text += fmt::format(",{}", c.name);
  text += '\n';
  for (std::size_t r = 0; r < table.results.size(); ++r) {
    text += csv_field(table.records[table.measured[r]].name);
    for (const MeasureColumn& c : intensity_measure_columns()) {
      // A measure the record does not have (the mean period of an unevenly sampled one) is empty.
      const double v = table.results[r].*c.value;
      // An unavailable value still writes its comma, so later cells stay under their headers. The
      // {} format gives the shortest text that reads back as the same double.
      text += std::isfinite(v) ? fmt::format(",{}", v) : std::string(",");
    }
    text += '\n';
  }
  return put(out, text);
}

bool write_measures_json(const MeasuresTable& table, std::string_view version, std::FILE* out) {
  nlohmann::ordered_json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["analysis"] = "measures";
  doc["konno_ohmachi_b"] = table.konno_ohmachi_b;
  // The record column is added by hand, as it is not a measure; it therefore has no entry in
  // units.
  nlohmann::ordered_json columns = nlohmann::ordered_json::array({"record"});
  nlohmann::ordered_json units = nlohmann::ordered_json::object();
  for (const MeasureColumn& c : intensity_measure_columns()) {
    columns.push_back(c.name);
    units[std::string(c.name)] = c.unit;
  }
  doc["columns"] = std::move(columns);
  doc["units"] = std::move(units);
  nlohmann::ordered_json recs = nlohmann::ordered_json::array();
  for (const RecordInfo& rec : table.records)
    recs.push_back(record_json<nlohmann::ordered_json>(rec));
  doc["records"] = std::move(recs);
  nlohmann::ordered_json failed = nlohmann::ordered_json::array();
  // f.record indexes table.records directly, unlike the r of the rows, which goes through
  // measured.
  for (const FailedMeasures& f : table.failed) {
    failed.push_back({{"record", table.records[f.record].name}, {"error", f.error}});
  }
  doc["failed"] = std::move(failed);
  nlohmann::ordered_json unread = nlohmann::ordered_json::array();
  for (const UnreadFile& u : table.unread) unread.push_back({{"path", u.path}, {"error", u.error}});
  doc["unread"] = std::move(unread);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (std::size_t r = 0; r < table.results.size(); ++r) {
    nlohmann::ordered_json row;
    row["record"] = table.records[table.measured[r]].name;
    for (const MeasureColumn& c : intensity_measure_columns()) {
      const double v = table.results[r].*c.value;
      if (std::isfinite(v)) {
        row[std::string(c.name)] = v;
      } else {
        // JSON has no NaN or infinity. Writing null keeps the key, so each row has the same set of
        // columns.
        row[std::string(c.name)] = nullptr;
      }
    }
    rows.push_back(std::move(row));
  }
  doc["rows"] = std::move(rows);
  // Bytes in names or paths that are not valid UTF-8 are replaced instead of making dump throw.
  const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return put(out, text);
}

PlotModel make_husid_plot(const MeasuresTable& table) {
  PlotModel plot =
      curves(table, "Husid plot", false, &IntensityMeasures::time, &IntensityMeasures::husid);
  plot.x_label = "Time t (s)";
  plot.y_label = "Arias intensity / its total";
  // The curve ends at 1, and the headroom added in curves would ask for ticks up to 1.03. Ticks
  // for exactly 1 replace them, and y_max must be set again to match.
  plot.y_ticks = nice_ticks(1.0, 5);
  plot.y_max = plot.y_ticks.back();
  return plot;
}

PlotModel make_fourier_plot(const MeasuresTable& table) {
  // Uses the smoothed spectrum on log axes; the unsmoothed one is left to the Fourier table.
  PlotModel plot = curves(
      table, fmt::format("Fourier amplitude spectrum, Konno-Ohmachi b = {}", table.konno_ohmachi_b),
      true, &IntensityMeasures::smooth_frequency, &IntensityMeasures::smooth_amplitude);
  plot.x_label = "Frequency f (Hz)";
  plot.y_label = "Fourier amplitude (m/s)";
  return plot;
}

}  // namespace torvek::cli
