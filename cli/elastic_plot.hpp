// The elastic-spectrum plot: PSA (in g, whatever the records' units) against period, one curve per
// record and damping ratio, drawn by the same SVG and PNG back ends as the strength spectra.
#pragma once

#include "elastic_table.hpp"
#include "plot.hpp"

namespace torvek::cli {

// log_x, log_y: logarithmic axes (PlotOptions' y quantity is not used: the plot shows PSA).
PlotModel make_elastic_plot(const ElasticTable& table, bool log_x = false, bool log_y = false);

}  // namespace torvek::cli
