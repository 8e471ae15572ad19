/*
 * Lays out a grid of spectrum plots as one figure and paints it. make_report builds a plot model
 * per cell, merges the legends, evens out the y axes row by row and then divides the page, in that
 * order because the legend's size depends on the entries of all the panels. draw_report paints the
 * finished figure through a canvas that offsets each panel to its cell. Both work out the title
 * strip as 2.6 text sizes, so that factor must change in both places.
 */
#include "report_figure.hpp"
#include "torvek/portable_math.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace torvek::cli {
namespace {

// Moves every drawing call by (dx, dy): a panel draws itself as if it were a picture of its own.
class ShiftedCanvas final : public Canvas {
 public:
  // The inner canvas is held by reference and must outlive this object; draw_report makes one on
  // the stack for each panel.
  ShiftedCanvas(Canvas& inner, double dx, double dy) : inner_(inner), dx_(dx), dy_(dy) {}
  void begin_group(std::string_view cls, const Attributes& a) override {
    inner_.begin_group(cls, a);
  }
  void end_group() override { inner_.end_group(); }
  void rect(double x, double y, double w, double h, const Colour* fill,
            const Stroke* stroke) override {
    inner_.rect(x + dx_, y + dy_, w, h, fill, stroke);
  }
  void line(Point a, Point b, const Stroke& stroke) override {
    inner_.line(shift(a), shift(b), stroke);
  }
  void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& stroke) override {
    // The runs arrive const and the same model may be drawn again, so a copy is shifted rather
    // than the caller's points.
    std::vector<std::vector<Point>> moved = runs;
    for (auto& run : moved)
      for (Point& p : run) p = shift(p);
    inner_.polylines(moved, stroke);
  }
  void polygon(const std::vector<Point>& points, const Colour& fill, double opacity) override {
    std::vector<Point> moved = points;
    for (Point& p : moved) p = shift(p);
    inner_.polygon(moved, fill, opacity);
  }
  void dot(Point c, double r, const Colour& fill) override { inner_.dot(shift(c), r, fill); }
  void text(Point at, std::string_view text, double size, Anchor anchor, bool vertical, bool bold,
            std::string_view cls) override {
    inner_.text(shift(at), text, size, anchor, vertical, bold, cls);
  }

 private:
  // A pure translation: positions go through here, while widths, heights, radii and text sizes are
  // passed on unchanged.
  Point shift(Point p) const { return {p.x + dx_, p.y + dy_}; }
  Canvas& inner_;
  double dx_, dy_;
};

// Short axis labels: a panel is a third of a page wide.
std::string panel_label(PlotQuantity q) {
  switch (q) {
    case PlotQuantity::cy:
      return "Cy = Fy / (m·g)";
    case PlotQuantity::strength:
      return "Fy / m  (m/s²)";
    case PlotQuantity::reduction:
      return "R = Fe / Fy";
    case PlotQuantity::yield_displacement:
      return "dy  (m)";
    case PlotQuantity::pseudo_acceleration:
      return "μ·Fy / m  (g)";
    case PlotQuantity::inelastic_ratio:
      return "C = du / Sd";
  }
  return {};
}

// The comparison is exact, so a row stays only when its damping is the very same double as the
// value asked for. That value comes straight from table.damping, or is 0 when the list is empty.
SpectrumTable one_damping(const SpectrumTable& table, double damping) {
  SpectrumTable out = table;
  out.damping = {damping};
  std::erase_if(out.rows, [&](const SpectrumRow& r) { return r.damping != damping; });
  return out;
}

}  // namespace

