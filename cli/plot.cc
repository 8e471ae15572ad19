#include "plot.hpp"
#include "torvek/portable_math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plot_marks.hpp"
#include "suite_summary.hpp"

namespace torvek::cli {
namespace {

// Okabe and Ito's eight colours, which stay apart for readers with any common form of colour
// blindness; the yellow, faint on white, comes last. In a greyscale print several of them meet
// in one grey: the markers (plot_marks.hpp) and dashes keep the series apart there.
constexpr Colour kPalette[] = {
    {0.000, 0.447, 0.698}, {0.835, 0.369, 0.000}, {0.000, 0.620, 0.451}, {0.800, 0.475, 0.655},
    {0.902, 0.624, 0.000}, {0.337, 0.706, 0.914}, {0.000, 0.000, 0.000}, {0.941, 0.894, 0.259},
};
constexpr std::size_t kPaletteSize = std::size(kPalette);

// Damping ratios are told apart by the dash pattern, ductilities (and records) by colour.
const std::vector<double> kDashes[] = {{}, {7, 4}, {2, 3}, {9, 3, 2, 3}, {4, 2, 4, 6}};
// Up to this many damping ratios, five, make_plot gives each its own dash pattern; beyond that it
// draws solid lines and lets colour tell the ratios apart as well.
constexpr std::size_t kDashCount = std::size(kDashes);

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kGrid{0.88, 0.88, 0.88};
constexpr Colour kGrey{0.35, 0.35, 0.35};

// Four significant digits hide the noise of the multiplication: 0.07 * 100 is 7.000000000000001 in
// double precision and prints as 7, while 0.025 still gives 2.5.
std::string percent(double ratio) { return fmt::format("{:.4g}", ratio * 100.0); }

// A rough text width for layout: SVG has no text metrics, and DejaVu Sans averages about 0.58 em.
// Bold runs about 0.66 em.
double text_width(std::string_view text, double size, bool bold = false) {
  std::size_t glyphs = 0;
  for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;  // count UTF-8 lead bytes only
  // Ten characters at size 13 come to 75.4 px, or 85.8 px in bold.
  return static_cast<double>(glyphs) * (bold ? 0.66 : 0.58) * size;
}

// Cuts a legend line that would not fit, with an ellipsis: long file names are common.
std::string fit_text(const std::string& text, double size, bool bold, double room) {
  if (text_width(text, size, bold) <= room) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
      ++len;
    if (text_width(out + text.substr(i, len) + "…", size, bold) > room) break;
    out += text.substr(i, len);
    i += len;
  }
  return out + "…";
}

// Plain decimals, except far from 1 on a logarithmic axis: 10⁻⁵ rather than 1e-05.
std::string tick_label(double value) {
  const double exponent = value > 0 ? std::round(torvek::math::log10(value)) : 0;
  if (value > 0 && (value < 1e-3 || value >= 1e5) &&
      std::abs(value / torvek::math::pow(10.0, exponent) - 1) < 1e-9) {
    static constexpr const char* kSuperscript[] = {"⁰", "¹", "²", "³", "⁴",
                                                   "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string out = "10";
    if (exponent < 0) out += "⁻";
    for (char c : std::to_string(static_cast<int>(std::abs(exponent))))
      out += kSuperscript[c - '0'];
    return out;
  }
  return fmt::format("{:.6g}", value);
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // Reads the first byte before any length check, so `s` must not be empty; valid_utf8 calls this
  // only with at least one byte left.
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte (no overlong forms, no surrogates)
  // C0 and C1 could only begin overlong forms, and bytes from F5 up would pass U+10FFFF, so they
  // are left out of the ranges and end in the final else, as do stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    // After F4 a second byte above 8F would encode a value past U+10FFFF.
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The size test must come first: it is what allows b(1), and b(2) and b(3) in the loop, to be
  // read.
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  }
  return n;
}

}  // namespace

