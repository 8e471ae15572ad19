#include "plot.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace torvek::cli {
namespace {

// Ten colours that stay apart for colour-blind readers and in greyscale print (the Tableau 10 set).
constexpr Colour kPalette[] = {
    {0.122, 0.467, 0.706}, {1.000, 0.498, 0.055}, {0.173, 0.627, 0.173}, {0.839, 0.153, 0.157},
    {0.580, 0.404, 0.741}, {0.549, 0.337, 0.294}, {0.890, 0.467, 0.761}, {0.498, 0.498, 0.498},
    {0.737, 0.741, 0.133}, {0.090, 0.745, 0.812},
};
constexpr std::size_t kPaletteSize = std::size(kPalette);

// Damping ratios are told apart by the dash pattern, ductilities (and records) by colour.
const std::vector<double> kDashes[] = {{}, {7, 4}, {2, 3}, {9, 3, 2, 3}, {4, 2, 4, 6}};
constexpr std::size_t kDashCount = std::size(kDashes);

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kGrid{0.88, 0.88, 0.88};
constexpr Colour kGrey{0.35, 0.35, 0.35};

std::string percent(double ratio) { return fmt::format("{:.4g}", ratio * 100.0); }

// A rough text width for layout: SVG has no text metrics, and DejaVu Sans averages about 0.58 em.
// Bold runs about 0.66 em.
double text_width(std::string_view text, double size, bool bold = false) {
  std::size_t glyphs = 0;
  for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;  // count UTF-8 lead bytes only
  return static_cast<double>(glyphs) * (bold ? 0.66 : 0.58) * size;
}

// Cuts a legend line that would not fit, with an ellipsis: long file names are common.
std::string fit_text(const std::string& text, double size, bool bold, double room) {
  if (text_width(text, size, bold) <= room) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
    if (text_width(out + text.substr(i, len) + "…", size, bold) > room) break;
    out += text.substr(i, len);
    i += len;
  }
  return out + "…";
}

std::string tick_label(double value) { return fmt::format("{:.6g}", value); }

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte (no overlong forms, no surrogates)
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::vector<double> nice_ticks(double max, int target) {
  if (!(max > 0) || !std::isfinite(max)) max = 1;
  const double raw = max / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = m * magnitude;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  const int count = static_cast<int>(std::ceil(max / step - 1e-9));
  for (int i = 0; i <= count; ++i) ticks.push_back(i * step);
  return ticks;
}

PlotModel make_plot(const SpectrumTable& table) {
  PlotModel plot;
  plot.title = "Constant-ductility strength spectra";
  if (table.records.size() == 1) plot.title += fmt::format(" — {}", valid_utf8(table.records.front().name));
  plot.x_label = "Period T (s)";
  plot.y_label = "Yield strength coefficient Cy = Fy / (m·g)  (–)";

  double y_top = 0;
  const std::size_t nm = std::max<std::size_t>(table.ductility.size(), 1);
  for (std::size_t i = 0; i < table.rows.size();) {
    const SpectrumRow& first = table.rows[i];
    Series s;
    s.record = valid_utf8(table.records[first.record].name);
    s.damping = first.damping;
    s.ductility = first.ductility;
    const auto d = static_cast<std::size_t>(
        std::find(table.damping.begin(), table.damping.end(), first.damping) - table.damping.begin());
    const auto m = static_cast<std::size_t>(
        std::find(table.ductility.begin(), table.ductility.end(), first.ductility) -
        table.ductility.begin());
    s.stroke.colour = kPalette[(first.record * nm + m) % kPaletteSize];
    s.stroke.width = 1.8;
    s.stroke.dash = kDashes[d % kDashCount];
    s.label = fmt::format("ξ = {} %, μ = {:g}", percent(first.damping), first.ductility);
    if (plot.series.empty() || plot.series.back().record != s.record) plot.legend.push_back({s.record, -1});
    plot.legend.push_back({s.label, static_cast<int>(plot.series.size())});

    std::vector<Point> run;
    for (; i < table.rows.size(); ++i) {
      const SpectrumRow& row = table.rows[i];
      if (row.record != first.record || row.damping != first.damping ||
          row.ductility != first.ductility) {
        break;
      }
      if (row.found && row.cy) {
        run.push_back({row.period, *row.cy});
        y_top = std::max(y_top, *row.cy);
      } else {
        ++plot.abandoned;
        if (!run.empty()) s.runs.push_back(std::move(run));
        run.clear();
      }
    }
    if (!run.empty()) s.runs.push_back(std::move(run));
    plot.series.push_back(std::move(s));
  }

  plot.x_min = 0;
  plot.x_max = 4;
  plot.x_ticks = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
  plot.y_ticks = nice_ticks(y_top * 1.03, 6);  // headroom: a peak does not run along the frame
  plot.y_min = 0;
  plot.y_max = plot.y_ticks.back();
  return plot;
}

