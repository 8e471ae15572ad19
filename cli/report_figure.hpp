// The report figure: several quantities against period in a grid of panels, one row per quantity
// and one column per damping ratio, with one legend for them all right of the grid.
//
// Its drawing unit is half a point (1/144 inch): a figure of --size 7x8 inches is 1008 x 1152
// units, and the PDF page is exactly that size. Each panel is the strength-spectrum plot of one
// damping ratio, without a legend of its own (its suite bands outlined and hatched, as in every
// plot, so that they stay legible where the bands of several ductilities overlap).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "plot.hpp"

namespace torvek::cli {

struct ReportOptions {
  std::vector<PlotQuantity> panels;  // the rows, top to bottom
  bool log_x = false, log_y = false;
  double width_in = 7.0, height_in = 0;  // inches; 0: 2.6 inches a row and a title strip
  double font_pt = 7;                    // text size in points
  std::string title;                     // empty: what the figure shows
};

struct ReportFigure {
  double width = 0, height = 0;  // drawing units (half points)
  std::string title;
  std::size_t rows = 0, columns = 0;
  std::vector<PlotModel> panels;  // row by row: panels[row * columns + column]
  std::vector<LegendRow> legend;  // every panel's key once, in the order first met
  double font = 16;               // text size in drawing units
  std::size_t abandoned = 0;      // the most periods abandoned in one panel
  // The legend stands right of the panels, or, when that would leave them too little room (a
  // narrow figure), under them as running text, as many entries on a line as fit.
  bool legend_below = false;
  double legend_width = 0;
};

ReportFigure make_report(const SpectrumTable& table, const ReportOptions& options);
void draw_report(const ReportFigure& figure, Canvas& canvas);

// Drawing units per inch.
inline constexpr double kReportUnitsPerInch = 144;

}  // namespace torvek::cli
