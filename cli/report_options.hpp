// The report figure's options, the same on `torvek spectrum` (drawn from the run) and `torvek
// plot` (drawn from saved tables), so that both commands take them alike and draw the same file.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command.hpp"
#include "result_table.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct ReportFigureOptions {
  // A report figure: these quantities in rows of panels, one column per damping ratio.
  std::vector<std::string> panels;
  std::string size;                 // "WxH" in inches, or "WxHcm"
  std::optional<double> font_size;  // points (default 7)
  std::optional<double> dpi;        // the PNG's resolution (default 200)
};

// Adds --panels, --size, --font-size and --dpi to `command`.
void add_report_figure_options(CLI::App& command, ReportFigureOptions& options);

// "7x8" (inches) or "18x20cm": the figure's width and height in inches. Throws UsageError.
std::pair<double, double> parse_figure_size(const std::string& text);

// Throws UsageError when the options do not make a figure: a bad --size, or --size, --font-size
// or --dpi without --panels.
void check_report_figure_options(const ReportFigureOptions& options);

// Writes the report figure of `table` as `kind` (SVG, PNG or PDF); `title` replaces the figure's
// own when not empty. False when a write failed.
bool write_report_figure(const SpectrumTable& table, const ReportFigureOptions& options,
                         const std::string& title, bool log_x, bool log_y, PlotKind kind,
                         std::FILE* out);

}  // namespace torvek::cli