// Well-formed sequences are copied unchanged and each byte that starts none is replaced on its
// own. The cut-off sequence E2 82 therefore gives two replacement characters.
std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      // Steps over one byte, not the length the lead byte promised, so a good character after a
      // broken lead survives: E2 41 becomes the replacement character and "A".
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
  const double magnitude = torvek::math::pow(10.0, std::floor(torvek::math::log10(raw)));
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

// Indices wrap round: the eleventh series has the colour of the first.
Colour series_colour(std::size_t index) { return kPalette[index % kPaletteSize]; }
const std::vector<double>& series_dash(std::size_t index) { return kDashes[index % kDashCount]; }

std::vector<double> log_ticks(double low, double high) {
  if (!(low > 0) || !std::isfinite(low)) low = 1;
  if (!(high > low) || !std::isfinite(high)) high = low * 10;
  // Single-precision periods sit a few parts in 10^8 off their decimals (0.01 is 0.0099999998):
  // such a value still counts as on the tick.
  constexpr double kSlack = 1e-6;
  low *= 1 + kSlack;
  high *= 1 - kSlack;
  const int first = static_cast<int>(std::floor(torvek::math::log10(low)));
  const int last = static_cast<int>(std::ceil(torvek::math::log10(high)));
  const bool fine = last - first <= 4;
  std::vector<double> all;
  for (int k = first; k <= last; ++k) {
    const double decade = torvek::math::pow(10.0, k);
    for (double m : fine ? std::vector<double>{1, 2, 5} : std::vector<double>{1})
      all.push_back(m * decade);
  }
  // From the last tick at or below `low` to the first at or above `high`.
  std::size_t a = 0, b = all.size() - 1;
  while (a + 1 < all.size() && all[a + 1] <= low) ++a;
  while (b > a + 1 && all[b - 1] >= high) --b;
  return {all.begin() + static_cast<std::ptrdiff_t>(a),
          all.begin() + static_cast<std::ptrdiff_t>(b) + 1};
}

std::vector<Colour> distinct_colours(std::size_t n) {
  std::vector<Colour> out;
  if (n <= kPaletteSize) return {kPalette, kPalette + n};
  // Hues evenly around the circle at a saturation and value that stay readable on white.
  for (std::size_t i = 0; i < n; ++i) {
    const double h = 6.0 * static_cast<double>(i) / static_cast<double>(n);
    const double s = 0.75, v = i % 2 == 0 ? 0.80 : 0.62;  // alternate brightness between neighbours
    const double c = v * s, x = c * (1 - std::abs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
      case 0:
        r = c, g = x;
        break;
      case 1:
        r = x, g = c;
        break;
      case 2:
        g = c, b = x;
        break;
      case 3:
        g = x, b = c;
        break;
      case 4:
        r = x, b = c;
        break;
      default:
        r = c, b = x;
        break;
    }
    out.push_back({r + m, g + m, b + m});
  }
  return out;
}

std::optional<PlotQuantity> parse_plot_quantity(std::string_view name) {
  if (name == "cy") return PlotQuantity::cy;
  if (name == "strength") return PlotQuantity::strength;
  if (name == "R") return PlotQuantity::reduction;
  if (name == "dy") return PlotQuantity::yield_displacement;
  if (name == "psa") return PlotQuantity::pseudo_acceleration;
  if (name == "C") return PlotQuantity::inelastic_ratio;
  return std::nullopt;
}

