#include "plot_marks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvek::cli {

std::vector<Point> marker_outline(Marker shape, Point c, double r) {
  // Polygons of equal area look equally heavy: the square and the diamond are a little smaller
  // than their circle's box, the triangles a little larger.
  auto regular = [&](int sides, double radius, double turn) {
    std::vector<Point> out;
    for (int i = 0; i < sides; ++i) {
      const double a = turn + 2 * std::numbers::pi * i / sides;
      out.push_back({c.x + radius * std::cos(a), c.y - radius * std::sin(a)});
    }
    return out;
  };
  switch (shape) {
    case Marker::none:
      return {};
    case Marker::circle:
      return regular(16, r, 0);
    case Marker::square:
      return regular(4, r * 1.25, std::numbers::pi / 4);
    case Marker::diamond:
      return regular(4, r * 1.3, 0);
    case Marker::triangle:
      return regular(3, r * 1.45, std::numbers::pi / 2);
    case Marker::triangle_down:
      return regular(3, r * 1.45, -std::numbers::pi / 2);
    case Marker::star: {
      std::vector<Point> out;
      for (int i = 0; i < 10; ++i) {
        const double a = std::numbers::pi / 2 + std::numbers::pi * i / 5;
        const double radius = i % 2 == 0 ? r * 1.5 : r * 0.6;
        out.push_back({c.x + radius * std::cos(a), c.y - radius * std::sin(a)});
      }
      return out;
    }
    case Marker::cross:
    case Marker::plus: {
      // A plus of bars 2/3 r thick, turned by 45 degrees for the cross.
      const double t = r * 0.38, l = r * 1.35;
      const Point arm[] = {{t, t},  {t, l},   {-t, l},  {-t, t},  {-l, t},  {-l, -t},
                           {-t, -t}, {-t, -l}, {t, -l},  {t, -t},  {l, -t},  {l, t}};
      const double turn = shape == Marker::cross ? std::numbers::pi / 4 : 0;
      std::vector<Point> out;
      for (const Point& p : arm) {
        out.push_back({c.x + p.x * std::cos(turn) - p.y * std::sin(turn),
                       c.y + p.x * std::sin(turn) + p.y * std::cos(turn)});
      }
      return out;
    }
  }
  return {};
}

Marker series_marker(std::size_t index) {
  // As many shapes as the palette has colours: within the palette, no two series share a shape.
  static constexpr Marker kOrder[] = {Marker::circle, Marker::square,        Marker::triangle,
                                      Marker::diamond, Marker::triangle_down, Marker::cross,
                                      Marker::plus,   Marker::star};
  return kOrder[index % std::size(kOrder)];
}

Hatch series_hatch(std::size_t index) {
  // Four directions, then the same four twice as sparse: neighbours in the key cross each other.
  static constexpr double kAngles[] = {45, -45, 90, 0};
  return {kAngles[index % 4], 1.0 + static_cast<double>(index / 4)};
}

std::vector<std::vector<Point>> hatch_lines(const std::vector<Point>& polygon, Hatch hatch,
                                            double spacing) {
  std::vector<std::vector<Point>> out;
  const double gap = spacing * hatch.spacing;
  if (polygon.size() < 3 || !(gap > 0)) return out;
  const double a = hatch.angle * std::numbers::pi / 180;
  const Point along{std::cos(a), -std::sin(a)};  // the canvas's y grows downwards
  const Point across{-along.y, along.x};
  auto dot = [](Point p, Point q) { return p.x * q.x + p.y * q.y; };
  double low = dot(polygon[0], across), high = low;
  for (const Point& p : polygon) {
    low = std::min(low, dot(p, across));
    high = std::max(high, dot(p, across));
  }
  std::vector<double> hits;
  for (double k = std::ceil(low / gap); k * gap <= high; ++k) {
    const double level = k * gap;
    hits.clear();
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Point& p = polygon[i];
      const Point& q = polygon[(i + 1) % polygon.size()];
      const double cp = dot(p, across), cq = dot(q, across);
      // Half-open: an edge counts when the line separates its ends, a vertex on the line once.
      if ((cp <= level) == (cq <= level)) continue;
      const double t = (level - cp) / (cq - cp);
      hits.push_back(dot({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)}, along));
    }
    std::sort(hits.begin(), hits.end());
    for (std::size_t i = 0; i + 1 < hits.size(); i += 2) {
      auto at = [&](double u) {
        return Point{u * along.x + level * across.x, u * along.y + level * across.y};
      };
      out.push_back({at(hits[i]), at(hits[i + 1])});
    }
  }
  return out;
}

}  // namespace torvek::cli
