#include "plot_command.hpp"

#include <cstdio>
#include <regex>

#include <memory>

#include <fmt/format.h>

#include "choice_check.hpp"
#include "diagnostics.hpp"
#include "report_figure.hpp"
#include "saved_table.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {

Command add_plot_command(CLI::App& program) {
  auto o = std::make_shared<PlotCommandOptions>();
  CLI::App* cmd = program.add_subcommand(
      "plot", "Draw the figure of tables torvek spectrum wrote (CSV or JSON), without computing");
  cmd->add_option("tables", o->tables,
                  "Tables of torvek spectrum (-o FILE.csv or FILE.json); several are joined in "
                  "order, as one suite")
      ->required()
      ->type_name("TABLE");
  cmd->add_option("--plot", o->plot, "The figure, as SVG, PNG or PDF by the file's extension")
      ->required()
      ->type_name("FILE.svg|FILE.png|FILE.pdf");
  cmd->add_option(
         "--plot-y", o->plot_y,
         "What the plot shows against period: cy (Fy/(m g)), strength (Fy/m, in g), R "
         "(reduction factor Fe/Fy), dy (yield displacement), psa (omega^2 du = mu Fy/m, in g)")
      ->check(choice_check(parameters::kPlotQuantities))
      ->type_name(choice_type_name(parameters::kPlotQuantities))
      ->capture_default_str();
  cmd->add_flag("--log-x", o->log_x, "Logarithmic period axis");
  cmd->add_flag("--log-y", o->log_y, "Logarithmic y axis (values at or below zero are left out)");
  cmd->add_option("--title", o->title, "The figure's title (default: what the table shows)")
      ->type_name("TEXT");
  cmd->add_option("--panels", o->panels,
                  "A report figure: one row of panels per quantity (cy, strength, R, dy, psa, or C "
                  "= du/Sd from a table written with --extras), one column per damping ratio, one "
                  "shared legend")
      ->delimiter(',')
      ->check(choice_check(parameters::kPanelQuantities))
      ->type_name("Q,Q,...");
  cmd->add_option("--size", o->size,
                  "A report figure's size: WxH in inches (7x8), or in centimetres with cm (18x20cm)")
      ->type_name("WxH[cm]");
  cmd->add_option("--font-size", o->font_size,
                  "A report figure's text size in points, 4 to 24 (default 7)")
      ->check(CLI::Range(4.0, 24.0))
      ->type_name("PT");
  cmd->add_option("--dpi", o->dpi,
                  "A report figure's PNG resolution in dots per inch, 50 to 1200 (default 200)")
      ->check(CLI::Range(50.0, 1200.0))
      ->type_name("N");
  cmd->add_flag("-q,--quiet", o->quiet, "No notes on stderr (errors still shown)");
  cmd->footer(R"(
The figure is the one torvek spectrum --plot draws from the same table: the same curves, medians,
bands and legend, the same SVG, PNG or PDF, from the numbers the table holds.
)");
  return {cmd, [o] { return run_plot(*o); }};
}

namespace {

// "7x8" (inches) or "18x20cm": the report figure's width and height in inches.
std::pair<double, double> parse_size(const std::string& text) {
  static const std::regex form(R"(([0-9]*\.?[0-9]+)x([0-9]*\.?[0-9]+)(cm|in)?)");
  std::smatch m;
  if (!std::regex_match(text, m, form))
    throw UsageError{fmt::format("--size {}: give WxH in inches (7x8) or centimetres (18x20cm)",
                                 text)};
  const double per = m[3] == "cm" ? 1 / 2.54 : 1;
  const double w = std::stod(m[1]) * per, h = std::stod(m[2]) * per;
  if (w < 2 || h < 1.5 || w > 40 || h > 40)
    throw UsageError{fmt::format(
        "--size {}: the figure must be 2 to 40 inches wide and 1.5 to 40 inches high", text)};
  return {w, h};
}

int run_report(const PlotCommandOptions& o, PlotKind kind, const SpectrumTable& table,
               CommandOutputs& outputs) {
  ReportOptions ro;
  for (const std::string& q : o.panels) ro.panels.push_back(*parse_plot_quantity(q));
  ro.log_x = o.log_x;
  ro.log_y = o.log_y;
  ro.font_pt = o.font_size.value_or(7);
  ro.title = o.title;
  if (!o.size.empty()) std::tie(ro.width_in, ro.height_in) = parse_size(o.size);
  const ReportFigure fig = make_report(table, ro);
  const Drawing draw = [&](Canvas& canvas) { draw_report(fig, canvas); };
  return outputs.write({[&](std::FILE* out) {
                         if (kind == PlotKind::png)
                           return write_png(fig.width, fig.height, o.dpi.value_or(200) / kReportUnitsPerInch,
                                            draw, out);
                         if (kind == PlotKind::pdf)
                           return write_pdf(fig.width, fig.height, 72 / kReportUnitsPerInch, draw,
                                            out);
                         const std::string svg = render_svg(fig.width, fig.height, fig.title, draw);
                         return std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
                       }},
                       CommandOutputs::Writer());
}

}  // namespace

int run_plot(const PlotCommandOptions& o) {
  PlotKind kind = PlotKind::none;
  SpectrumTable table;
  try {
    if (!o.size.empty()) parse_size(o.size);
    if (o.panels.empty() && (!o.size.empty() || o.font_size || o.dpi))
      throw UsageError{"--size, --font-size and --dpi are for a report figure: give --panels too"};
    kind = plot_kind_of(o.plot);
    check_outputs_spare_inputs(o.tables, "", o.plot, "");
    for (const std::string& file : o.tables) read_spectrum_table(file, table);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  if (table.rows.empty()) {
    say("the tables hold no rows; nothing drawn");
    return kExitNoRecord;
  }
  if (!plot_can_be_drawn(kind, o.plot)) return kExitOutput;
  CommandOutputs outputs;
  if (!outputs.open({o.plot})) return kExitOutput;
  if (!o.panels.empty()) return run_report(o, kind, table, outputs);
  PlotOptions options;
  options.y = parse_plot_quantity(o.plot_y).value_or(PlotQuantity::cy);
  options.log_x = o.log_x;
  options.log_y = o.log_y;
  PlotModel model = make_plot(table, options);
  if (!o.title.empty()) model.title = valid_utf8(o.title);
  return outputs.write({[&](std::FILE* out) { return write_plot(model, kind, out); }},
                       CommandOutputs::Writer());
}

}  // namespace torvek::cli
