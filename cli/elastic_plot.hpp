// The elastic-spectrum plot: PSA (in g, whatever the records' units) against period, one curve per
// record and damping ratio, drawn by the same SVG and PNG back ends as the strength spectra.
#pragma once

#include "elastic_table.hpp"
#include "plot.hpp"

namespace torvek::cli {

PlotModel make_elastic_plot(const ElasticTable& table);

}  // namespace torvek::cli
