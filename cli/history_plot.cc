/*
 * Draws a response history as two panels, displacement against time and spring force against
 * displacement. history_drawing() returns a function that does its work when given a canvas: it
 * finds the axis ranges, then draws each panel's frame and grid, the dashed yield marks and the
 * curve, in that order, so the curve lies on top. Both panels place data through Panel::at() and
 * share one set of displacement ticks, whose outermost values are the axis limits.
 */
#include "history_plot.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace torvek::cli {
namespace {

const Colour kWhite{1, 1, 1};
const Colour kInk{0.1, 0.1, 0.1};
const Colour kGrid{0.85, 0.85, 0.85};
// The response in the plots' first colour, the yield marks (dashed) in their second: apart for
// colour-blind readers, and apart in grey by the dash.
const Colour kCurve = series_colour(0);
const Colour kYield = series_colour(1);

// Ticks over [-m, m]: the 0..m ticks mirrored.
std::vector<double> symmetric_ticks(double m) {
  // Walking the half backwards and negating it keeps the result ascending, and zero is skipped
  // there so that it appears once: 0, 1, 2 becomes -2, -1, 0, 1, 2.
  const std::vector<double> half = nice_ticks(m, 3);
  std::vector<double> ticks;
  for (auto it = half.rbegin(); it != half.rend(); ++it)
    if (*it != 0.0) ticks.push_back(-*it);
  ticks.insert(ticks.end(), half.begin(), half.end());
  return ticks;
}

// Values within 1e-12 of zero, such as rounding residue or a negative zero, print as plain 0.
std::string tick_label(double v) { return fmt::format("{:g}", std::fabs(v) < 1e-12 ? 0.0 : v); }

// Maps data to canvas positions, flipping y because canvas y grows downwards. With top 60, height
// 260 and y from -2 to 2, y = 2 lands at 60, 0 at 190 and -2 at 320. Both spans are divisors, so
// neither may be zero.
struct Panel {
  double left, top, width, height;
  double x_min, x_max, y_min, y_max;
  Point at(double x, double y) const {
    return {left + (x - x_min) / (x_max - x_min) * width,
            top + height - (y - y_min) / (y_max - y_min) * height};
  }
};

void frame(Canvas& c, const Panel& p, const std::vector<double>& xt, const std::vector<double>& yt,
           const std::string& x_label, const std::string& y_label) {
  const Stroke grid{kGrid, 1, {}};
  const Stroke ink{kInk, 1, {}};
  for (double x : xt) {
    c.line(p.at(x, p.y_min), p.at(x, p.y_max), grid);
    const Point q = p.at(x, p.y_min);
    c.text({q.x, q.y + 16}, tick_label(x), 11, Anchor::middle);
  }
  for (double y : yt) {
    c.line(p.at(p.x_min, y), p.at(p.x_max, y), grid);
    const Point q = p.at(p.x_min, y);
    c.text({q.x - 6, q.y + 4}, tick_label(y), 11, Anchor::end);
  }
  c.rect(p.left, p.top, p.width, p.height, nullptr, &ink);
  c.text({p.left + p.width / 2, p.top + p.height + 36}, x_label, 12, Anchor::middle);
  c.text({p.left - 52, p.top + p.height / 2}, y_label, 12, Anchor::middle, true);
}

// At most about 4000 points per curve: beyond that a line drawing shows nothing more. The extremes
// of each bucket are kept, so no peak is lost.
std::vector<Point> thin(const Panel& p, const std::vector<double>& xs,
                        const std::vector<double>& ys, double sx, double sy) {
  std::vector<Point> out;
  const std::size_t n = xs.size();
  // Below 4000 samples the bucket is 1 and every sample is kept; 10000 samples make 2000 buckets
  // of 5, with two points each.
  const std::size_t bucket = std::max<std::size_t>(1, n / 2000);
  for (std::size_t i = 0; i < n; i += bucket) {
    const std::size_t end = std::min(n, i + bucket);
    std::size_t lo = i, hi = i;
    for (std::size_t j = i; j < end; ++j) {
      if (ys[j] < ys[lo]) lo = j;
      if (ys[j] > ys[hi]) hi = j;
    }
    // The lowest and highest go out in index order, so the line does not run back in time.
    for (std::size_t j : {std::min(lo, hi), std::max(lo, hi)})
      out.push_back(p.at(xs[j] * sx, ys[j] * sy));
    // With one sample per bucket both points are the same, so the second copy is dropped.
    if (bucket == 1) out.pop_back();
  }
  return out;
}

}  // namespace