namespace {

std::optional<double> value_of(const SpectrumRow& row, PlotQuantity q) {
  switch (q) {
    case PlotQuantity::cy:
      return row.cy;
    case PlotQuantity::strength:
      return row.strength;
    case PlotQuantity::reduction:
      return row.reduction;
    case PlotQuantity::yield_displacement:
      return row.dy;
    // omega^2 du = ductility Fy: the pseudo-acceleration of the peak displacement, in g.
    case PlotQuantity::pseudo_acceleration:
      return row.cy ? std::optional<double>(row.ductility * *row.cy) : std::nullopt;
    case PlotQuantity::inelastic_ratio:
      return row.extras ? std::optional<double>(row.extras->inelastic_ratio) : std::nullopt;
  }
  return std::nullopt;
}

std::string y_label(PlotQuantity q, const SpectrumTable&) {
  switch (q) {
    case PlotQuantity::cy:
      return "Yield strength coefficient Cy = Fy / (m·g)  (–)";
    case PlotQuantity::strength:
      return fmt::format("Yield strength per unit mass Fy / m  ({})", kStrengthUnit);
    case PlotQuantity::reduction:
      return "Strength reduction factor R = Fe / Fy  (–)";
    case PlotQuantity::yield_displacement:
      return fmt::format("Yield displacement dy = Fy / ω²  ({})", kDisplacementUnit);
    case PlotQuantity::pseudo_acceleration:
      return "Pseudo-acceleration ω²·du = μ·Fy / m  (g)";
    case PlotQuantity::inelastic_ratio:
      return "Inelastic displacement ratio C = du / Sd  (–)";
  }
  return {};
}

std::string title_of(PlotQuantity q) {
  switch (q) {
    case PlotQuantity::reduction:
      return "Strength reduction factors";
    case PlotQuantity::yield_displacement:
      return "Yield displacements";
    case PlotQuantity::pseudo_acceleration:
      return "Constant-ductility pseudo-accelerations";
    case PlotQuantity::inelastic_ratio:
      return "Inelastic displacement ratios";
    default:
      return "Constant-ductility strength spectra";
  }
}

// The rows of one spectrum: consecutive rows of the table with the same record, damping, ductility.
struct Spectrum {
  // Positions in the table's records, damping and ductility lists; make_plot uses them both to
  // look values up and to compute colour keys.
  std::size_t record, damping, ductility;  // indices
  // Pointers into table.rows, so the table must stay unchanged while the spectra are in use.
  std::vector<const SpectrumRow*> rows;
};

std::vector<Spectrum> split(const SpectrumTable& table) {
  auto index = [](const std::vector<double>& list, double v) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), v) - list.begin());
  };
  std::vector<Spectrum> out;
  for (const SpectrumRow& row : table.rows) {
    const std::size_t d = index(table.damping, row.damping),
                      m = index(table.ductility, row.ductility);
    if (out.empty() || out.back().record != row.record || out.back().damping != d ||
        out.back().ductility != m) {
      out.push_back({row.record, d, m, {}});
    }
    out.back().rows.push_back(&row);
  }
  return out;
}

// A band's shape on the canvas (upper edge left to right, then the lower edge back): a light
// fill, and when outlined, its hatching and its two edges in the band's colour. The hatching is
// what tells overlapping bands apart; the fill alone would mix their colours.
void draw_band_shape(Canvas& canvas, const std::vector<Point>& shape, const Colour& colour,
                     bool outlined, std::size_t hatch, double f) {
  canvas.polygon(shape, colour, outlined ? 0.10 : 0.22);
  if (!outlined) return;
  const std::vector<std::vector<Point>> hatching = hatch_lines(shape, series_hatch(hatch), 6 * f);
  if (!hatching.empty()) canvas.polylines(hatching, Stroke{colour, 0.55 * f, {}});
  const auto half = static_cast<std::ptrdiff_t>(shape.size() / 2);
  const std::vector<Point> upper(shape.begin(), shape.begin() + half);
  const std::vector<Point> lower(shape.begin() + half, shape.end());
  canvas.polylines({upper, lower}, Stroke{colour, 0.9 * f, {3 * f, 2 * f}});
}

void draw_marker(Canvas& canvas, Marker marker, Point at, double radius, const Colour& colour) {
  const std::vector<Point> outline = marker_outline(marker, at, radius);
  if (!outline.empty()) canvas.polygon(outline, colour, 1.0);
}

}  // namespace

