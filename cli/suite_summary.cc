/*
 * Reduces a table of strength spectra to statistics over its records, one row per damping,
 * ductility and period, and writes them as CSV or JSON. summarize() collects each group's values
 * by their position in strength_summary_quantities(), and the writers pick what to print through
 * quantities(). The header and the cells of both writers come from separate loops, so a column
 * added, dropped or moved in one must change in the others too.
 */
#include "suite_summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

#include "torvek/periods.hpp"

namespace torvek::cli {
namespace {

struct Quantity {
  std::string_view name;
  // Position in the full registry, not in the filtered list: without strength, cy comes first here
  // but keeps its index 1.
  std::size_t index;  // into SummaryRow::quantities
};

std::vector<Quantity> quantities(const SummaryTable& s) {
  std::vector<Quantity> out;
  const auto all = strength_summary_quantities();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == "strength" && !s.has_strength) continue;
    if (all[i].needs_reduction && !s.has_reduction) continue;
    out.push_back({all[i].name, i});
  }
  return out;
}

// Records with a found strength at the row's period: those Cy's statistics are taken over.
std::size_t cy_count(const SummaryRow& row) {
  const auto all = strength_summary_quantities();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == "cy") return row.quantities[i].count;
  return 0;
}

}  // namespace

SummaryTable summarize(const SpectrumTable& table) {
  SummaryTable summary;
  summary.has_reduction = table.has_reduction;
  // Every record is handed to the searches in g, so strengths of any records are comparable.
  summary.unit = kStrengthUnit;

  const std::size_t kinds = strength_summary_quantities().size();
  using Values = std::vector<std::vector<double>>;  // per quantity, in the registry's order
  // Exact comparison: each row's damping and ductility must be in the table's lists bit for bit,
  // since a value not found gives the list's size, one past the last valid position.
  auto index_of = [](const std::vector<double>& list, double v) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), v) - list.begin());
  };
  // Keyed by position rather than value, so damping given as 0.05,0.02 keeps that order, while the
  // period, a plain number, sorts ascending.
  std::map<std::tuple<std::size_t, std::size_t, double>, Values> groups;
  for (const SpectrumRow& row : table.rows) {
    // The group is made before the found check, so a period where no record has a strength still
    // gets a row.
    Values& v = groups[{index_of(table.damping, row.damping),
                        index_of(table.ductility, row.ductility), row.period}];
    if (v.empty()) v.resize(kinds);
    if (!row.found) continue;  // off-target and unsolved periods are no part of the statistics
    // A missing value is skipped, so the quantities of one group can have samples of different
    // sizes.
    auto put = [&](std::string_view name, const std::optional<double>& value) {
      const auto all = strength_summary_quantities();
      for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name && value) v[i].push_back(*value);
    };
    put("strength", row.strength);
    put("cy", row.cy);
    put("R", row.reduction);
    put("dy", row.dy);
    put("du", row.du);
    if (row.cy && row.dy && row.du) {
      // NaN fills in for a missing reduction factor so that psa can still be recorded; C and sd
      // are then left out.
      const double r = row.reduction ? *row.reduction : std::numeric_limits<double>::quiet_NaN();
      const DerivedQuantities d = derived_quantities(*row.cy, *row.dy, *row.du, r, row.ductility);
      put("psa", d.psa);
      if (row.reduction) {
        put("C", d.c);
        put("sd", d.sd);
      }
    }
  }
  // Records computed for each damping and ductility: all of them, less the failed jobs.
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> failed;
  for (const FailedJob& f : table.failed)
    ++failed[{index_of(table.damping, f.damping), index_of(table.ductility, f.ductility)}];

  for (auto& [key, values] : groups) {
    const auto [d, m, period] = key;
    SummaryRow row;
    row.damping = table.damping[d];
    row.ductility = table.ductility[m];
    row.period = period;
    // With 5 records and 2 failed jobs for this pair, each of its periods shows 3. A pair without
    // failures counts 0; the subtraction is unsigned, so a record may fail at most once per pair.
    row.records = table.records.size() - failed[{d, m}];
    // Uses up the samples; an empty one still adds its entry, because Quantity::index relies on
    // one per registry quantity.
    for (std::vector<double>& q : values) row.quantities.push_back(describe_values(std::move(q)));
    summary.rows.push_back(row);
  }
  return summary;
}

