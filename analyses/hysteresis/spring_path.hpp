// The path a piecewise-linear spring follows over one step of monotone displacement.
//
// Every spring law here (bilinear, peak-oriented Clough) is piecewise linear, and over a step in
// which the displacement moves one way its force is the lower envelope of a few lines when the
// displacement increases (the elastic line from the current point, a reloading line, the upper
// yield line) and the upper envelope of their counterparts when it decreases. A law therefore only
// has to say which lines bound it; tracing the envelope gives the force, the tangent at the end and
// the exact work done over the step, wherever inside it the kinks fall.
#pragma once

#include <span>

namespace torvek::hysteresis {

// A line in the force-displacement plane, written relative to the step's starting displacement:
// force(du) = force + slope * du.
struct SpringLine {
  double force = 0;  // at the start of the step
  double slope = 0;  // stiffness per unit mass, 1/s^2
};

struct SpringTrial {
  double force = 0;    // at the end of the step
  double tangent = 0;  // slope of the line the step ends on
  double work = 0;     // integral of force d(displacement) over the step, exact for the envelope
  int line = 0;        // index of the line the step ends on
  int kinks = 0;       // changes of line passed inside the step
};

// Traces the envelope over a displacement increment du: for du >= 0 the lower envelope of `lines`,
// for du < 0 the upper one. At a tie the line that continues the envelope (the flatter one) is
// taken. `lines` holds at least one line.
SpringTrial trace_envelope(std::span<const SpringLine> lines, double du);

}  // namespace torvek::hysteresis