void draw_plot(const PlotModel& plot, Canvas& canvas) {
  constexpr double kFont = 13;
  constexpr double kLegendRow = 20;
  constexpr double kSample = 34;

  double legend_text = 0;
  for (const LegendRow& row : plot.legend) {
    legend_text = std::max(legend_text, row.series < 0 ? text_width(row.text, kFont, true)
                                                       : kSample + 8 + text_width(row.text, kFont));
  }
  const double legend_w = std::min(std::max(legend_text + 24, 150.0), plot.width * 0.32);
  const double legend_room = legend_w - 20;  // for text, inside the box

  const double x0 = 78, y0 = 48;
  const double x1 = plot.width - legend_w - 36, y1 = plot.height - 78;
  auto px = [&](double x) { return x0 + (x - plot.x_min) / (plot.x_max - plot.x_min) * (x1 - x0); };
  auto py = [&](double y) { return y1 - (y - plot.y_min) / (plot.y_max - plot.y_min) * (y1 - y0); };

  canvas.rect(0, 0, plot.width, plot.height, &kWhite, nullptr);
  canvas.text({plot.width / 2, 28}, plot.title, 16, Anchor::middle, false, true, "title");

  // Grid, frame, ticks and axis labels.
  canvas.begin_group("axes");
  const Stroke grid{kGrid, 1, {}};
  const Stroke frame{kBlack, 1.2, {}};
  for (double t : plot.x_ticks) {
    canvas.line({px(t), y0}, {px(t), y1}, grid);
    canvas.line({px(t), y1}, {px(t), y1 + 5}, frame);
    canvas.text({px(t), y1 + 19}, tick_label(t), kFont - 1, Anchor::middle, false, false, "x-tick");
  }
  for (double t : plot.y_ticks) {
    canvas.line({x0, py(t)}, {x1, py(t)}, grid);
    canvas.line({x0 - 5, py(t)}, {x0, py(t)}, frame);
    canvas.text({x0 - 8, py(t) + 4}, tick_label(t), kFont - 1, Anchor::end, false, false, "y-tick");
  }
  canvas.rect(x0, y0, x1 - x0, y1 - y0, nullptr, &frame);
  canvas.text({(x0 + x1) / 2, y1 + 42}, plot.x_label, kFont + 1, Anchor::middle, false, false, "x-label");
  canvas.text({x0 - 52, (y0 + y1) / 2}, plot.y_label, kFont + 1, Anchor::middle, true, false, "y-label");
  canvas.end_group();

  // The curves: found periods joined, abandoned ones left as gaps. A found period with abandoned
  // neighbours on both sides has no line to be part of, so it is drawn as a dot.
  canvas.begin_group("curves");
  for (const Series& s : plot.series) {
    canvas.begin_group("curve", {{"data-record", s.record},
                                 {"data-damping", fmt::format("{}", s.damping)},
                                 {"data-ductility", fmt::format("{}", s.ductility)},
                                 {"data-runs", fmt::format("{}", s.runs.size())}});
    std::vector<std::vector<Point>> lines;
    std::vector<Point> dots;
    for (const auto& run : s.runs) {
      if (run.size() == 1) {
        dots.push_back({px(run[0].x), py(run[0].y)});
        continue;
      }
      std::vector<Point> line;
      line.reserve(run.size());
      for (const Point& p : run) line.push_back({px(p.x), py(p.y)});
      lines.push_back(std::move(line));
    }
    if (!lines.empty()) canvas.polylines(lines, s.stroke);
    for (const Point& p : dots) canvas.dot(p, s.stroke.width * 1.4, s.stroke.colour);
    canvas.end_group();
  }
  canvas.end_group();

  // The legend sits outside the plot area, right of it, so it never hides a curve.
  canvas.begin_group("legend");
  const double lx = x1 + 18;
  const std::size_t fit = static_cast<std::size_t>(std::max(2.0, (y1 - y0 - 16) / kLegendRow));
  const bool truncated = plot.legend.size() > fit;
  const std::size_t shown = truncated ? fit - 1 : plot.legend.size();
  const double legend_h = 14 + kLegendRow * static_cast<double>(shown + (truncated ? 1 : 0));
  const Stroke box{kGrey, 0.8, {}};
  canvas.rect(lx, y0, legend_w, legend_h, &kWhite, &box);
  for (std::size_t i = 0; i < shown; ++i) {
    const LegendRow& row = plot.legend[i];
    const double y = y0 + 22 + kLegendRow * static_cast<double>(i);
    if (row.series < 0) {
      canvas.text({lx + 10, y}, fit_text(row.text, kFont, true, legend_room), kFont, Anchor::start, false,
                  true, "legend-title");
      continue;
    }
    const Series& s = plot.series[static_cast<std::size_t>(row.series)];
    canvas.begin_group("legend-entry");
    canvas.line({lx + 10, y - 4}, {lx + 10 + kSample, y - 4}, s.stroke);
    canvas.text({lx + 18 + kSample, y}, fit_text(row.text, kFont, false, legend_room - kSample - 8), kFont,
                Anchor::start, false, false, "legend-label");
    canvas.end_group();
  }
  if (truncated) {
    std::size_t hidden = 0;
    for (std::size_t i = shown; i < plot.legend.size(); ++i) hidden += plot.legend[i].series >= 0;
    const double y = y0 + 22 + kLegendRow * static_cast<double>(shown);
    canvas.text({lx + 10, y}, fmt::format("… and {} more curves", hidden), kFont, Anchor::start, false,
                false, "legend-more");
  }
  canvas.end_group();

  if (plot.abandoned > 0) {
    canvas.text({x0, plot.height - 12},
                fmt::format("Gaps: {} period{} with no strength whose demand is inside the band "
                            "(the table's status says why).",
                            plot.abandoned, plot.abandoned == 1 ? "" : "s"),
                kFont - 2, Anchor::start, false, false, "note");
  }
}

}  // namespace torvek::cli
