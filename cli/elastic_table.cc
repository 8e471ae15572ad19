/*
 * Turns computed spectra into table rows and prints the table as CSV or JSON. add_rows() converts
 * a spectrum to the table's units and appends it; the writers only read the table, and find a
 * row's record name and input unit through its index into table.records. That index is not
 * checked, so the records must be in place before a writer runs. The CSV goes out in pieces, while
 * the JSON is built whole and written once.
 */
#include "elastic_table.hpp"

#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "table_text.hpp"
#include "table_writers.hpp"
#include "torvek/periods.hpp"

namespace torvek::cli {

// Adds one row per period, in the spectrum's order. The other arrays must be at least as long as
// s.period, which alone sets the loop's length.
void add_rows(ElasticTable& table, std::size_t record, const ElasticSpectrum& s) {
  using records::in_table_unit;
  using records::Quantity;
  for (std::size_t i = 0; i < s.period.size(); ++i) {
    ElasticRow row;
    row.record = record;
    // Copied unchanged: the summary looks this value up in table.damping by exact equality.
    row.damping = s.damping_ratio;
    row.period = s.period[i];
    row.sd = in_table_unit(Quantity::length, s.sd[i]);
    row.psv = in_table_unit(Quantity::velocity, s.psv[i]);
    row.psa = in_table_unit(Quantity::spectral_acceleration, s.psa[i]);
    row.sa = in_table_unit(Quantity::spectral_acceleration, s.sa[i]);
    row.sv = in_table_unit(Quantity::velocity, s.sv[i]);
    table.rows.push_back(row);
  }
}

// Both forms take their column list from here, but their rows are spelled out by hand, so the
// CSV's twelve arguments and the JSON row's keys must follow this order. Among the unit columns,
// acceleration comes first, then length, then velocity.
std::vector<std::string_view> elastic_columns() {
  return {"record", "damping", "period",    "sd",       "psv",       "psa",
          "sa",     "sv",      "unit",      "disp_unit", "vel_unit", "input_unit"};
}

bool write_elastic_csv(const ElasticTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(elastic_columns(), ","));
  const std::string_view acceleration = records::table_unit_name(records::Quantity::spectral_acceleration);
  const std::string_view length = records::table_unit_name(records::Quantity::length);
  const std::string_view velocity = records::table_unit_name(records::Quantity::velocity);
  for (const ElasticRow& row : table.rows) {
    const RecordInfo& rec = table.records[row.record];
    // Numbers in the shortest form that reads back to the same double; periods as their shortest
    // decimal.
    fmt::format_to(std::back_inserter(buf), "{},{},{},{},{},{},{},{},{},{},{},{}\n",
                   csv_field(rec.name), row.damping, format_period(row.period), row.sd, row.psv,
                   row.psa, row.sa, row.sv, acceleration, length, velocity,
                   records::unit_name(rec.unit));
    // Past 65536 bytes the text is written out and the buffer reused, so it does not grow with the
    // number of rows. A failed write stops here, with earlier pieces already passed on.
    if (buf.size() > (1u << 16)) {
      if (!put(out, {buf.data(), buf.size()})) return false;
      buf.clear();
    }
  }
  // Writes what is left since the last piece; for a table without rows, just the header.
  return put(out, {buf.data(), buf.size()});
}

bool write_elastic_json(const ElasticTable& table, std::string_view version, std::FILE* out) {
  nlohmann::ordered_json doc;
  doc["program"] = "torvek";
  doc["version"] = version;
  doc["analysis"] = "elastic";
  doc["damping"] = table.damping;
  doc["period_grid"] = table.routine_grid ? "routine" : "given";
  doc["period_count"] = table.periods.size();
  doc["points_per_interval"] = table.points_per_interval;
  doc["columns"] = elastic_columns();
  // Starts as an array so that an empty list prints as [] and not null, as do the lists below.
  nlohmann::ordered_json recs = nlohmann::ordered_json::array();
  for (const RecordInfo& rec : table.records) {
    recs.push_back(record_json<nlohmann::ordered_json>(rec));
  }
  doc["records"] = std::move(recs);
  nlohmann::ordered_json failed = nlohmann::ordered_json::array();
  for (const FailedElastic& f : table.failed) {
    failed.push_back(
        {{"record", table.records[f.record].name}, {"damping", f.damping}, {"error", f.error}});
  }
  doc["failed"] = std::move(failed);
  nlohmann::ordered_json unread = nlohmann::ordered_json::array();
  for (const UnreadFile& u : table.unread) unread.push_back({{"path", u.path}, {"error", u.error}});
  doc["unread"] = std::move(unread);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const ElasticRow& row : table.rows) {
    const RecordInfo& rec = table.records[row.record];
    rows.push_back({{"record", rec.name},
                    {"damping", row.damping},
                    {"period", printed_period(row.period)},
                    {"sd", row.sd},
                    {"psv", row.psv},
                    {"psa", row.psa},
                    {"sa", row.sa},
                    {"sv", row.sv},
                    {"unit", records::table_unit_name(records::Quantity::spectral_acceleration)},
                    {"disp_unit", records::table_unit_name(records::Quantity::length)},
                    {"vel_unit", records::table_unit_name(records::Quantity::velocity)},
                    {"input_unit", records::unit_name(rec.unit)}});
  }
  doc["rows"] = std::move(rows);
  // Headers of record files are often Latin-1; JSON must be UTF-8, so bad bytes become U+FFFD.
  const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return put(out, text);
}

}  // namespace torvek::cli
