// The marks that keep a plot's series apart when colour is lost (a greyscale print, a reader who
// does not see the colours): marker shapes along a curve and hatching across a band.
//
// Both are plain geometry in the canvas's units, drawn through the Canvas's own polygons and
// polylines, so the SVG, PNG and PDF show the same marks.
#pragma once

#include <cstddef>
#include <vector>

#include "plot.hpp"

namespace torvek::cli {

// The outline of marker `shape` centred at `centre`, about 2 * `radius` across; a circle is a
// polygon of many sides. Marker::none has no outline.
std::vector<Point> marker_outline(Marker shape, Point centre, double radius);

// The markers' shapes, by index (as series_colour and series_dash are), never Marker::none.
Marker series_marker(std::size_t index);

// Hatching pattern `index`: its angle, in degrees from the x axis, counter-clockwise as the
// reader sees it (y grows downwards on the canvas), and its spacing relative to the base spacing.
struct Hatch {
  double angle = 45;
  double spacing = 1;
};
Hatch series_hatch(std::size_t index);

// The segments of the parallel lines at `hatch.angle`, `spacing * hatch.spacing` apart, that lie
// inside `polygon` (even-odd rule: a self-crossing band is hatched where it is covered an odd
// number of times). The lines are placed from the canvas's origin, not the polygon's, so two
// neighbouring polygons of one band hatch as one.
std::vector<std::vector<Point>> hatch_lines(const std::vector<Point>& polygon, Hatch hatch,
                                            double spacing);

}  // namespace torvek::cli
