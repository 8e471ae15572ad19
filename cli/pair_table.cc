/*
 * Collects the elastic results of horizontal component pairs as flat rows and turns them into CSV,
 * JSON or a plot model. Rows are appended one spectrum at a time, and each holds a pair index
 * rather than names, so table.pairs and table.records must be filled before a writer or the plot
 * looks the names up. Both writers share pair_columns and pair_name, and return false when put
 * fails. The plot depends on the rows of one spectrum standing next to each other.
 */
#include "pair_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "table_text.hpp"
#include "table_writers.hpp"
#include "torvek/periods.hpp"

namespace torvek::cli {

// The size test lets labels be shorter than pairs, or empty altogether. The pair index itself is
// not checked: without a label it must be valid in table.pairs.
std::string pair_name(const PairTable& table, std::size_t pair) {
  if (pair < table.labels.size() && !table.labels[pair].empty()) return table.labels[pair];
  return table.records[table.pairs[pair].h1].name + "+" + table.records[table.pairs[pair].h2].name;
}

// Every per-period vector of the spectrum must be at least as long as s.period, since all are read
// at the same index. Appending a whole spectrum in one call keeps its rows adjacent, with one
// identical damping value for the plot to group by.
void add_pair_rows(PairTable& table, std::size_t pair, const RotatedSpectrum& s) {
  for (std::size_t i = 0; i < s.period.size(); ++i) {
    table.rows.push_back({pair, s.damping_ratio, s.period[i], s.psa_h1[i], s.psa_h2[i],
                          s.geometric_mean[i], s.rotd50[i], s.rotd100[i], s.rotd100_angle[i]});
  }
}

// The order is a contract: write_pair_csv fills its fields by position, and write_pair_json
// repeats the names as row keys, so a new column has to be added in all three places.
std::vector<std::string_view> pair_columns() {
  return {"pair",           "h1",     "h2",      "damping",       "period", "psa_h1", "psa_h2",
          "geometric_mean", "rotd50", "rotd100", "rotd100_angle", "unit"};
}

bool write_pair_csv(const PairTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(pair_columns(), ","));
  for (const PairRow& row : table.rows) {
    const RecordPair& p = table.pairs[row.pair];
    // The period goes through format_period because a single-precision 0.01 held in a double would
    // otherwise print as 0.009999999776482582.
    fmt::format_to(std::back_inserter(buf), "{},{},{},{},{},{},{},{},{},{},{},g\n",
                   csv_field(pair_name(table, row.pair)), csv_field(table.records[p.h1].name),
                   csv_field(table.records[p.h2].name), row.damping, format_period(row.period),
                   row.psa_h1, row.psa_h2, row.geometric_mean, row.rotd50, row.rotd100,
                   row.rotd100_angle);
    // Flushing once the buffer passes 65536 bytes bounds the memory a long table needs. The test
    // follows a complete row, so a flush never splits one.
    if (buf.size() > (1u << 16)) {
      if (!put(out, {buf.data(), buf.size()})) return false;
      buf.clear();
    }
  }
  // Writes what the last flush left; for a table without rows that is the header line alone.
  return put(out, {buf.data(), buf.size()});
}

bool write_pair_json(const PairTable& table, std::string_view version, std::FILE* out) {
  nlohmann::ordered_json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["analysis"] = "elastic_pair";
  doc["damping"] = table.damping;
  doc["period_grid"] = table.routine_grid ? "routine" : "given";
  doc["period_count"] = table.periods.size();
  doc["angle_step"] = table.angle_step;
  doc["columns"] = pair_columns();
  nlohmann::ordered_json recs = nlohmann::ordered_json::array();
  for (const RecordInfo& rec : table.records)
    recs.push_back(record_json<nlohmann::ordered_json>(rec));
  doc["records"] = std::move(recs);
  nlohmann::ordered_json failed = nlohmann::ordered_json::array();
  for (const FailedPair& f : table.failed) {
    nlohmann::ordered_json entry{{"pair", pair_name(table, f.pair)}};
    // A pair refused as a whole carries NaN, which JSON cannot express as a number, so its damping
    // is written as null.
    if (std::isfinite(f.damping)) {
      entry["damping"] = f.damping;
    } else {
      entry["damping"] = nullptr;
    }
    entry["error"] = f.error;
    failed.push_back(std::move(entry));
  }
  doc["failed"] = std::move(failed);
  nlohmann::ordered_json unread = nlohmann::ordered_json::array();
  for (const UnreadFile& u : table.unread) unread.push_back({{"path", u.path}, {"error", u.error}});
  doc["unread"] = std::move(unread);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const PairRow& row : table.rows) {
    const RecordPair& p = table.pairs[row.pair];
    rows.push_back({{"pair", pair_name(table, row.pair)},
                    {"h1", table.records[p.h1].name},
                    {"h2", table.records[p.h2].name},
                    {"damping", row.damping},
                    {"period", printed_period(row.period)},
                    {"psa_h1", row.psa_h1},
                    {"psa_h2", row.psa_h2},
                    {"geometric_mean", row.geometric_mean},
                    {"rotd50", row.rotd50},
                    {"rotd100", row.rotd100},
                    {"rotd100_angle", row.rotd100_angle},
                    {"unit", "g"}});
  }
  doc["rows"] = std::move(rows);
  // With the replace handler, a name or message that is not valid UTF-8 gets replacement
  // characters; the default handler would throw and lose the whole document.
  const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return put(out, text);
}