std::vector<std::string> summary_columns(const SummaryTable& summary) {
  std::vector<std::string> columns = {"damping", "ductility", "period", "records", "count"};
  if (summary.has_strength) columns.push_back("unit");
  for (const Quantity& q : quantities(summary)) {
    // R can be missing where cy is present, so its statistics carry a count of their own.
    if (q.name == "R") columns.push_back("R_count");
    for (std::string_view stat : statistic_names())
      columns.push_back(fmt::format("{}_{}", q.name, stat));
  }
  return columns;
}

// Builds the whole text in memory and writes it once; true means stdio took every byte, and a
// buffered error can still show at the flush.
bool write_summary_csv(const SummaryTable& summary, std::FILE* out) {
  fmt::memory_buffer buf;
  auto to = std::back_inserter(buf);
  fmt::format_to(to, "{}\n", fmt::join(summary_columns(summary), ","));
  const auto qs = quantities(summary);
  for (const SummaryRow& row : summary.rows) {
    fmt::format_to(to, "{},{},{},{},{}", row.damping, row.ductility, format_period(row.period),
                   row.records, cy_count(row));
    if (summary.has_strength) fmt::format_to(to, ",{}", summary.unit);
    for (const Quantity& q : qs) {
      const Statistics& s = row.quantities[q.index];
      if (q.name == "R") fmt::format_to(to, ",{}", s.count);
      for (double v : statistic_values(s)) {
        buf.push_back(',');
        // The comma is already out, so a value that is not finite leaves an empty cell and later
        // columns stay in place.
        if (std::isfinite(v)) fmt::format_to(to, "{}", v);
      }
    }
    buf.push_back('\n');
  }
  return std::fwrite(buf.data(), 1, buf.size(), out) == buf.size();
}

bool write_summary_json(const SummaryTable& summary, const SpectrumTable& table,
                        std::string_view version, std::FILE* out) {
  nlohmann::ordered_json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["summary"] = "statistics over records per damping, ductility and period";
  doc["records"] = nlohmann::json::array();
  for (const RecordInfo& r : table.records) doc["records"].push_back(r.name);
  doc["unit"] = summary.has_strength ? nlohmann::json(summary.unit) : nlohmann::json(nullptr);
  doc["columns"] = summary_columns(summary);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const auto qs = quantities(summary);
  for (const SummaryRow& row : summary.rows) {
    nlohmann::ordered_json r;
    r["damping"] = row.damping;
    r["ductility"] = row.ductility;
    // The nominal period as a number: the shortest decimal read back as a double.
    const std::string period = format_period(row.period);
    // from_chars leaves its target alone when it cannot parse, so the exact period is the
    // fallback.
    double nominal = row.period;
    std::from_chars(period.data(), period.data() + period.size(), nominal);
    r["period"] = nominal;
    r["records"] = row.records;
    r["count"] = cy_count(row);
    if (summary.has_strength) r["unit"] = summary.unit;
    for (const Quantity& q : qs) {
      const Statistics& s = row.quantities[q.index];
      if (q.name == "R") r["R_count"] = s.count;
      const auto values = statistic_values(s);
      for (std::size_t i = 0; i < values.size(); ++i) {
        r[fmt::format("{}_{}", q.name, statistic_names()[i])] =
            std::isfinite(values[i]) ? nlohmann::json(values[i]) : nlohmann::json(nullptr);
      }
    }
    rows.push_back(std::move(r));
  }
  doc["rows"] = std::move(rows);
  // Record names may not be UTF-8; the default handler would throw on them, while this one puts
  // U+FFFD for the bad bytes.
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  const std::string text = doc.dump(1, ' ', false, kReplace) + "\n";
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace torvek::cli
