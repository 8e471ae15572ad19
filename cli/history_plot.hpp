// The response-history plot: the displacement history above, the force-displacement loop below.
#pragma once

#include <string>

#include "plot.hpp"
#include "torvek/response.hpp"

namespace torvek::cli {

struct HistoryPlotLabels {
  std::string title;               // e.g. the record, period, damping, model and strength
  std::string displacement;        // unit of the displacement axis, e.g. "m"
  std::string force;               // unit of the spring force axis (the record's acceleration unit)
  double displacement_factor = 1;  // multiplies the history's displacements into that unit
};

Drawing history_drawing(const ResponseHistory& history, const HistoryPlotLabels& labels);

inline constexpr double kHistoryPlotWidth = 900;
inline constexpr double kHistoryPlotHeight = 820;

}  // namespace torvek::cli
