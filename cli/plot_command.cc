/*
 * Registers the plot subcommand and draws a figure from saved tables. Parsing fills one
 * PlotCommandOptions, which the returned command hands to run_plot. There the tables are read into
 * one SpectrumTable, which goes to write_report_figure when panels were asked for, and otherwise
 * through make_plot and write_plot. The options, the tables and the kind of figure are checked
 * before the output is opened.
 */
#include "plot_command.hpp"

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "choice_check.hpp"
#include "diagnostics.hpp"
#include "saved_table.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {

Command add_plot_command(CLI::App& program) {
  // CLI11 writes these fields while parsing, after this function has returned. The lambda returned
  // below holds a copy of the pointer, which keeps them alive until the command runs.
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
  add_report_figure_options(*cmd, o->report);
  cmd->add_flag("-q,--quiet", o->quiet, "No notes on stderr (errors still shown)");
  cmd->footer(R"(
The figure is the one torvek spectrum --plot draws from the same table: the same curves, medians,
bands and legend, the same SVG, PNG or PDF, from the numbers the table holds.
)");
  return {cmd, [o] { return run_plot(*o); }};
}

int run_plot(const PlotCommandOptions& o) {
  PlotKind kind = PlotKind::none;
  SpectrumTable table;
  try {
    check_report_figure_options(o.report);
    kind = plot_kind_of(o.plot);
    check_outputs_spare_inputs(o.tables, "", o.plot, "");
    // The same table is passed for each file, so the rows of several files end up in one suite, in
    // command-line order.
    for (const std::string& file : o.tables) read_spectrum_table(file, table);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  // Files that read without an error can still leave no rows; that has an exit code of its own,
  // apart from a usage error.
  if (table.rows.empty()) {
    say("the tables hold no rows; nothing drawn");
    return kExitNoRecord;
  }
  if (!plot_can_be_drawn(kind, o.plot)) return kExitOutput;
  CommandOutputs outputs;
  if (!outputs.open({o.plot})) return kExitOutput;
  if (!o.report.panels.empty()) {
    return outputs.write({[&](std::FILE* out) {
                           return write_report_figure(table, o.report, o.title, o.log_x, o.log_y,
                                                      kind, out);
                         }},
                         CommandOutputs::Writer());
  }
  PlotOptions options;
  // A name parse_plot_quantity does not know falls back to cy, the option's default.
  options.y = parse_plot_quantity(o.plot_y).value_or(PlotQuantity::cy);
  options.log_x = o.log_x;
  options.log_y = o.log_y;
  PlotModel model = make_plot(table, options);
  // Command-line text may hold any bytes. Without --title, the title from make_plot stands.
  if (!o.title.empty()) model.title = valid_utf8(o.title);
  return outputs.write({[&](std::FILE* out) { return write_plot(model, kind, out); }},
                       CommandOutputs::Writer());
}

}  // namespace torvek::cli