Drawing history_drawing(const ResponseHistory& h, const HistoryPlotLabels& labels) {
  // The history is held by reference and must outlive the returned drawing; the labels are copied.
  return [&h, labels](Canvas& c) {
    c.rect(0, 0, kHistoryPlotWidth, kHistoryPlotHeight, &kWhite, nullptr);
    c.text({kHistoryPlotWidth / 2, 28}, valid_utf8(labels.title), 15, Anchor::middle, false, true);
    const double f = labels.displacement_factor;
    double u_max = 0, f_max = 0;
    for (double u : h.displacement) u_max = std::max(u_max, std::fabs(u) * f);
    for (double s : h.spring_force) f_max = std::max(f_max, std::fabs(s));
    // The yield levels count towards the ranges, so the axes allow for the dashed lines even when
    // the response stays below yield.
    u_max = std::max(u_max, h.yield_displacement * f);
    f_max = std::max(f_max, h.yield_strength);
    const std::vector<double> ut = symmetric_ticks(u_max * 1.05);
    const std::vector<double> ft = symmetric_ticks(f_max * 1.05);
    const double t0 = h.time.empty() ? 0.0 : h.time.front();
    // An empty history gets the axis 0 to 1, and a single sample a span of 1e-9 s, because
    // Panel::at() divides by it.
    const double t1 = h.time.empty() ? 1.0 : std::max(h.time.back(), t0 + 1e-9);
    std::vector<double> tt;
    for (double t : nice_ticks(t1, 8))
      if (t >= t0 && t <= t1) tt.push_back(t);

    const Stroke curve{kCurve, 1.2, {}};
    const Stroke yield{kYield, 1, {5, 4}};

    // Displacement history, with the yield displacement marked.
    const Panel top{90, 60, 770, 260, t0, t1, ut.front(), ut.back()};
    frame(c, top, tt, ut, "Time t (s)", fmt::format("Displacement u ({})", labels.displacement));
    for (double s : {1.0, -1.0}) {
      c.line(top.at(t0, s * h.yield_displacement * f), top.at(t1, s * h.yield_displacement * f),
             yield);
    }
    c.begin_group("displacement-history");
    c.polylines({thin(top, h.time, h.displacement, 1.0, f)}, curve);
    c.end_group();
    c.text({top.left + top.width - 4, top.top + 16},
           fmt::format("peak |u| = {:.4g} {}   ductility = {:.3g}   dashed: ±dy",
                       h.peak_displacement * f, labels.displacement, h.ductility),
           11, Anchor::end);

    // Force-displacement loop, square, with the yield strength marked.
    const Panel loop{250, 400, 420, 340, ut.front(), ut.back(), ft.front(), ft.back()};
    frame(c, loop, ut, ft, fmt::format("Displacement u ({})", labels.displacement),
          fmt::format("Spring force fs per unit mass ({})", labels.force));
    for (double s : {1.0, -1.0}) {
      c.line(loop.at(ut.front(), s * h.yield_strength), loop.at(ut.back(), s * h.yield_strength),
             yield);
    }
    std::vector<Point> pts;
    pts.reserve(h.displacement.size());
    // A plain stride, unlike thin(), which keeps the extremes of one coordinate. Below 40000
    // samples the step is 1; 100000 samples give a step of 5 and 20000 points.
    const std::size_t step = std::max<std::size_t>(1, h.displacement.size() / 20000);
    for (std::size_t i = 0; i < h.displacement.size(); i += step) {
      pts.push_back(loop.at(h.displacement[i] * f, h.spring_force[i]));
    }
    c.begin_group("hysteresis-loop");
    c.polylines({pts}, curve);
    c.end_group();
    c.text({loop.left + loop.width - 4, loop.top + 16},
           fmt::format("Fy = {:.4g} {}   residual = {:.3g} {}", h.yield_strength, labels.force,
                       h.residual_displacement * f, labels.displacement),
           11, Anchor::end);
  };
}

}  // namespace torvek::cli