PlotModel make_plot(const SpectrumTable& table, const PlotOptions& options) {
  PlotModel plot;
  plot.log_x = options.log_x;
  plot.log_y = options.log_y;
  const PlotQuantity q = options.y;
  const bool suite = table.records.size() >= 3;
  plot.title = title_of(q);
  if (table.records.size() == 1)
    plot.title += fmt::format(" — {}", valid_utf8(table.records.front().name));
  if (suite) plot.title += fmt::format(" — {} records", table.records.size());
  plot.x_label = "Period T (s)";
  plot.y_label = y_label(q, table);

  // A point can be drawn when it has a value, and, on a logarithmic axis, the value is above zero.
  auto drawable = [&](const SpectrumRow& row) -> std::optional<Point> {
    const auto v = value_of(row, q);
    // Only strengths inside the band are drawn: an off-target or unsolved period is a gap.
    if (!row.found || !v || !std::isfinite(*v) || (options.log_y && !(*v > 0)) ||
        (options.log_x && !(row.period > 0))) {
      return std::nullopt;
    }
    return Point{row.period, *v};
  };
  double x_low = std::numeric_limits<double>::infinity(), x_top = 0;
  double y_low = std::numeric_limits<double>::infinity(), y_top = 0;
  auto extend = [&](const Point& p) {
    x_low = std::min(x_low, p.x), x_top = std::max(x_top, p.x);
    y_low = std::min(y_low, p.y), y_top = std::max(y_top, p.y);
  };
  auto runs_of = [&](const std::vector<std::optional<Point>>& points, Series& s) {
    std::vector<Point> run;
    for (const auto& p : points) {
      if (p) {
        run.push_back(*p);
        extend(*p);
      } else if (!run.empty()) {
        s.runs.push_back(std::move(run));
        run.clear();
      }
    }
    if (!run.empty()) s.runs.push_back(std::move(run));
  };

  const std::size_t nd = std::max<std::size_t>(table.damping.size(), 1);
  const std::size_t nm = std::max<std::size_t>(table.ductility.size(), 1);
  const bool dashes_tell_damping = nd <= kDashCount;
  std::vector<Spectrum> spectra = split(table);
  // The reduction factor of ductility 1 is 1 by definition: no curve to show.
  if (q == PlotQuantity::reduction) {
    std::erase_if(spectra, [&](const Spectrum& s) { return table.ductility[s.ductility] == 1.0; });
  }
  for (const Spectrum& sp : spectra) {
    for (const SpectrumRow* row : sp.rows) plot.abandoned += !row->found;
  }

  auto label_of = [&](std::size_t d, std::size_t m) {
    if (!options.label_damping) return fmt::format("μ = {:g}", table.ductility[m]);
    return fmt::format("ξ = {} %, μ = {:g}", percent(table.damping[d]), table.ductility[m]);
  };

  if (!suite) {
    // One colour per record and ductility (and damping, when there are more than the dashes).
    const std::size_t keys = table.records.size() * nm * (dashes_tell_damping ? 1 : nd);
    const std::vector<Colour> colours = distinct_colours(keys);
    for (const Spectrum& sp : spectra) {
      Series s;
      s.record = valid_utf8(table.records[sp.record].name);
      s.damping = table.damping[sp.damping];
      s.ductility = table.ductility[sp.ductility];
      const std::size_t key = dashes_tell_damping
                                  ? sp.record * nm + sp.ductility
                                  : (sp.record * nd + sp.damping) * nm + sp.ductility;
      s.stroke = {colours[key], 1.8,
                  dashes_tell_damping ? kDashes[sp.damping] : std::vector<double>{}};
      s.marker = series_marker(key);
      s.label = label_of(sp.damping, sp.ductility);
      std::vector<std::optional<Point>> points;
      for (const SpectrumRow* row : sp.rows) points.push_back(drawable(*row));
      runs_of(points, s);
      if (plot.series.empty() || plot.series.back().record != s.record) {
        plot.legend.push_back({s.record, LegendRow::Kind::title, {}});
      }
      plot.legend.push_back({s.label, LegendRow::Kind::line, s.stroke, s.marker, std::nullopt});
      plot.series.push_back(std::move(s));
    }
  } else {
    // The records, thin and grey, underneath everything.
    const Stroke grey{{0.66, 0.66, 0.66}, 0.7, {}};
    for (const Spectrum& sp : spectra) {
      Series s;
      s.kind = "record";
      s.record = valid_utf8(table.records[sp.record].name);
      s.damping = table.damping[sp.damping];
      s.ductility = table.ductility[sp.ductility];
      s.stroke = grey;
      std::vector<std::optional<Point>> points;
      for (const SpectrumRow* row : sp.rows) points.push_back(drawable(*row));
      runs_of(points, s);
      plot.series.push_back(std::move(s));
    }
    plot.legend.push_back({fmt::format("{} records, one curve each", table.records.size()),
                           LegendRow::Kind::line, grey});
    plot.legend.push_back({"16–84 % of the records",
                           LegendRow::Kind::swatch,
                           {{0.45, 0.45, 0.45}, 1, {3, 2}},
                           Marker::none,
                           std::nullopt});
    plot.legend.push_back({"Median over the records", LegendRow::Kind::title, {}});

    // Per damping and ductility: the median and the band, from the values at each period.
    const std::vector<Colour> colours = distinct_colours(dashes_tell_damping ? nm : nd * nm);
    std::map<std::pair<std::size_t, std::size_t>, std::map<double, std::vector<double>>> values;
    for (const Spectrum& sp : spectra) {
      for (const SpectrumRow* row : sp.rows) {
        auto& at = values[{sp.damping, sp.ductility}][row->period];
        if (const auto p = drawable(*row)) at.push_back(p->y);
      }
    }
    for (auto& [key, by_period] : values) {
      const auto [d, m] = key;
      const std::size_t look = dashes_tell_damping ? m : d * nm + m;
      const Colour colour = colours[look];
      Series median;
      median.kind = "median";
      median.damping = table.damping[d];
      median.ductility = table.ductility[m];
      median.stroke = {colour, 2.4, dashes_tell_damping ? kDashes[d] : std::vector<double>{}};
      median.marker = series_marker(look);
      median.label = label_of(d, m);
      Band band{table.damping[d], table.ductility[m], colour, {}, true, look};
      std::vector<std::optional<Point>> medians;
      std::vector<Point> upper, lower;
      auto close_band = [&] {
        if (upper.size() >= 2) {
          std::vector<Point> polygon = upper;
          polygon.insert(polygon.end(), lower.rbegin(), lower.rend());
          band.polygons.push_back(std::move(polygon));
        }
        upper.clear();
        lower.clear();
      };
      for (auto& [period, v] : by_period) {
        if (v.empty()) {
          medians.push_back(std::nullopt);
          close_band();
          continue;
        }
        const Statistics st = describe_values(v);
        medians.push_back(Point{period, st.median});
        if (v.size() >= 2) {
          upper.push_back({period, st.p84});
          lower.push_back({period, st.p16});
        } else {
          close_band();
        }
      }
      close_band();
      runs_of(medians, median);
      plot.legend.push_back(
          {median.label, LegendRow::Kind::line, median.stroke, median.marker, look});
      plot.series.push_back(std::move(median));
      plot.bands.push_back(std::move(band));
    }
  }

  if (!std::isfinite(x_low)) x_low = 0.01, x_top = 4, y_low = 0.01, y_top = 1;
  if (options.log_x) {
    plot.x_ticks = log_ticks(x_low, x_top);
    plot.x_min = plot.x_ticks.front();
    plot.x_max = plot.x_ticks.back();
  } else if (x_top <= 4) {
    plot.x_ticks = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
    plot.x_min = 0;
    plot.x_max = 4;
  } else {
    plot.x_ticks = nice_ticks(x_top, 8);
    plot.x_min = 0;
    plot.x_max = plot.x_ticks.back();
  }
  if (options.log_y) {
    plot.y_ticks = log_ticks(y_low, y_top);
    plot.y_min = plot.y_ticks.front();
    plot.y_max = plot.y_ticks.back();
  } else {
    plot.y_ticks = nice_ticks(y_top * 1.03, 6);  // headroom: a peak does not run along the frame
    plot.y_min = 0;
    plot.y_max = plot.y_ticks.back();
  }
  // Tall enough for the whole legend (20 px a row, as draw_plot lays it out).
  plot.height =
      std::max(plot.height, 48.0 + 78.0 + 16.0 + 20.0 * static_cast<double>(plot.legend.size()));
  return plot;
}

