/*
 * Pools the constant-strength points of a suite's records and writes one row of statistics per
 * damping, strength value and period, as CSV or JSON. summarize() sorts the points into groups and
 * describes each quantity of a group; write_ductility_summary() builds the whole text from those
 * rows and writes it in one call. Column names, the values collected per point and the statistics
 * are matched by position alone, following ductility_summary_quantities() and statistic_names(),
 * so a change of order in one place must reach the others.
 */
#include "ductility_summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

#include "result_table.hpp"
#include "torvek/periods.hpp"
#include "torvek/suite_statistics.hpp"
#include "torvek/units_policy.hpp"

namespace torvek::cli {
namespace {

struct Row {
  double damping = 0, value = 0, period = 0;
  std::size_t records = 0;
  std::vector<Statistics> quantities;  // in the order of ductility_summary_quantities()
};

// Keys are the position in q.damping, the position in q.values and the period, so the map hands
// back rows in the order the dampings and values were given, periods rising. Dampings and periods
// are compared exactly: in.damping must equal an entry of q.damping, and records share a group
// only where their periods are equal as doubles.
std::vector<Row> summarize(const DuctilitySummaryRequest& q) {
  const std::size_t kinds = ductility_summary_quantities().size();
  const std::size_t per_period = q.values.size();
  std::map<std::tuple<std::size_t, std::size_t, double>, std::vector<std::vector<double>>> groups;
  std::map<std::tuple<std::size_t, std::size_t, double>, std::size_t> records;
  const bool by_cy = q.measure == "cy", by_r = q.measure == "R";
  for (const DuctilitySummaryInput& in : q.spectra) {
    const auto d = static_cast<std::size_t>(
        std::find(q.damping.begin(), q.damping.end(), in.damping) - q.damping.begin());
    for (std::size_t k = 0; k < in.spectrum->points.size(); ++k) {
      const DuctilityPoint& p = in.spectrum->points[k];
      // Points hold all values of one period before the next: with 3 values, point 7 is value 7 %
      // 3 = 1 of the third period.
      const std::tuple<std::size_t, std::size_t, double> key{d, k % per_period, p.period};
      auto& v = groups[key];
      // The group is created and the record counted before the skip below, so a record without
      // motion still counts in `records`, and a group made only of such records still gets a row.
      if (v.empty()) v.resize(kinds);
      ++records[key];
      if (!std::isfinite(p.ductility)) continue;  // no motion: no demand to describe
      using records::in_table_unit;
      using records::Quantity;
      // When Cy or R is what the user gave, the given value is used as it stands instead of one
      // derived from the strength. The order must be that of ductility_summary_quantities(), which
      // may name at most these six.
      const double values[] = {p.ductility,
                               by_cy ? p.value : p.strength,
                               by_r ? p.value : p.elastic_strength / p.strength,
                               in_table_unit(Quantity::length, p.yield_displacement),
                               in_table_unit(Quantity::length, p.peak_displacement),
                               p.inelastic_ratio};
      for (std::size_t i = 0; i < kinds; ++i) v[i].push_back(values[i]);
    }
  }
  std::vector<Row> out;
  for (auto& [key, values] : groups) {
    Row row;
    row.damping = q.damping[std::get<0>(key)];
    row.value = q.values[std::get<1>(key)];
    row.period = std::get<2>(key);
    row.records = records[key];
    // Each list is moved out, which leaves `groups` spent; nothing reads it after this loop.
    for (auto& v : values) row.quantities.push_back(describe_values(std::move(v)));
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> columns(const DuctilitySummaryRequest& q) {
  std::vector<std::string> out = {"damping", q.measure, "period", "records"};
  for (const SummaryQuantity& s : ductility_summary_quantities())
    for (std::string_view stat : statistic_names())
      out.push_back(fmt::format("{}_{}", s.name, stat));
  return out;
}

}  // namespace

bool write_ductility_summary(const DuctilitySummaryRequest& q, std::string_view version,
                             std::FILE* out) {
  const std::vector<Row> rows = summarize(q);
  const auto quantities = ductility_summary_quantities();
  std::string text;
  if (q.json) {
    nlohmann::ordered_json doc;
    doc["program"] = "torvek";
    doc["version"] = version;
    doc["summary"] = "statistics of constant-strength spectra over records per damping, " +
                     q.measure + " and period";
    doc["records"] = nlohmann::json::array();
    // One entry a record: its dampings' spectra follow each other.
    for (std::size_t i = 0; i < q.spectra.size(); ++i)
      if (i == 0 || q.spectra[i].record != q.spectra[i - 1].record)
        doc["records"].push_back(q.spectra[i].record);
    doc["units"] = {{"dy", "m"}, {"du", "m"}};
    doc["columns"] = columns(q);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Row& row : rows) {
      nlohmann::ordered_json r;
      r["damping"] = row.damping;
      r[q.measure] = row.value;
      // The period goes through its CSV text and back, so both formats show the same number.
      // Should the text not parse, from_chars leaves `nominal` at the unrounded period.
      const std::string period = format_period(row.period);
      double nominal = row.period;
      std::from_chars(period.data(), period.data() + period.size(), nominal);
      r["period"] = nominal;
      r["records"] = row.records;
      for (std::size_t k = 0; k < quantities.size(); ++k) {
        const auto values = statistic_values(row.quantities[k]);
        for (std::size_t i = 0; i < values.size(); ++i) {
          // JSON has no NaN or infinity, so such a statistic becomes null and the key stays
          // present in the row.
          r[fmt::format("{}_{}", quantities[k].name, statistic_names()[i])] =
              std::isfinite(values[i]) ? nlohmann::json(values[i]) : nlohmann::json(nullptr);
        }
      }
      list.push_back(std::move(r));
    }
    doc["rows"] = std::move(list);
    // Record names may hold bytes that are not UTF-8; with `replace` they are substituted, where
    // the default handler would throw.
    text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    fmt::memory_buffer buf;
    auto to = std::back_inserter(buf);
    fmt::format_to(to, "{}\n", fmt::join(columns(q), ","));
    for (const Row& row : rows) {
      fmt::format_to(to, "{},{},{},{}", row.damping, row.value, format_period(row.period),
                     row.records);
      for (const Statistics& s : row.quantities) {
        for (double v : statistic_values(s)) {
          buf.push_back(',');
          // The comma is already written, so a statistic that is not finite leaves an empty cell
          // and later columns keep their place.
          if (std::isfinite(v)) fmt::format_to(to, "{}", v);
        }
      }
      buf.push_back('\n');
    }
    text.assign(buf.data(), buf.size());
  }
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace torvek::cli
