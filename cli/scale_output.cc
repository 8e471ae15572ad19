/*
 * Turns a finished ScaleReport into a CSV table, a list of factors, a JSON document or a plot
 * model. Nothing is scaled anew here except the curves drawn from unscaled spectra, and the
 * per-record lists are read side by side by one index, so they must have the same length and
 * order. The three text writers build their whole text in memory and hand it to put, whose result
 * they return. In the plot, one helper cuts every curve at its gaps and gathers the bounds from
 * which the axes are set at the end.
 */
#include "scale_output.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace torvek::cli {
namespace {

// A short write, as on a full disk, gives false.
bool put(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string csv(std::string_view text) {
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
  std::string q = "\"";
  for (char c : text) {
    // A quote inside the field is doubled: 5" pipe becomes "5"" pipe".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

bool write_scale_csv(const ScaleReport& r, std::FILE* out) {
  std::string text =
      "file,record,scale,individual_scale,suite_factor,misfit,mean_ratio,min_ratio,max_ratio\n";
  for (std::size_t i = 0; i < r.records.size(); ++i) {
    const RecordScale& s = r.result.records[i];
    // The numbers are printed as the shortest decimals that read back to the same doubles. The
    // suite factor belongs to the whole run and is repeated on each row.
    text += fmt::format("{},{},{},{},{},{},{},{},{}\n", csv(r.records[i].path),
                        csv(r.records[i].name), s.scale, s.individual, r.result.suite_factor,
                        s.misfit, s.mean_ratio, s.min_ratio, s.max_ratio);
  }
  return put(out, text);
}

bool write_scale_factors(const ScaleReport& r, std::FILE* out) {
  std::string text = "file,scale\n";
  for (std::size_t i = 0; i < r.records.size(); ++i) {
    // This is the final scale, not the individual one, so a reader of the list needs no suite
    // factor.
    text += fmt::format("{},{}\n", csv(r.records[i].path), r.result.records[i].scale);
  }
  return put(out, text);
}

bool write_scale_json(const ScaleReport& r, std::string_view version, std::FILE* out) {
  // The ordered type keeps the keys in the order they are set below; the plain json type would
  // sort them by name.
  nlohmann::ordered_json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["analysis"] = "scale";
  doc["target"] = r.target.description;
  doc["quantity"] = "psa (g)";
  doc["damping"] = r.damping;
  doc["method"] = r.method;
  // Written only for the method that uses it, so its absence says the fit was made over the range.
  if (r.options.method == ScaleMethod::at_period) doc["at_period"] = r.options.at_period;
  doc["range"] = {r.options.range_min, r.options.range_max};
  doc["suite_ratio"] = r.options.suite_ratio;
  doc["suite_factor"] = r.result.suite_factor;
  doc["min_mean_ratio"] = r.result.min_mean_ratio;
  nlohmann::ordered_json recs = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < r.records.size(); ++i) {
    const RecordScale& s = r.result.records[i];
    // A list of pairs that each start with a string becomes an object, whereas the two plain
    // numbers of "range" above become an array.
    recs.push_back({{"file", r.records[i].path},
                    {"record", r.records[i].name},
                    {"scale", s.scale},
                    {"individual_scale", s.individual},
                    {"misfit", s.misfit},
                    {"mean_ratio", s.mean_ratio},
                    {"min_ratio", s.min_ratio},
                    {"max_ratio", s.max_ratio}});
  }
  doc["records"] = std::move(recs);
  // The curves of the plot: the target and the scaled suite's mean at every period (null where a
  // table target has no value).
  nlohmann::ordered_json target = nlohmann::ordered_json::array();
  for (double v : r.result.target) {
    target.push_back(std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json());
  }
  doc["periods"] = r.periods;
  doc["target_sa"] = std::move(target);
  doc["mean_sa"] = r.result.mean;
  doc["in_range"] = r.result.in_range;
  if (!r.ductilities.empty()) {
    nlohmann::ordered_json cy = nlohmann::ordered_json::array();
    for (std::size_t d = 0; d < r.ductilities.size(); ++d) {
      nlohmann::ordered_json values = nlohmann::ordered_json::array();
      // A period at which some record has no strength has a NaN mean, and JSON has no NaN, so it
      // is written as null and the list keeps one entry per period.
      for (double v : r.mean_cy[d]) {
        values.push_back(std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json());
      }
      cy.push_back({{"ductility", r.ductilities[d]}, {"mean_cy", std::move(values)}});
    }
    doc["constant_ductility"] = std::move(cy);
  }
  // A path or name need not be valid UTF-8. By default dump would throw on such bytes; here they
  // are replaced and the document is still written.
  return put(out, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

PlotModel make_scale_plot(const ScaleReport& r, bool log_x, bool log_y) {
  PlotModel plot;
  plot.title = fmt::format("Scaled suite against the target, {:g} to {:g} s", r.options.range_min,
                           r.options.range_max);
  plot.x_label = "Period T (s)";
  plot.y_label =
      fmt::format("Pseudo-spectral acceleration PSA (g), ξ = {:.4g} %", r.damping * 100.0);
  plot.log_x = log_x;
  plot.log_y = log_y;
  // The lows start at infinity so that the first point drawn replaces them. If no point is drawn
  // they stay infinite, which is tested before the ticks are made.
  double x_low = std::numeric_limits<double>::infinity(), x_top = 0;
  double y_low = std::numeric_limits<double>::infinity(), y_top = 0;
  // Multiplies the values by the factor and splits them at gaps, so no line is drawn across
  // missing periods: 0.2, NaN, 0.3, 0.4 gives a run of one point and a run of two. It also widens
  // the axis bounds, so each curve must be made before the ticks.
  auto curve = [&](const std::vector<double>& values, double factor) {
    std::vector<std::vector<Point>> runs(1);
    for (std::size_t k = 0; k < r.periods.size(); ++k) {
      const double v = values[k] * factor;
      // A logarithmic axis has no place for zero or below, so such a value counts as a gap there.
      if (!std::isfinite(v) || (log_y && !(v > 0))) {
        // A new run is opened only after one with points, so several gaps in a row leave no empty
        // runs between.
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      runs.back().push_back({r.periods[k], v});
      x_low = std::min(x_low, r.periods[k]);
      x_top = std::max(x_top, r.periods[k]);
      y_low = std::min(y_low, v);
      y_top = std::max(y_top, v);
    }
    if (runs.back().empty()) runs.pop_back();
    return runs;
  };
  // From three records on, the single curves turn into a thin grey background with one shared
  // legend row; with one or two, each has its own colour and row.
  const bool suite = r.records.size() >= 3;
  for (std::size_t i = 0; i < r.records.size(); ++i) {
    Series s;
    s.record = valid_utf8(r.records[i].name);
    s.damping = r.damping;
    s.ductility = 1;
    s.kind = suite ? "record" : "curve";
    // Counting from i + 1 leaves colour 0 to the mean.
    s.stroke.colour = suite ? Colour{0.72, 0.72, 0.72} : series_colour(i + 1);
    s.stroke.width = suite ? 1.0 : 1.6;
    s.label = fmt::format("{} × {:.4g}", s.record, r.result.records[i].scale);
    s.runs = curve(r.psa[i], r.result.records[i].scale);
    if (!suite) plot.legend.push_back({s.label, LegendRow::Kind::line, s.stroke});
    plot.series.push_back(std::move(s));
  }
  if (suite) {
    plot.legend.push_back({fmt::format("{} scaled records", r.records.size()),
                           LegendRow::Kind::line, plot.series.front().stroke});
  }
  Series mean;
  mean.kind = "median";
  mean.label = "mean of the scaled suite";
  mean.stroke = {series_colour(0), 2.4, {}};
  // The factor is 1 because this mean is already that of the scaled spectra.
  mean.runs = curve(r.result.mean, 1.0);
  plot.legend.push_back({mean.label, LegendRow::Kind::line, mean.stroke});
  plot.series.push_back(std::move(mean));
  Series target;
  target.kind = "median";
  target.label = valid_utf8(r.target.description);
  target.stroke = {Colour{0, 0, 0}, 2.4, {}};
  target.runs = curve(r.result.target, 1.0);
  plot.legend.push_back({target.label, LegendRow::Kind::line, target.stroke});
  plot.series.push_back(std::move(target));
  // The scaled suite's constant-ductility strengths beside its elastic spectra: Cy = Fy / (m g) is
  // the yield strength in g, so it shares the axis with PSA (Cy at mu = 1 is the peak elastic
  // force, close to PSA).
  for (std::size_t d = 0; d < r.ductilities.size(); ++d) {
    Series cy;
    cy.kind = "median";
    cy.ductility = r.ductilities[d];
    cy.label = fmt::format("mean Cy of the scaled suite, μ = {:g}", r.ductilities[d]);
    // With one or two records these colours repeat theirs, and the dash tells the curves apart.
    cy.stroke = {series_colour(d + 1), 2.0, series_dash(1)};
    cy.runs = curve(r.mean_cy[d], 1.0);
    plot.legend.push_back({cy.label, LegendRow::Kind::line, cy.stroke});
    plot.series.push_back(std::move(cy));
  }
  // A ratio of 0 means no suite scaling was asked for, and at 1 the line would lie on the target
  // itself.
  if (r.options.suite_ratio > 0 && r.options.suite_ratio != 1) {
    Series floor;
    floor.kind = "median";
    floor.label = fmt::format("{:g} × target", r.options.suite_ratio);
    floor.stroke = {Colour{0, 0, 0}, 1.4, {6, 4}};
    // NaN outside the range makes the helper cut the line there, so it shows only where the suite
    // ratio applies. With a ratio of 0.9, a target of 1.0 g is drawn at 0.9 g.
    std::vector<double> in_range(r.periods.size(), std::nan(""));
    for (std::size_t k = 0; k < r.periods.size(); ++k) {
      if (r.result.in_range[k]) in_range[k] = r.result.target[k];
    }
    floor.runs = curve(in_range, r.options.suite_ratio);
    plot.legend.push_back({floor.label, LegendRow::Kind::line, floor.stroke});
    plot.series.push_back(std::move(floor));
  }
  // With nothing drawn, fixed bounds still give the axes their ticks.
  if (!std::isfinite(x_low)) x_low = 0.01, x_top = 4, y_low = 0.01, y_top = 1;
  plot.x_ticks = log_x ? log_ticks(x_low, x_top) : nice_ticks(x_top, 8);
  // A logarithmic axis can't begin at 0, so it begins at its first tick.
  plot.x_min = log_x ? plot.x_ticks.front() : 0;
  plot.x_max = plot.x_ticks.back();
  // The factor leaves some room above the highest curve: a top of 1.0 asks for ticks up to 1.03.
  plot.y_ticks = log_y ? log_ticks(y_low, y_top) : nice_ticks(y_top * 1.03, 6);
  plot.y_min = log_y ? plot.y_ticks.front() : 0;
  plot.y_max = plot.y_ticks.back();
  // The figure grows with its legend, 20 for each row: ten rows need 142 + 200 = 342. A default
  // height above that is kept.
  plot.height =
      std::max(plot.height, 48.0 + 78.0 + 16.0 + 20.0 * static_cast<double>(plot.legend.size()));
  return plot;
}

}  // namespace torvek::cli
