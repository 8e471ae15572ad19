/*
 * Joins two components' spectra row by row into the pair table and writes it as CSV or JSON.
 * make_strength_pair_table groups the component rows by record, damping and ductility, then walks
 * the pairs in order and adds either rows with both components' values and their means or an entry
 * in `failed`. The writers only read the finished table, and the pair index in its rows and
 * failures leads them back to the names. Both take their column names from one list, whose order
 * the rows follow.
 */
#include "strength_pair_table.hpp"

#include <cmath>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "table_text.hpp"
#include "table_writers.hpp"
#include "torvek/periods.hpp"

namespace torvek::cli {
namespace {

using Key = std::tuple<std::size_t, double, double>;  // record, damping, ductility

// The rows of each (record, damping, ductility) of a spectrum table, in period order.
std::map<Key, std::vector<const SpectrumRow*>> runs_of(const SpectrumTable& t) {
  // The map holds pointers into t.rows, so t must outlive it and its rows must not be added to or
  // moved. The doubles in the key are compared exactly: a lookup succeeds only with the very
  // damping and ductility values the rows carry.
  std::map<Key, std::vector<const SpectrumRow*>> runs;
  for (const SpectrumRow& row : t.rows)
    runs[{row.record, row.damping, row.ductility}].push_back(&row);
  return runs;
}

std::string job_error(const SpectrumTable& t, std::size_t record, double xi, double mu) {
  for (const FailedJob& f : t.failed) {
    if (f.record == record && f.damping == xi && f.ductility == mu) return f.error;
  }
  return "no spectrum";
}

double found_value(const std::optional<double>& v) { return v.value_or(NAN); }

}  // namespace

StrengthPairTable make_strength_pair_table(SpectrumTable components,
                                           std::vector<StrengthPairTable::Pair> pairs,
                                           const std::vector<std::optional<std::size_t>>& h1,
                                           const std::vector<std::optional<std::size_t>>& h2) {
  StrengthPairTable table;
  table.components = std::move(components);
  table.pairs = std::move(pairs);
  // Bound only after the move, so that t and the pointers in runs refer to the rows the new table
  // owns. The loops below add to table.rows and table.failed, never to table.components.
  const SpectrumTable& t = table.components;
  const auto runs = runs_of(t);
  for (std::size_t p = 0; p < table.pairs.size(); ++p) {
    if (!h1[p] || !h2[p]) {
      // One entry stands for the whole pair, without damping or ductility: with 2 dampings and 3
      // ductilities that is one failure, where missing spectra could give six.
      table.failed.push_back({p, std::nullopt, std::nullopt, "a component could not be read"});
      continue;
    }
    for (const double xi : t.damping) {
      for (const double mu : t.ductility) {
        const auto a = runs.find({*h1[p], xi, mu}), b = runs.find({*h2[p], xi, mu});
        if (a == runs.end() || b == runs.end()) {
          // When both components lack the spectrum, only H1's error is kept.
          const std::string error = a == runs.end() ? "H1: " + job_error(t, *h1[p], xi, mu)
                                                    : "H2: " + job_error(t, *h2[p], xi, mu);
          table.failed.push_back({p, xi, mu, error});
          continue;
        }
        // One grid for both: the same --periods, or the routine's own 400.
        for (std::size_t i = 0; i < a->second.size() && i < b->second.size(); ++i) {
          // Rows are matched by position, without comparing periods, and the period written is
          // H1's, so both runs must list the same periods in the same order. If their lengths
          // differ, the extra rows of the longer run are left out.
          const SpectrumRow& r1 = *a->second[i];
          const SpectrumRow& r2 = *b->second[i];
          StrengthPairRow row;
          row.pair = p;
          row.damping = xi;
          row.ductility = mu;
          row.period = r1.period;
          row.status_h1 = r1.status;
          row.status_h2 = r2.status;
          row.cy_h1 = r1.cy;
          row.cy_h2 = r2.cy;
          row.strength_h1 = r1.strength;
          row.strength_h2 = r2.strength;
          // A missing Cy goes in as NaN beside its found flag; the status that comes back with
          // this mean is the one printed as mean_status.
          row.cy_mean =
              pair_strength_mean(found_value(r1.cy), r1.found, found_value(r2.cy), r2.found);
          row.strength_mean = pair_strength_mean(found_value(r1.strength), r1.found,
                                                 found_value(r2.strength), r2.found);
          table.rows.push_back(row);
        }
      }
    }
  }
  return table;
}

std::vector<std::string_view> strength_pair_columns() {
  // The CSV format string has sixteen fields in this same order, so a column added here also needs
  // its cell there and its key in the JSON rows.
  return {"pair",
          "h1",
          "h2",
          "damping",
          "ductility",
          "period",
          "status_h1",
          "status_h2",
          "cy_h1",
          "cy_h2",
          "cy_geometric_mean",
          "strength_h1",
          "strength_h2",
          "strength_geometric_mean",
          "unit",
          "mean_status"};
}

namespace {

// A number cell, empty where there is none (never a made-up number).
std::string cell(const std::optional<double>& v) {
  return v ? fmt::format("{}", *v) : std::string();
}
// A plain double cannot be absent, so NaN or an infinity gives the empty cell.
std::string cell(double v) { return std::isfinite(v) ? fmt::format("{}", v) : std::string(); }

template <typename Json>
Json number_or_null(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}
template <typename Json>
Json number_or_null(const std::optional<double>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

bool write_strength_pair_csv(const StrengthPairTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(strength_pair_columns(), ","));
  for (const StrengthPairRow& row : table.rows) {
    const StrengthPairTable::Pair& p = table.pairs[row.pair];
    fmt::format_to(std::back_inserter(buf), "{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n",
                   csv_field(p.name), csv_field(p.h1), csv_field(p.h2), row.damping, row.ductility,
                   format_period(row.period), row_status_name(row.status_h1),
                   row_status_name(row.status_h2), cell(row.cy_h1), cell(row.cy_h2),
                   cell(row.cy_mean.value), cell(row.strength_h1), cell(row.strength_h2),
                   cell(row.strength_mean.value), kStrengthUnit,
                   pair_mean_status_name(row.cy_mean.status));
    // Text is handed on once it passes 65536 bytes, which keeps the buffer small for long tables.
    // A failed put ends the writing at once, and earlier blocks have already gone out by then.
    if (buf.size() > (1u << 16)) {
      if (!put(out, {buf.data(), buf.size()})) return false;
      buf.clear();
    }
  }
  return put(out, {buf.data(), buf.size()});
}

bool write_strength_pair_json(const StrengthPairTable& table, std::string_view version,
                              std::string_view engine, std::FILE* out) {
  using Json = nlohmann::ordered_json;
  const SpectrumTable& t = table.components;
  Json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["analysis"] = "spectrum_pair";
  doc["engine"] = engine;
  doc["search"] = t.search == Search::verified ? "verified" : "routine";
  doc["tolerance"] = t.tolerance;
  if (t.search == Search::verified) {
    doc["model"] = t.spring.model;
    doc["alpha"] = t.spring.alpha;
  }
  doc["periods_are"] = t.single_periods ? "single precision" : "double precision";
  doc["strength_unit"] = kStrengthUnit;
  doc["nsub"] = t.nsub;
  doc["damping"] = t.damping;
  doc["ductility"] = t.ductility;
  doc["columns"] = strength_pair_columns();
  Json recs = Json::array();
  for (const RecordInfo& rec : t.records) recs.push_back(record_json<Json>(rec));
  doc["records"] = std::move(recs);
  Json failed = Json::array();
  for (const StrengthPairFailure& f : table.failed) {
    Json entry{{"pair", table.pairs[f.pair].name}};
    // Damping and ductility are both null when the whole pair was refused.
    entry["damping"] = number_or_null<Json>(f.damping);
    entry["ductility"] = number_or_null<Json>(f.ductility);
    entry["error"] = f.error;
    failed.push_back(std::move(entry));
  }
  doc["failed"] = std::move(failed);
  Json unread = Json::array();
  for (const UnreadFile& u : t.unread) unread.push_back({{"path", u.path}, {"error", u.error}});
  doc["unread"] = std::move(unread);
  Json rows = Json::array();
  for (const StrengthPairRow& row : table.rows) {
    const StrengthPairTable::Pair& p = table.pairs[row.pair];
    rows.push_back({{"pair", p.name},
                    {"h1", p.h1},
                    {"h2", p.h2},
                    {"damping", row.damping},
                    {"ductility", row.ductility},
                    {"period", printed_period(row.period)},
                    {"status_h1", row_status_name(row.status_h1)},
                    {"status_h2", row_status_name(row.status_h2)},
                    {"cy_h1", number_or_null<Json>(row.cy_h1)},
                    {"cy_h2", number_or_null<Json>(row.cy_h2)},
                    {"cy_geometric_mean", number_or_null<Json>(row.cy_mean.value)},
                    {"strength_h1", number_or_null<Json>(row.strength_h1)},
                    {"strength_h2", number_or_null<Json>(row.strength_h2)},
                    {"strength_geometric_mean", number_or_null<Json>(row.strength_mean.value)},
                    {"unit", kStrengthUnit},
                    {"mean_status", pair_mean_status_name(row.cy_mean.status)}});
  }
  doc["rows"] = std::move(rows);
  // One space of indent, non-ASCII text left as UTF-8, and invalid bytes, which a file path may
  // hold, replaced by U+FFFD where the default handler would throw. Unlike the CSV, the whole text
  // is built before a single put.
  const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return put(out, text);
}

}  // namespace torvek::cli
