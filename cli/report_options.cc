/*
 * Declares, checks and carries out the options of the multi-panel report figure. Ranges and panel
 * names are checked while the command line is parsed; check_report_figure_options then tests the
 * form of the size and that nothing was given without --panels. write_report_figure parses the
 * size again, builds the figure once and hands the same drawing routine to the writer of the
 * chosen format.
 */
#include "report_options.hpp"

#include <regex>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "choice_check.hpp"
#include "plot.hpp"
#include "report_figure.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {

void add_report_figure_options(CLI::App& cmd, ReportFigureOptions& o) {
  cmd.add_option("--panels", o.panels,
                 "A report figure: one row of panels per quantity (cy, strength, R, dy, psa, or C "
                 "= du/Sd from a table written with --extras), one column per damping ratio, one "
                 "shared legend")
      ->delimiter(',')
      ->check(choice_check(parameters::kPanelQuantities))
      ->type_name("Q,Q,...");
  cmd.add_option("--size", o.size,
                 "A report figure's size: WxH in inches (7x8), or in centimetres with cm (18x20cm)")
      ->type_name("WxH[cm]");
  cmd.add_option("--font-size", o.font_size,
                 "A report figure's text size in points, 4 to 24 (default 7)")
      ->check(CLI::Range(4.0, 24.0).description(""))
      ->type_name("PT");
  cmd.add_option("--dpi", o.dpi,
                 "A report figure's PNG resolution in dots per inch, 50 to 1200 (default 200)")
      ->check(CLI::Range(50.0, 1200.0).description(""))
      ->type_name("N");
}

std::pair<double, double> parse_figure_size(const std::string& text) {
  // The whole text must match: "7", "7.5" and ".5" are numbers here, while "7.", signs, exponents
  // and spaces are refused.
  static const std::regex form(R"(([0-9]*\.?[0-9]+)x([0-9]*\.?[0-9]+)(cm|in)?)");
  std::smatch m;
  if (!std::regex_match(text, m, form))
    throw UsageError{fmt::format("--size {}: give WxH in inches (7x8) or centimetres (18x20cm)",
                                 text)};
  // Limits and results are in inches, so 18x20cm is tested and returned as about 7.09 by 7.87.
  const double per = m[3] == "cm" ? 1 / 2.54 : 1;
  const double w = std::stod(m[1]) * per, h = std::stod(m[2]) * per;
  if (w < 2 || h < 1.5 || w > 40 || h > 40)
    throw UsageError{fmt::format(
        "--size {}: the figure must be 2 to 40 inches wide and 1.5 to 40 inches high", text)};
  return {w, h};
}

void check_report_figure_options(const ReportFigureOptions& o) {
  // Called for its exception alone; the parsed size is dropped.
  if (!o.size.empty()) parse_figure_size(o.size);
  if (o.panels.empty() && (!o.size.empty() || o.font_size || o.dpi))
    throw UsageError{"--size, --font-size and --dpi are for a report figure: give --panels too"};
}

bool write_report_figure(const SpectrumTable& table, const ReportFigureOptions& o,
                         const std::string& title, bool log_x, bool log_y, PlotKind kind,
                         std::FILE* out) {
  ReportOptions ro;
  // The result is dereferenced without a test, so each name that the check on --panels accepts
  // must be known to parse_plot_quantity.
  for (const std::string& q : o.panels) ro.panels.push_back(*parse_plot_quantity(q));
  ro.log_x = log_x;
  ro.log_y = log_y;
  ro.font_pt = o.font_size.value_or(7);
  ro.title = title;
  if (!o.size.empty()) std::tie(ro.width_in, ro.height_in) = parse_figure_size(o.size);
  const ReportFigure fig = make_report(table, ro);
  const Drawing draw = [&](Canvas& canvas) { draw_report(fig, canvas); };
  if (kind == PlotKind::png)
    return write_png(fig.width, fig.height, o.dpi.value_or(200) / kReportUnitsPerInch, draw, out);
  if (kind == PlotKind::pdf)
    return write_pdf(fig.width, fig.height, 72 / kReportUnitsPerInch, draw, out);
  // Any kind other than PNG or PDF ends up here as SVG.
  const std::string svg = render_svg(fig.width, fig.height, fig.title, draw);
  return std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
}

}  // namespace torvek::cli