ReportFigure make_report(const SpectrumTable& table, const ReportOptions& options) {
  ReportFigure fig;
  // Points become drawing units at 144 / 72 = 2 units a point, so the default 7 pt text is 14
  // units high.
  fig.font = options.font_pt * kReportUnitsPerInch / 72;
  fig.rows = options.panels.size();
  // At least one column, because the panel width is divided by this count and the row loops below
  // step by it.
  fig.columns = std::max<std::size_t>(table.damping.size(), 1);
  const std::size_t n = table.records.size();
  fig.title = !options.title.empty() ? valid_utf8(options.title)
              : n == 1 ? fmt::format("Constant-ductility spectra — {}",
                                     valid_utf8(table.records.front().name))
                       : fmt::format("Constant-ductility spectra — {} records", n);
  fig.width = options.width_in * kReportUnitsPerInch;
  const double title_h = 2.6 * fig.font;
  // Without a given height each row gets 2.6 * 144 = 374.4 units: three rows with 14-unit text
  // make 1123.2 + 36.4 = 1159.6 units. A legend placed below adds its own height later.
  fig.height = options.height_in > 0
                   ? options.height_in * kReportUnitsPerInch
                   : 2.6 * kReportUnitsPerInch * static_cast<double>(fig.rows) + title_h;

  for (std::size_t row = 0; row < fig.rows; ++row) {
    for (std::size_t col = 0; col < fig.columns; ++col) {
      PlotOptions po;
      po.y = options.panels[row];
      po.log_x = options.log_x;
      po.log_y = options.log_y;
      po.label_damping = false;
      const double xi = table.damping.empty() ? 0 : table.damping[col];
      PlotModel panel = make_plot(one_damping(table, xi), po);
      panel.draw_legend = false;
      panel.font_size = fig.font;
      panel.title = row == 0 ? fmt::format("ξ = {:.4g} %", xi * 100.0) : "";
      panel.y_label = col == 0 ? panel_label(po.y) : "";
      if (row + 1 < fig.rows) panel.x_label.clear();
      // The largest count of a single panel, not the sum, because the note under the figure reads
      // "up to N in a panel".
      fig.abandoned = std::max(fig.abandoned, panel.abandoned);
      panel.abandoned = 0;  // said once, under the figure
      // A third of a page has room for the powers of ten and the fives on a logarithmic axis.
      if (panel.log_x && panel.x_ticks.size() > 7) {
        std::erase_if(panel.x_ticks, [](double t) {
          // m is the tick's leading factor: 0.5 has the floor -1 and gives 5, which stays, while
          // 0.2 gives 2 and goes. The 1e-9 keeps a power of ten whose logarithm falls a hair short
          // of a whole number from coming out as 10 instead of 1.
          const double m = t / torvek::math::pow(10.0, std::floor(torvek::math::log10(t) + 1e-9));
          return std::abs(m - 1) > 1e-6 && std::abs(m - 5) > 1e-6;
        });
      }
      for (const LegendRow& r : panel.legend) {
        const LegendRow& shared = r;
        // Entries count as the same when kind and text agree, so the first panel to bring one
        // decides how it looks in the shared legend.
        const bool seen = std::any_of(fig.legend.begin(), fig.legend.end(), [&](const LegendRow& l) {
          return l.kind == shared.kind && l.text == shared.text;
        });
        if (!seen) fig.legend.push_back(shared);
      }
      fig.panels.push_back(std::move(panel));
    }
  }
  // The panels of a row share their y axis, so that the columns compare at a glance.
  for (std::size_t row = 0; row < fig.rows; ++row) {
    // Panels were pushed row by row, so with three columns row 1 begins at index 3.
    const auto first = fig.panels.begin() + static_cast<std::ptrdiff_t>(row * fig.columns);
    const auto widest = std::max_element(first, first + static_cast<std::ptrdiff_t>(fig.columns),
                                         [](const PlotModel& a, const PlotModel& b) {
                                           return a.y_max - a.y_min < b.y_max - b.y_min;
                                         });
    for (auto p = first; p != first + static_cast<std::ptrdiff_t>(fig.columns); ++p) {
      p->y_min = widest->y_min, p->y_max = widest->y_max, p->y_ticks = widest->y_ticks;
    }
  }
  // The panels share what is left of the page beside the legend and under the title. A legend
  // that would need more than 30 % of the width, cutting its lines short, goes under the panels.
  const double full_legend = legend_width(fig.legend, fig.font, fig.width);
  // On a 7-inch page, 1008 units wide, a legend that wants more than 302.4 units goes below.
  fig.legend_below = full_legend > fig.width * 0.3;
  // One text size is held back from the width, because draw_report starts the legend half a text
  // size in and the same margin is left on the other side.
  fig.legend_width =
      fig.legend_below ? fig.width - fig.font : legend_width(fig.legend, fig.font, fig.width * 0.3);
  const std::size_t legend_rows = fig.legend_below
                                      ? legend_flow_lines(fig.legend, fig.legend_width, fig.font)
                                      : fig.legend.size();
  const double legend_h = legend_height(legend_rows, fig.font);
  const double under = fig.legend_below ? legend_h + fig.font : 0;
  // Only a height that was not asked for grows to hold the legend. A requested height stands, and
  // the panels give up the room instead, since panel_h subtracts the same amount either way.
  if (fig.legend_below && options.height_in <= 0) fig.height += under;
  const double panel_w =
      (fig.width - (fig.legend_below ? 0 : fig.legend_width) - fig.font) /
      static_cast<double>(fig.columns);
  // Room for the two note lines, which draw_report places 1.7 and 0.6 text sizes above the bottom
  // edge.
  const double note_h = fig.abandoned > 0 ? 2.8 * fig.font : 0;
  const double panel_h = (fig.height - title_h - note_h - under) /
                         static_cast<double>(std::max<std::size_t>(fig.rows, 1));
  // A legend taller than the grid lengthens the page, even beyond a requested height. This comes
  // after panel_h is worked out, so the panels do not stretch with it.
  if (!fig.legend_below) fig.height = std::max(fig.height, title_h + legend_h + fig.font);
  for (PlotModel& p : fig.panels) {
    p.width = panel_w;
    p.height = panel_h;
    // A logarithmic period axis keeps its fives only where their labels do not run into the
    // powers of ten beside them (log10(2) of a decade apart).
    if (p.log_x && p.x_ticks.size() > 1) {
      // This second thinning needs the final panel width, so it cannot be done where the panels
      // are built.
      const double f = p.font_size / 13;
      const double decade = (panel_w - 94 * f) / std::log10(p.x_max / p.x_min);
      if (decade * std::log10(2.0) < 4.2 * 0.58 * (p.font_size - 1)) {
        // Only powers of ten survive here. Besides the fives, this removes twos and other ticks
        // that the first thinning left alone on an axis of seven ticks or fewer.
        std::erase_if(p.x_ticks, [](double t) {
          const double m = t / std::pow(10.0, std::floor(std::log10(t) + 1e-9));
          return std::abs(m - 1) > 1e-6;
        });
      }
    }
  }
  return fig;
}