void draw_plot(const PlotModel& plot, Canvas& canvas) {
  // Every length below was laid out for 13-unit text and grows in proportion with it.
  const double f = plot.font_size / 13;
  const double kFont = plot.font_size;

  const double legend_w =
      plot.draw_legend ? legend_width(plot.legend, kFont, plot.width * 0.32) : 0;

  const double x0 = 78 * f, y0 = (plot.title.empty() ? 16 : 48) * f;
  const double x1 = plot.width - legend_w - (plot.draw_legend ? 36 : 16) * f,
               y1 = plot.height - (plot.x_label.empty() ? 28 : 78) * f;
  auto scale = [](double v, double lo, double hi, bool log) {
    return log ? (torvek::math::log10(v) - torvek::math::log10(lo)) / (torvek::math::log10(hi) - torvek::math::log10(lo))
               : (v - lo) / (hi - lo);
  };
  auto px = [&](double x) { return x0 + scale(x, plot.x_min, plot.x_max, plot.log_x) * (x1 - x0); };
  auto py = [&](double y) { return y1 - scale(y, plot.y_min, plot.y_max, plot.log_y) * (y1 - y0); };

  canvas.rect(0, 0, plot.width, plot.height, &kWhite, nullptr);
  if (!plot.title.empty())
    canvas.text({plot.width / 2, 28 * f}, plot.title, 16 * f, Anchor::middle, false, true, "title");

  // Grid, frame, ticks and axis labels.
  canvas.begin_group("axes");
  const Stroke grid{kGrid, 1, {}};
  const Stroke frame{kBlack, 1.2, {}};
  for (double t : plot.x_ticks) {
    canvas.line({px(t), y0}, {px(t), y1}, grid);
    canvas.line({px(t), y1}, {px(t), y1 + 5 * f}, frame);
    canvas.text({px(t), y1 + 19 * f}, tick_label(t), kFont - 1, Anchor::middle, false, false, "x-tick");
  }
  for (double t : plot.y_ticks) {
    canvas.line({x0, py(t)}, {x1, py(t)}, grid);
    canvas.line({x0 - 5 * f, py(t)}, {x0, py(t)}, frame);
    canvas.text({x0 - 8 * f, py(t) + 4 * f}, tick_label(t), kFont - 1, Anchor::end, false, false, "y-tick");
  }
  canvas.rect(x0, y0, x1 - x0, y1 - y0, nullptr, &frame);
  canvas.text({(x0 + x1) / 2, y1 + 42 * f}, plot.x_label, kFont + 1, Anchor::middle, false, false,
              "x-label");
  canvas.text({x0 - 52 * f, (y0 + y1) / 2}, plot.y_label, kFont + 1, Anchor::middle, true, false,
              "y-label");
  canvas.end_group();

  // The curves: found periods joined, abandoned ones left as gaps. A found period with abandoned
  // neighbours on both sides has no line to be part of, so it is drawn as a dot.
  canvas.begin_group("curves");
  auto draw_bands = [&] {
    for (const Band& b : plot.bands) {
      canvas.begin_group("band", {{"data-damping", fmt::format("{}", b.damping)},
                                  {"data-ductility", fmt::format("{}", b.ductility)}});
      for (const auto& polygon : b.polygons) {
        std::vector<Point> shape;
        for (const Point& p : polygon) shape.push_back({px(p.x), py(p.y)});
        draw_band_shape(canvas, shape, b.fill, b.outlined, b.hatch, f);
      }
      canvas.end_group();
    }
  };
  // Markers about every ninth of the plot's width, each marked curve starting a little further
  // along than the one before, so that the marks of curves that run together do not pile up.
  std::size_t marked = 0, marked_count = 0;
  for (const Series& s : plot.series) marked_count += s.marker != Marker::none;
  bool bands_drawn = plot.bands.empty();
  for (const Series& s : plot.series) {
    if (!bands_drawn && s.kind == "median") {
      draw_bands();
      bands_drawn = true;
    }
    const Canvas::Attributes attributes = {{"data-record", s.record},
                                           {"data-damping", fmt::format("{}", s.damping)},
                                           {"data-ductility", fmt::format("{}", s.ductility)},
                                           {"data-runs", fmt::format("{}", s.runs.size())}};
    canvas.begin_group(s.kind, attributes);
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
    if (s.marker != Marker::none) {
      // A group of their own beside the curve's, so that the curve's group holds its line alone.
      canvas.begin_group("markers", attributes);
      // Spaced along the axis as the reader sees it (a logarithmic axis crowds the long periods'
      // points together): one where the curve first passes each ninth of the plot's width.
      const double gap = (x1 - x0) / 9;
      double next = x0 + gap * static_cast<double>(marked) /
                             static_cast<double>(std::max<std::size_t>(marked_count, 1));
      for (const auto& run : s.runs) {
        for (const Point& p : run) {
          const Point at{px(p.x), py(p.y)};
          if (at.x + 1e-9 < next) continue;
          draw_marker(canvas, s.marker, at, 3.2 * f, s.stroke.colour);
          while (next <= at.x + 1e-9) next += gap;
        }
      }
      canvas.end_group();
      ++marked;
    }
  }
  canvas.end_group();

  // The legend sits outside the plot area, right of it, so it never hides a curve.
  if (plot.draw_legend) draw_legend(plot.legend, {x1 + 18 * f, y0}, legend_w, kFont, canvas);

  if (plot.abandoned > 0) {
    canvas.text({x0, plot.height - 12 * f},
                fmt::format("Gaps: {} period{} with no strength whose demand is inside the band "
                            "(the table's status says why).",
                            plot.abandoned, plot.abandoned == 1 ? "" : "s"),
                kFont - 2, Anchor::start, false, false, "note");
  }
}

