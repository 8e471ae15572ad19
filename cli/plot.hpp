// The strength-spectrum plot: Cy (or the strength, R, dy, or the pseudo-acceleration) against
// period, on linear or logarithmic axes.
//
// A record or two: one curve per record, damping and ductility, each in a colour of its own (no
// colour repeats, however many curves), every curve named in the legend. A suite (three records or
// more): the records drawn thin and grey, and for each damping and ductility the median over the
// records with the band from the 16th to the 84th percentile on top, one colour per ductility
// (damping told apart by the dash pattern). Each colour also has a marker shape and each band a
// hatching of its own, so that a greyscale print keeps every series apart. The legend stands
// right of the plot area and the picture grows taller when the legend needs it; nothing is left
// out of it.
//
// The layout is computed once (make_plot, draw_plot) and drawn through a small Canvas interface, so
// the SVG and the PNG show the same picture. The SVG back end writes the document by hand: each
// curve is its own <g class="curve"> with its parameters as data- attributes, and every run of
// periods whose search was found is its own sub-path, so a gap in the drawing is a gap in the data.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result_table.hpp"

namespace torvek::cli {

struct Colour {
  double r = 0, g = 0, b = 0;
};

struct Stroke {
  Colour colour;
  double width = 1;
  std::vector<double> dash;  // empty: solid
};

struct Point {
  double x = 0, y = 0;
};

enum class Anchor { start, middle, end };

// A filled shape repeated along a curve (plot_marks.hpp): series that share a colour in a
// greyscale print stay told apart by their marks.
enum class Marker { none, circle, square, triangle, diamond, triangle_down, cross, plus, star };

class Canvas {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  virtual ~Canvas() = default;
  virtual void begin_group(std::string_view cls, const Attributes& attributes = {}) = 0;
  virtual void end_group() = 0;
  virtual void rect(double x, double y, double w, double h, const Colour* fill,
                    const Stroke* stroke) = 0;
  virtual void line(Point a, Point b, const Stroke& stroke) = 0;
  // Several unconnected polylines drawn as one element.
  virtual void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& stroke) = 0;
  // A closed, filled shape, `opacity` from 0 (invisible) to 1.
  virtual void polygon(const std::vector<Point>& points, const Colour& fill, double opacity) = 0;
  virtual void dot(Point centre, double radius, const Colour& fill) = 0;
  virtual void text(Point at, std::string_view text, double size, Anchor anchor,
                    bool vertical = false, bool bold = false, std::string_view cls = {}) = 0;
};

struct Series {
  std::string record;  // empty for a suite's median
  double damping = 0;
  double ductility = 0;
  std::string label;
  std::string kind = "curve";  // "curve" (one record), "record" (a suite's grey curve), "median"
  Stroke stroke;
  Marker marker = Marker::none;
  // Consecutive found periods, in data units (period s, Cy). An abandoned period ends a run.
  std::vector<std::vector<Point>> runs;
};

// A suite's 16th-84th percentile band of one damping and ductility: one polygon per run of
// periods where at least two records have a value, in data units.
struct Band {
  double damping = 0;
  double ductility = 0;
  Colour fill;
  std::vector<std::vector<Point>> polygons;
  // Outlined: the band's edges drawn as thin lines of its colour over a lighter fill, hatched at
  // an angle of its own (series_hatch(hatch)), so that the bands of several ductilities stay
  // told apart where they overlap, in colour or in grey, instead of mixing into one tint.
  bool outlined = false;
  std::size_t hatch = 0;
};

// One line of the legend: a heading (a record's name), a line sample or a band swatch.
struct LegendRow {
  enum class Kind { title, line, swatch };
  LegendRow() = default;
  // The marks after the stroke are optional: most keys are a line or a swatch alone.
  LegendRow(std::string text, Kind kind, Stroke stroke = {}, Marker marker = Marker::none,
            std::optional<std::size_t> band = std::nullopt)
      : text(std::move(text)), kind(kind), stroke(std::move(stroke)), marker(marker), band(band) {}
  std::string text;
  Kind kind = Kind::title;
  Stroke stroke;  // of the line sample, or the swatch's colour
  Marker marker = Marker::none;  // drawn in the middle of the line sample
  // A line sample drawn over a hatched swatch of the band series_hatch(*band) in its colour: a
  // suite's median and its band read as one key.
  std::optional<std::size_t> band;
};

// What the plot shows on its y axis.
enum class PlotQuantity {
  cy,
  strength,
  reduction,
  yield_displacement,
  pseudo_acceleration,
  inelastic_ratio,  // C = du / Sd, from a table written with --extras
};

