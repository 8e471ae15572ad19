// `torvek plot`: figures from tables torvek spectrum saved, without computing anything again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.hpp"

namespace torvek::cli {

struct PlotCommandOptions {
  std::vector<std::string> tables;  // CSV or JSON tables of torvek spectrum, joined in order
  std::string plot;                 // .svg or .png
  std::string plot_y = "cy";
  bool log_x = false, log_y = false;
  std::string title;  // replaces the figure's own title when given
  // A report figure: these quantities in rows of panels, one column per damping ratio.
  std::vector<std::string> panels;
  std::string size;      // "WxH" in inches, or "WxHcm"
  std::optional<double> font_size;  // points, report figures (default 7)
  std::optional<double> dpi;        // a report figure's PNG (default 200)
  bool quiet = false;
};

Command add_plot_command(CLI::App& program);
int run_plot(const PlotCommandOptions& options);

}  // namespace torvek::cli