void draw_report(const ReportFigure& fig, Canvas& canvas) {
  const Colour white{1, 1, 1};
  // The background goes first, since whatever is drawn later lies over it.
  canvas.rect(0, 0, fig.width, fig.height, &white, nullptr);
  const double title_h = 2.6 * fig.font;
  canvas.text({fig.width / 2, 1.7 * fig.font}, fig.title, fig.font * 1.25, Anchor::middle, false,
              true, "title");
  for (std::size_t row = 0; row < fig.rows; ++row) {
    for (std::size_t col = 0; col < fig.columns; ++col) {
      const PlotModel& p = fig.panels[row * fig.columns + col];
      canvas.begin_group("panel", {{"data-row", fmt::format("{}", row)},
                                   {"data-column", fmt::format("{}", col)}});
      // The panel in row 1, column 2 starts at x = 2 * p.width and y = title_h + p.height. The
      // sums hold because make_report gives all panels one size.
      ShiftedCanvas shifted(canvas, static_cast<double>(col) * p.width,
                            title_h + static_cast<double>(row) * p.height);
      draw_plot(p, shifted);
      canvas.end_group();
    }
  }
  if (fig.abandoned > 0) {
    // Two lines: a one-column figure has room for half the sentence on one.
    canvas.text({fig.font, fig.height - 1.7 * fig.font},
                "Gaps: periods without a strength whose demand is in the band", fig.font * 0.85,
                Anchor::start, false, false, "note");
    canvas.text({fig.font, fig.height - 0.6 * fig.font},
                fmt::format("(up to {} in a panel; the table's status says why).", fig.abandoned),
                fig.font * 0.85, Anchor::start, false, false, "note");
  }
  // The grid's size is taken from the first panel, so a figure without panels ends here with its
  // title alone.
  if (fig.panels.empty()) return;
  const double grid_w = static_cast<double>(fig.columns) * fig.panels.front().width;
  const double grid_h = static_cast<double>(fig.rows) * fig.panels.front().height;
  if (fig.legend_below) {
    draw_legend_flow(fig.legend, {fig.font * 0.5, title_h + grid_h + fig.font * 0.5},
                     fig.legend_width, fig.font, canvas);
  } else {
    draw_legend(fig.legend, {grid_w + fig.font * 0.5, title_h + fig.font}, fig.legend_width,
                fig.font, canvas);
  }
}

}  // namespace torvek::cli
