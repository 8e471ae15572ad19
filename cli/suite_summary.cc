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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The p-quantile of sorted values, interpolating linearly between the order statistics at
// positions floor(h) and floor(h) + 1, h = (n - 1) p.
double quantile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

struct Quantity {
  std::string_view name;
  const Statistics SummaryRow::*stats;
};

std::vector<Quantity> quantities(const SummaryTable& s) {
  std::vector<Quantity> out;
  if (s.has_strength) out.push_back({"strength", &SummaryRow::strength});
  out.push_back({"cy", &SummaryRow::cy});
  if (s.has_reduction) out.push_back({"R", &SummaryRow::reduction});
  return out;
}

constexpr std::string_view kStatistics[] = {"mean", "median", "gmean", "logstd", "p16", "p84"};

std::vector<double> statistic_values(const Statistics& s) {
  return {s.mean, s.median, s.geometric_mean, s.log_std, s.p16, s.p84};
}

}  // namespace

Statistics describe_values(std::vector<double> values) {
  Statistics s{0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / n;
  s.median = quantile(values, 0.5);
  s.p16 = quantile(values, 0.16);
  s.p84 = quantile(values, 0.84);
  if (values.front() > 0) {
    double log_sum = 0;
    for (double v : values) log_sum += std::log(v);
    const double log_mean = log_sum / n;
    s.geometric_mean = std::exp(log_mean);
    if (values.size() > 1) {
      double squares = 0;
      for (double v : values) squares += (std::log(v) - log_mean) * (std::log(v) - log_mean);
      s.log_std = std::sqrt(squares / (n - 1));
    }
  }
  return s;
}

SummaryTable summarize(const SpectrumTable& table) {
  SummaryTable summary;
  summary.has_reduction = table.has_reduction;
  // Every record is handed to the searches in g, so strengths of any records are comparable.
  summary.unit = kStrengthUnit;

  struct Values {
    std::vector<double> strength, cy, reduction;
  };
  auto index_of = [](const std::vector<double>& list, double v) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), v) - list.begin());
  };
  std::map<std::tuple<std::size_t, std::size_t, double>, Values> groups;
  for (const SpectrumRow& row : table.rows) {
    Values& v = groups[{index_of(table.damping, row.damping),
                        index_of(table.ductility, row.ductility), row.period}];
    if (!row.found) continue;  // off-target and unsolved periods are no part of the statistics
    if (row.strength) v.strength.push_back(*row.strength);
    if (row.cy) v.cy.push_back(*row.cy);
    if (row.reduction) v.reduction.push_back(*row.reduction);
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
    row.records = table.records.size() - failed[{d, m}];
    row.strength = describe_values(std::move(values.strength));
    row.cy = describe_values(std::move(values.cy));
    row.reduction = describe_values(std::move(values.reduction));
    summary.rows.push_back(row);
  }
  return summary;
}

std::vector<std::string> summary_columns(const SummaryTable& summary) {
  std::vector<std::string> columns = {"damping", "ductility", "period", "records", "count"};
  if (summary.has_strength) columns.push_back("unit");
  for (const Quantity& q : quantities(summary)) {
    if (q.name == "R") columns.push_back("R_count");
    for (std::string_view stat : kStatistics) columns.push_back(fmt::format("{}_{}", q.name, stat));
  }
  return columns;
}

bool write_summary_csv(const SummaryTable& summary, std::FILE* out) {
  fmt::memory_buffer buf;
  auto to = std::back_inserter(buf);
  fmt::format_to(to, "{}\n", fmt::join(summary_columns(summary), ","));
  const auto qs = quantities(summary);
  for (const SummaryRow& row : summary.rows) {
    fmt::format_to(to, "{},{},{},{},{}", row.damping, row.ductility, format_period(row.period),
                   row.records, row.cy.count);
    if (summary.has_strength) fmt::format_to(to, ",{}", summary.unit);
    for (const Quantity& q : qs) {
      const Statistics& s = row.*q.stats;
      if (q.name == "R") fmt::format_to(to, ",{}", s.count);
      for (double v : statistic_values(s)) {
        buf.push_back(',');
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
    double nominal = row.period;
    std::from_chars(period.data(), period.data() + period.size(), nominal);
    r["period"] = nominal;
    r["records"] = row.records;
    r["count"] = row.cy.count;
    if (summary.has_strength) r["unit"] = summary.unit;
    for (const Quantity& q : qs) {
      const Statistics& s = row.*q.stats;
      if (q.name == "R") r["R_count"] = s.count;
      const std::vector<double> values = statistic_values(s);
      for (std::size_t i = 0; i < values.size(); ++i) {
        r[fmt::format("{}_{}", q.name, kStatistics[i])] =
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
