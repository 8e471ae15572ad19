// The marks that keep series apart without colour: hatching fills a shape with parallel segments
// at the pattern's angle and spacing, and the markers are distinct shapes about their centre.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot_marks.hpp"

namespace torvek::cli {
namespace {

double shoelace_area(const std::vector<Point>& p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

// Even-odd point-in-polygon by ray casting (independent of the hatching's own sweep).
bool inside(const std::vector<Point>& p, Point q) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    if ((p[i].y > q.y) != (p[j].y > q.y) &&
        q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  }
  return in;
}

std::vector<Point> band_like() {
  // A suite band as make_plot builds it: the upper edge left to right, the lower edge back.
  std::vector<Point> upper, lower;
  for (int i = 0; i <= 80; ++i) {
    const double x = 40 + 5.0 * i;
    upper.push_back({x, 200 - 60 * std::sin(i / 12.0) - 40});
    lower.push_back({x, 200 - 25 * std::sin(i / 12.0)});
  }
  upper.insert(upper.end(), lower.rbegin(), lower.rend());
  return upper;
}

TEST(HatchLines, SegmentsLieInsideAtTheAngleAndCoverTheArea) {
  struct Case {
    const char* name;
    std::vector<Point> polygon;
    Hatch hatch;
    double spacing;
    double tolerance;  // of the total length against area / spacing, relative
  };
  const std::vector<Case> cases = {
      {"rectangle, vertical", {{1, 2}, {61, 2}, {61, 32}, {1, 32}}, {90, 1}, 6, 1e-12},
      {"rectangle, horizontal, twice as sparse", {{1, 2}, {61, 2}, {61, 32}, {1, 32}}, {0, 2}, 3,
       0.2},
      {"triangle, 45 degrees", {{0, 100}, {120, 100}, {30, 10}}, {45, 1}, 4, 0.03},
      {"band, -45 degrees", band_like(), {-45, 1}, 6, 0.03},
      {"band, 45 degrees, sparse", band_like(), {45, 2}, 6, 0.05},
  };
  for (const Case& c : cases) {
    const auto segments = hatch_lines(c.polygon, c.hatch, c.spacing);
    ASSERT_FALSE(segments.empty()) << c.name;
    const double a = c.hatch.angle * std::numbers::pi / 180;
    double length = 0;
    for (const auto& s : segments) {
      ASSERT_EQ(s.size(), 2u) << c.name;
      const double dx = s[1].x - s[0].x, dy = s[1].y - s[0].y;
      const double l = std::hypot(dx, dy);
      length += l;
      if (l < 1e-9) continue;
      // Parallel to the pattern's direction (the canvas's y grows downwards).
      EXPECT_NEAR(std::abs(dx * -std::sin(a) - dy * std::cos(a)) / l, 0, 1e-9) << c.name;
      EXPECT_TRUE(inside(c.polygon, {(s[0].x + s[1].x) / 2, (s[0].y + s[1].y) / 2})) << c.name;
    }
    const double expected = shoelace_area(c.polygon) / (c.spacing * c.hatch.spacing);
    EXPECT_NEAR(length, expected, c.tolerance * expected) << c.name;
  }
  EXPECT_TRUE(hatch_lines({{0, 0}, {10, 0}}, {45, 1}, 6).empty()) << "no area, no hatching";
}

// Two neighbouring patterns cross each other, and the pattern of every index is a real one.
TEST(HatchLines, NeighbouringPatternsDiffer) {
  for (std::size_t i = 0; i < 12; ++i) {
    const Hatch a = series_hatch(i), b = series_hatch(i + 1);
    EXPECT_TRUE(a.angle != b.angle || a.spacing != b.spacing) << i;
    EXPECT_GE(a.spacing, 1) << i;
  }
}

TEST(Markers, DistinctShapesAboutTheirCentre) {
  std::set<Marker> shapes;
  const Point c{50, 80};
  const double r = 4;
  for (std::size_t i = 0; i < 8; ++i) {
    const Marker m = series_marker(i);
    ASSERT_NE(m, Marker::none);
    shapes.insert(m);
    const std::vector<Point> outline = marker_outline(m, c, r);
    ASSERT_GE(outline.size(), 3u);
    double sx = 0, sy = 0, reach = 0;
    for (const Point& p : outline) {
      sx += p.x, sy += p.y;
      reach = std::max(reach, std::hypot(p.x - c.x, p.y - c.y));
    }
    // Regular shapes and the symmetric cross, plus and star: the vertices' mean is the centre,
    // except the triangles', whose vertices' mean is also their centroid.
    EXPECT_NEAR(sx / static_cast<double>(outline.size()), c.x, 1e-9) << i;
    EXPECT_NEAR(sy / static_cast<double>(outline.size()), c.y, 1e-9) << i;
    EXPECT_GT(reach, 0.9 * r) << i;
    EXPECT_LT(reach, 2.0 * r) << i;
    // Of similar weight: none a speck beside the others.
    EXPECT_GT(shoelace_area(outline), 0.4 * std::numbers::pi * r * r) << i;
    EXPECT_LT(shoelace_area(outline), 1.6 * std::numbers::pi * r * r) << i;
  }
  EXPECT_EQ(shapes.size(), 8u) << "the first eight series each have a shape of their own";
  EXPECT_TRUE(marker_outline(Marker::none, c, r).empty());
}

}  // namespace
}  // namespace torvek::cli
