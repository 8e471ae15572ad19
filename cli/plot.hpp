// The strength-spectrum plot: Cy against period, one curve per record, damping and ductility.
//
// The layout is computed once (make_plot, draw_plot) and drawn through a small Canvas interface, so
// the SVG and the PNG show the same picture. The SVG back end writes the document by hand: each
// curve is its own <g class="curve"> with its parameters as data- attributes, and every run of
// periods whose search was found is its own sub-path, so a gap in the drawing is a gap in the data.
#pragma once

#include <filesystem>
#include <functional>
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

class Canvas {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  virtual ~Canvas() = default;
  virtual void begin_group(std::string_view cls, const Attributes& attributes = {}) = 0;
  virtual void end_group() = 0;
  virtual void rect(double x, double y, double w, double h, const Colour* fill, const Stroke* stroke) = 0;
  virtual void line(Point a, Point b, const Stroke& stroke) = 0;
  // Several unconnected polylines drawn as one element.
  virtual void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& stroke) = 0;
  virtual void dot(Point centre, double radius, const Colour& fill) = 0;
  virtual void text(Point at, std::string_view text, double size, Anchor anchor, bool vertical = false,
                    bool bold = false, std::string_view cls = {}) = 0;
};

struct Series {
  std::string record;
  double damping = 0;
  double ductility = 0;
  std::string label;
  Stroke stroke;
  // Consecutive found periods, in data units (period s, Cy). An abandoned period ends a run.
  std::vector<std::vector<Point>> runs;
};

// One line of the legend: a record's name (series < 0) or one curve of it.
struct LegendRow {
  std::string text;
  int series = -1;
};

struct PlotModel {
  double width = 1000, height = 620;
  std::string title;
  std::string x_label, y_label;
  std::vector<LegendRow> legend;  // every record's name, each followed by its curves
  double x_min = 0, x_max = 4, y_min = 0, y_max = 1;
  std::vector<double> x_ticks, y_ticks;
  std::vector<Series> series;
  std::size_t abandoned = 0;  // periods abandoned over all curves, said in a note under the plot
};

PlotModel make_plot(const SpectrumTable& table);
void draw_plot(const PlotModel& plot, Canvas& canvas);

std::string render_svg(const PlotModel& plot);
// Writes the PNG to `out`; false when a write failed.
bool write_png(const PlotModel& plot, std::FILE* out);

// Any other drawing (a response history, say) through the same two back ends: `draw` paints a
// width x height canvas, background included.
using Drawing = std::function<void(Canvas&)>;
std::string render_svg(double width, double height, std::string_view title, const Drawing& draw);
bool write_png(double width, double height, const Drawing& draw, std::FILE* out);

// Record names come from file names and headers, which are often Latin-1. SVG and cairo both need
// well-formed UTF-8: every byte that is not part of it becomes U+FFFD.
std::string valid_utf8(std::string_view text);

// Tick positions at 1, 2 or 5 times a power of ten, about `target` of them across [0, max].
std::vector<double> nice_ticks(double max, int target);

// The plots' colours (ten that stay apart for colour-blind readers) and dash patterns, by index,
// for other plots drawn with the same look.
Colour series_colour(std::size_t index);
const std::vector<double>& series_dash(std::size_t index);

}  // namespace torvek::cli
