#include "analyses/hysteresis/spring_path.hpp"

#include <cstddef>

namespace torvek::hysteresis {
namespace {

// For an increasing displacement the envelope is the minimum of the lines; a decreasing one is
// traced as an increasing one of the mirrored lines (force -> -force at -du), whose work is the
// same.
double value(const SpringLine& line, double sign, double x) {
  return (sign * line.force) + (line.slope * x);
}

}  // namespace

SpringTrial trace_envelope(std::span<const SpringLine> lines, double du) {
  const double sign = du < 0.0 ? -1.0 : 1.0;
  const double x_end = sign * du;

  // The line the envelope starts on: the lowest at the start, the flattest among equals.
  std::size_t active = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const double fi = sign * lines[i].force;
    const double fa = sign * lines[active].force;
    if (fi < fa || (fi == fa && lines[i].slope < lines[active].slope)) active = i;
  }

  SpringTrial trial;
  double x = 0.0;
  // A lower envelope only ever passes to a flatter line, so this ends after at most
  // lines.size() - 1 kinks.
  for (;;) {
    const SpringLine& a = lines[active];
    std::size_t next = active;
    double x_next = x_end;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == active || !(lines[j].slope < a.slope)) continue;
      double crossing = ((sign * lines[j].force) - (sign * a.force)) / (a.slope - lines[j].slope);
      // A flatter line that is not below the active one at x cannot meet it before x; a crossing
      // found just before x is rounding, and the line takes over at x.
      if (crossing < x) crossing = x;
      if (crossing < x_next) {
        x_next = crossing;
        next = j;
      }
    }
    trial.work += 0.5 * (value(a, sign, x) + value(a, sign, x_next)) * (x_next - x);
    if (next == active) break;
    ++trial.kinks;
    x = x_next;
    active = next;
  }

  trial.line = static_cast<int>(active);
  trial.tangent = lines[active].slope;
  trial.force = lines[active].force + (lines[active].slope * du);
  return trial;
}

}  // namespace torvek::hysteresis