double legend_width(const std::vector<LegendRow>& rows, double font, double most) {
  const double f = font / 13;
  double legend_text = 0;
  for (const LegendRow& row : rows) {
    legend_text = std::max(legend_text, row.kind == LegendRow::Kind::title
                                            ? text_width(row.text, font, true)
                                            : 34 * f + 8 * f + text_width(row.text, font));
  }
  return std::min(std::max(legend_text + 24 * f, 150.0 * f), most);
}

double legend_height(std::size_t rows, double font) {
  return font / 13 * (14 + 20 * static_cast<double>(rows));
}

namespace {

// Where a legend row's sample starts (x), its text's baseline (y) and the room for its text.
struct LegendPlace {
  double x = 0, y = 0, room = 0;
};

void draw_legend_rows(const std::vector<LegendRow>& rows, const std::vector<LegendPlace>& places,
                      Point corner, double box_w, double box_h, double font, Canvas& canvas) {
  const double f = font / 13;
  const double kSample = 34 * f;
  canvas.begin_group("legend");
  const Stroke box{kGrey, 0.8 * f, {}};
  canvas.rect(corner.x, corner.y, box_w, box_h, &kWhite, &box);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LegendRow& row = rows[i];
    const double lx = places[i].x, y = places[i].y, legend_room = places[i].room;
    if (row.kind == LegendRow::Kind::title) {
      canvas.text({lx + 10 * f, y}, fit_text(row.text, font, true, legend_room), font,
                  Anchor::start, false, true, "legend-title");
      continue;
    }
    canvas.begin_group("legend-entry");
    const std::vector<Point> swatch = {{lx + 10 * f, y - 10 * f},
                                       {lx + 10 * f + kSample, y - 10 * f},
                                       {lx + 10 * f + kSample, y + 2 * f},
                                       {lx + 10 * f, y + 2 * f}};
    if (row.kind == LegendRow::Kind::swatch) {
      canvas.polygon(swatch, row.stroke.colour, row.stroke.dash.empty() ? 0.3 : 0.10);
      if (!row.stroke.dash.empty()) {  // an outlined band: its two edges
        canvas.line(swatch[0], swatch[1], row.stroke);
        canvas.line(swatch[3], swatch[2], row.stroke);
      }
    } else {
      // A median's key: its band's hatching behind the line, the upper and lower edges as drawn.
      if (row.band) {
        const std::vector<Point> shape = {swatch[0], swatch[1], swatch[2], swatch[3]};
        draw_band_shape(canvas, shape, row.stroke.colour, true, *row.band, f);
      }
      canvas.line({lx + 10 * f, y - 4 * f}, {lx + 10 * f + kSample, y - 4 * f}, row.stroke);
      draw_marker(canvas, row.marker, {lx + 10 * f + kSample / 2, y - 4 * f}, 3.2 * f,
                  row.stroke.colour);
    }
    canvas.text({lx + 18 * f + kSample, y},
                fit_text(row.text, font, false, legend_room - kSample - 8 * f), font,
                Anchor::start, false, false, "legend-label");
    canvas.end_group();
  }
  canvas.end_group();
}