struct PlotOptions {
  PlotQuantity y = PlotQuantity::cy;
  bool log_x = false;
  bool log_y = false;
  // Whether a curve's label names its damping ratio (a report's panel holds one damping only).
  bool label_damping = true;
};

// "cy", "strength", "R", "dy", "psa", "C".
std::optional<PlotQuantity> parse_plot_quantity(std::string_view name);

struct PlotModel {
  double width = 1000, height = 620;
  std::string title;
  std::string x_label, y_label;
  std::vector<LegendRow>
      legend;  // every record's name, each followed by its curves; or the suite's key
  bool log_x = false, log_y = false;
  double x_min = 0, x_max = 4, y_min = 0, y_max = 1;
  std::vector<double> x_ticks, y_ticks;
  std::vector<Series> series;  // drawn in order: a suite's grey records first
  std::vector<Band> bands;     // drawn over the grey records, under the medians
  std::size_t abandoned = 0;   // periods abandoned over all curves, said in a note under the plot
  // Text size in drawing units; margins grow with it. A report's panel draws no legend of its own.
  double font_size = 13;
  bool draw_legend = true;
};

PlotModel make_plot(const SpectrumTable& table, const PlotOptions& options = {});
void draw_plot(const PlotModel& plot, Canvas& canvas);

// The legend box: its width for `rows` at text size `font` (at most `most`), and the box drawn
// with its top-left corner at `at`, 20 units a row at size 13 and in proportion otherwise.
double legend_width(const std::vector<LegendRow>& rows, double font, double most);
void draw_legend(const std::vector<LegendRow>& rows, Point at, double width, double font,
                 Canvas& canvas);
// The legend's box height for `lines` lines of text at size `font`.
double legend_height(std::size_t lines, double font);
// The legend set as running text, `width` wide: each entry as wide as it needs, as many on a line
// as fit. A report figure too narrow for a legend beside its panels sets it under them so.
std::size_t legend_flow_lines(const std::vector<LegendRow>& rows, double width, double font);
void draw_legend_flow(const std::vector<LegendRow>& rows, Point at, double width, double font,
                      Canvas& canvas);

std::string render_svg(const PlotModel& plot);
// Why this program cannot draw PNGs (its drawing library cannot be loaded, say), or empty when it
// can. The commands ask before any work, so that a plot they could not draw is refused at once.
std::string png_unavailable();
// Writes the PNG to `out`; false when a write failed (or PNGs cannot be drawn).
bool write_png(const PlotModel& plot, std::FILE* out);
// Writes the plot as a one-page PDF (vector, fonts embedded) through the same drawing library.
bool write_pdf(const PlotModel& plot, std::FILE* out);

// Any other drawing (a response history, say) through the same two back ends: `draw` paints a
// width x height canvas, background included.
using Drawing = std::function<void(Canvas&)>;
std::string render_svg(double width, double height, std::string_view title, const Drawing& draw);
bool write_png(double width, double height, const Drawing& draw, std::FILE* out);
// The same at `pixels_per_unit` pixels per drawing unit (a PNG at a given dpi).
bool write_png(double width, double height, double pixels_per_unit, const Drawing& draw,
               std::FILE* out);
bool write_pdf(double width, double height, const Drawing& draw, std::FILE* out);
// The drawing as one page of width x height points times `points_per_unit`.
bool write_pdf(double width, double height, double points_per_unit, const Drawing& draw,
               std::FILE* out);

// Record names come from file names and headers, which are often Latin-1. SVG and cairo both need
// well-formed UTF-8: every byte that is not part of it becomes U+FFFD.
std::string valid_utf8(std::string_view text);

// Tick positions at 1, 2 or 5 times a power of ten, about `target` of them across [0, max].
std::vector<double> nice_ticks(double max, int target);
// Ticks of a logarithmic axis covering [low, high] (both > 0): 1, 2 and 5 times each power of ten
// for up to four decades, the powers of ten alone beyond; the first tick is at or below `low`, the
// last at or above `high`.
std::vector<double> log_ticks(double low, double high);

// n colours, no two alike: the eight-colour palette while it lasts, evenly spaced hues beyond.
std::vector<Colour> distinct_colours(std::size_t n);

// The plots' colours (Okabe and Ito's eight, which stay apart for readers with any common form of
// colour blindness) and dash patterns, by index, for other plots drawn with the same look.
Colour series_colour(std::size_t index);
const std::vector<double>& series_dash(std::size_t index);

}  // namespace torvek::cli
