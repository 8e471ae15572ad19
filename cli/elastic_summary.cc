/*
 * Groups the rows of an elastic table by damping and period, describes how each quantity is spread
 * within a group, and writes the result as CSV or JSON. Both writers take their numbers from
 * summarize() and their header from columns(), and walk quantities first and statistics second, so
 * names and values pair up by position. The table is only read, and each writer builds its whole
 * text in memory before one write.
 */
#include "elastic_summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

#include "torvek/periods.hpp"
#include "torvek/records.hpp"
#include "torvek/suite_statistics.hpp"

namespace torvek::cli {
namespace {

struct Row {
  double damping = 0;
  double period = 0;
  std::size_t records = 0;
  std::vector<Statistics> quantities;  // in the order of elastic_summary_quantities()
};

// The table's rows are in its one set of units (m, m/s and g, torvek/units_policy.hpp), whatever
// units the records were read in, so a suite's statistics are taken on them as they are.
std::vector<Row> summarize(const ElasticTable& table) {
  // The key holds the damping's index, not its value, so groups come out in the order of
  // table.damping, then by rising period. Periods are compared as exact doubles: records share a
  // group only where these are identical.
  std::map<std::pair<std::size_t, double>, std::vector<std::vector<double>>> groups;
  const std::size_t kinds = elastic_summary_quantities().size();
  for (const ElasticRow& row : table.rows) {
    // A row's damping must equal an entry of table.damping exactly, because this index is used
    // unchecked to read the ratio back below.
    const auto d = static_cast<std::size_t>(
        std::find(table.damping.begin(), table.damping.end(), row.damping) - table.damping.begin());
    auto& v = groups[{d, row.period}];
    if (v.empty()) v.resize(kinds);
    // The order must match elastic_summary_quantities(), since k indexes both.
    const double values[] = {row.sd, row.psv, row.psa, row.sa, row.sv};
    for (std::size_t k = 0; k < kinds; ++k) v[k].push_back(values[k]);
  }
  std::vector<Row> out;
  for (auto& [key, values] : groups) {
    Row row;
    row.damping = table.damping[key.first];
    row.period = key.second;
    // Each table row added one value to every quantity, so the first list's length is the count.
    // It is read before the lists are moved away.
    row.records = values.front().size();
    for (auto& q : values) row.quantities.push_back(describe_values(std::move(q)));
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> columns() {
  std::vector<std::string> out = {"damping", "period", "records"};
  for (const SummaryQuantity& q : elastic_summary_quantities())
    for (std::string_view stat : statistic_names())
      out.push_back(fmt::format("{}_{}", q.name, stat));
  return out;
}

}  // namespace

bool write_elastic_summary_csv(const ElasticTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  auto to = std::back_inserter(buf);
  fmt::format_to(to, "{}\n", fmt::join(columns(), ","));
  for (const Row& row : summarize(table)) {
    fmt::format_to(to, "{},{},{}", row.damping, format_period(row.period), row.records);
    for (const Statistics& s : row.quantities) {
      for (double v : statistic_values(s)) {
        buf.push_back(',');
        // The comma is already written, so a value that is not finite leaves an empty field and
        // later columns stay in place.
        if (std::isfinite(v)) fmt::format_to(to, "{}", v);
      }
    }
    buf.push_back('\n');
  }
  return std::fwrite(buf.data(), 1, buf.size(), out) == buf.size();
}

bool write_elastic_summary_json(const ElasticTable& table, std::string_view version,
                                std::FILE* out) {
  nlohmann::ordered_json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["summary"] = "statistics of elastic spectra over records per damping and period";
  doc["records"] = nlohmann::json::array();
  for (const RecordInfo& r : table.records) doc["records"].push_back(r.name);
  doc["units"] = {{"sd", "m"}, {"psv", "m/s"}, {"psa", "g"}, {"sa", "g"}, {"sv", "m/s"}};
  doc["columns"] = columns();
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const auto quantities = elastic_summary_quantities();
  for (const Row& row : summarize(table)) {
    nlohmann::ordered_json r;
    r["damping"] = row.damping;
    const std::string period = format_period(row.period);
    double nominal = row.period;
    // If parsing fails, from_chars leaves nominal at the full period. A period held as
    // 0.10000000149011612 whose text is 0.1 is written as 0.1.
    std::from_chars(period.data(), period.data() + period.size(), nominal);
    r["period"] = nominal;
    r["records"] = row.records;
    for (std::size_t k = 0; k < quantities.size(); ++k) {
      const auto values = statistic_values(row.quantities[k]);
      for (std::size_t i = 0; i < values.size(); ++i) {
        r[fmt::format("{}_{}", quantities[k].name, statistic_names()[i])] =
            std::isfinite(values[i]) ? nlohmann::json(values[i]) : nlohmann::json(nullptr);
      }
    }
    rows.push_back(std::move(r));
  }
  doc["rows"] = std::move(rows);
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  const std::string text = doc.dump(1, ' ', false, kReplace) + "\n";
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace torvek::cli