// The rows laid out as lines of text are: each entry as wide as it needs, as many on a line as
// fit in `width`, the next line when one does not.
std::vector<LegendPlace> flow_places(const std::vector<LegendRow>& rows, Point at, double width,
                                     double font, std::size_t* lines) {
  const double f = font / 13;
  std::vector<LegendPlace> places;
  double x = 0;
  std::size_t line = 0;
  for (const LegendRow& row : rows) {
    const double text = row.kind == LegendRow::Kind::title ? text_width(row.text, font, true)
                                                           : 42 * f + text_width(row.text, font);
    const double w = std::min(text + 24 * f, width);
    if (x > 0 && x + w > width) {
      x = 0;
      ++line;
    }
    places.push_back({at.x + x, at.y + 22 * f + 20 * f * static_cast<double>(line), w - 20 * f});
    x += w;
  }
  if (lines) *lines = rows.empty() ? 0 : line + 1;
  return places;
}

}  // namespace

void draw_legend(const std::vector<LegendRow>& rows, Point at, double width, double font,
                 Canvas& canvas) {
  const double f = font / 13;
  // The picture was made tall enough for every row.
  std::vector<LegendPlace> places;
  for (std::size_t i = 0; i < rows.size(); ++i)
    places.push_back({at.x, at.y + 22 * f + 20 * f * static_cast<double>(i), width - 20 * f});
  draw_legend_rows(rows, places, at, width, legend_height(rows.size(), font), font, canvas);
}

std::size_t legend_flow_lines(const std::vector<LegendRow>& rows, double width, double font) {
  std::size_t lines = 0;
  flow_places(rows, {0, 0}, width, font, &lines);
  return lines;
}

void draw_legend_flow(const std::vector<LegendRow>& rows, Point at, double width, double font,
                      Canvas& canvas) {
  std::size_t lines = 0;
  const std::vector<LegendPlace> places = flow_places(rows, at, width, font, &lines);
  draw_legend_rows(rows, places, at, width, legend_height(lines, font), font, canvas);
}

}  // namespace torvek::cli
