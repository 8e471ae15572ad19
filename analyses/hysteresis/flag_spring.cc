#include "analyses/hysteresis/flag_spring.hpp"

#include <array>
#include <cmath>

namespace torvek::hysteresis {

FlagSpring::FlagSpring(double k, double yield_strength, double alpha, double beta)
    : k_(k),
      fy_(yield_strength),
      hardening_(alpha * k),
      dy_(yield_strength / k),
      beta_(beta),
      tangent_(k) {}

// The boundary's pieces for an increasing displacement (up): 0 the negative lower line, 1 the
// elastic line through the origin, 2 the positive upper line; for a decreasing one: 0 the positive
// lower line, 1 the elastic line, 2 the negative upper line. Each as a line at displacement u.
SpringLine FlagSpring::boundary(int piece, double u, bool up) const {
  const double inner = (1.0 - beta_) * dy_;  // where the lower line meets the elastic line
  if (piece == 1) return {k_ * u, k_};
  const bool upper = piece == 2;
  const double sign = up == upper ? 1.0 : -1.0;
  const double corner = upper ? dy_ : inner;  // on the positive side
  return {(sign * (k_ * corner)) + (hardening_ * (u - (sign * corner))), hardening_};
}

namespace {
// trace_envelope's choice of the line the envelope starts on (the lower at the start for an
// increasing displacement, the higher for a decreasing one, the flatter among equals).
int starting_line(const std::array<SpringLine, 2>& lines, double du) {
  const double sign = du < 0.0 ? -1.0 : 1.0;
  const double f0 = sign * lines[0].force, f1 = sign * lines[1].force;
  return f1 < f0 || (f1 == f0 && lines[1].slope < lines[0].slope) ? 1 : 0;
}
}  // namespace

// Lines a trial reports: 0 elastic (slope k: from the current point or through the origin), 1 the
// lower line (the flag's unloading plateau), 2 the upper line (yielding).
SpringTrial FlagSpring::trial(double du) const {
  if (du == 0.0) return {f_, tangent_, 0.0, 0, 0};
  const bool up = du > 0.0;
  const double inner = (1.0 - beta_) * dy_;
  // Breakpoints of the boundary in the order the step meets them: up, -inner and dy; down, inner
  // and -dy.
  const std::array<double, 2> at = up ? std::array<double, 2>{0.0 - inner, dy_}
                                      : std::array<double, 2>{inner, 0.0 - dy_};
  auto piece_at = [&](double u) {
    int p = 0;
    while (p < 2 && (up ? u >= at[p] : u <= at[p])) ++p;
    return p;
  };
  // The elastic line from the current point rises (falls) at least as fast as the boundary, so if
  // it is inside the boundary at the end of the step it is inside all along: one line, traced as
  // every law traces an elastic step (so that an elastic history is the routine's, bit for bit).
  // On the middle piece the boundary is the elastic line through the origin, parallel to the
  // elastic line from the current point: a state there is on it up to rounding, so the check is
  // made where the middle piece begins (within rounding, the two lines meet there) or not at all.
  const double u_end = u_ + du;
  const int first_piece = piece_at(u_), last_piece = piece_at(u_end);
  bool inside = true;
  if (last_piece != 1) {
    const double elastic_end = f_ + (k_ * du);
    const double boundary_end = boundary(last_piece, u_end, up).force;
    inside = up ? elastic_end <= boundary_end : elastic_end >= boundary_end;
  } else if (first_piece == 0) {
    const double e = f_ + (k_ * (at[0] - u_));
    const double b = k_ * at[0];
    const double slack = 1e-12 * (std::fabs(b) + fy_);
    inside = up ? e <= b + slack : e >= b - slack;
  }
  if (inside) {
    const std::array<SpringLine, 1> elastic{{{f_, k_}}};
    return trace_envelope(elastic, du);
  }
  int piece = piece_at(u_);
  auto global = [](int local, int piece_of) { return local == 0 || piece_of == 1 ? 0 : piece_of == 2 ? 2 : 1; };
  SpringTrial total;
  double start = 0.0, force = f_;
  int previous = -1;
  for (;;) {
    double end = du;
    if (piece < 2) {
      const double to = at[piece] - u_;
      if (up ? to < du : to > du) end = to;
    }
    const std::array<SpringLine, 2> lines{{{force, k_}, boundary(piece, u_ + start, up)}};
    const double length = end - start;
    const SpringTrial t = trace_envelope(lines, length);
    const int first = global(starting_line(lines, length), piece);
    const int last = global(t.line, piece);
    total.kinks = total.kinks + (first != last ? 1 : 0) +
                  (previous >= 0 && previous != first ? 1 : 0);
    total.work = total.work + t.work;
    total.force = t.force;
    total.tangent = t.tangent;
    total.line = last;
    previous = last;
    force = t.force;
    start = end;
    if (end == du) break;
    ++piece;
  }
  return total;
}

void FlagSpring::commit(double du, const SpringTrial& trial) {
  u_ = u_ + du;
  f_ = trial.force;
  tangent_ = trial.tangent;
  yielding_ = du != 0.0 ? trial.line == 2 : yielding_;
}

}  // namespace torvek::hysteresis
