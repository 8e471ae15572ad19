// `torvek plot`: figures from tables torvek spectrum saved, without computing anything again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "report_options.hpp"

namespace torvek::cli {

struct PlotCommandOptions {
  std::vector<std::string> tables;  // CSV or JSON tables of torvek spectrum, joined in order
  std::string plot;                 // .svg or .png
  std::string plot_y = "cy";
  bool log_x = false, log_y = false;
  std::string title;  // replaces the figure's own title when given
  ReportFigureOptions report;  // --panels and the report figure's size, text and resolution
  bool quiet = false;
};

Command add_plot_command(CLI::App& program);
int run_plot(const PlotCommandOptions& options);

}  // namespace torvek::cli