PlotModel make_pair_plot(const PairTable& table, bool log_x, bool log_y) {
  PlotModel plot;
  plot.title = "Two horizontal components: RotD50, RotD100, geometric mean";
  plot.x_label = "Period T (s)";
  plot.y_label = "Pseudo-spectral acceleration PSA (g)";
  plot.log_x = log_x;
  plot.log_y = log_y;
  double x_low = std::numeric_limits<double>::infinity(), x_top = 0;
  double y_low = std::numeric_limits<double>::infinity(), y_top = 0;
  struct Quantity {
    const char* name;
    double PairRow::*value;
    std::vector<double> dash;
  };
  // One curve per entry in each group: the colour tells the group, the dash tells the quantity.
  const Quantity quantities[] = {{"RotD50", &PairRow::rotd50, {}},
                                 {"RotD100", &PairRow::rotd100, {8, 4}},
                                 {"geometric mean", &PairRow::geometric_mean, {2, 3}}};
  std::size_t curve = 0;
  for (std::size_t i = 0; i < table.rows.size();) {
    const PairRow& first = table.rows[i];
    std::size_t end = i;
    // Finds the end of the group [i, end) by exact comparison of pair and damping. A pair and
    // damping that came back later in the table would form a second group with its own colour.
    while (end < table.rows.size() && table.rows[end].pair == first.pair &&
           table.rows[end].damping == first.damping) {
      ++end;
    }
    const std::string name = valid_utf8(pair_name(table, first.pair));
    plot.legend.push_back(
        {fmt::format("{}, ξ = {:.4g} %", name, first.damping * 100.0), LegendRow::Kind::title, {}});
    const Colour colour = series_colour(curve++);
    for (const Quantity& q : quantities) {
      Series s;
      s.record = name;
      s.damping = first.damping;
      s.ductility = 1;
      s.label = q.name;
      s.stroke = {colour, 1.8, q.dash};
      std::vector<Point> run;
      for (std::size_t k = i; k < end; ++k) {
        const double y = table.rows[k].*q.value;
        // A logarithmic axis has no place for zero, so such a point ends the run: 0.2, 0, 0.3
        // gives two runs of one point each. It also stays out of the axis limits below.
        if (log_y && !(y > 0)) {
          if (!run.empty()) s.runs.push_back(std::move(run));
          run.clear();
          continue;
        }
        run.push_back({table.rows[k].period, y});
        x_low = std::min(x_low, table.rows[k].period);
        x_top = std::max(x_top, table.rows[k].period);
        y_low = std::min(y_low, y);
        y_top = std::max(y_top, y);
      }
      if (!run.empty()) s.runs.push_back(std::move(run));
      // The legend entry copies the label and stroke, so it has to come before the series is moved
      // away.
      plot.legend.push_back({s.label, LegendRow::Kind::line, s.stroke});
      plot.series.push_back(std::move(s));
    }
    i = end;
  }
  // x_low is still infinite when no point was kept; these limits then give an empty plot usable
  // axes of either kind.
  if (!std::isfinite(x_low)) x_low = 0.01, x_top = 4, y_low = 0.01, y_top = 1;
  plot.x_ticks = log_x ? log_ticks(x_low, x_top) : nice_ticks(x_top, 8);
  plot.x_min = log_x ? plot.x_ticks.front() : 0;
  plot.x_max = plot.x_ticks.back();
  // The 3 % headroom keeps a peak off the frame: y_top = 1 asks for 1.03 in about 6 steps, which
  // gives a step of 0.2 and a top tick of 1.2.
  plot.y_ticks = log_y ? log_ticks(y_low, y_top) : nice_ticks(y_top * 1.03, 6);
  plot.y_min = log_y ? plot.y_ticks.front() : 0;
  plot.y_max = plot.y_ticks.back();
  // Each group adds four legend rows of 20 units, a title and three lines: six groups need 142 +
  // 480 = 622, used only if it exceeds the model's own height.
  plot.height =
      std::max(plot.height, 48.0 + 78.0 + 16.0 + 20.0 * static_cast<double>(plot.legend.size()));
  return plot;
}

}  // namespace torvek::cli
