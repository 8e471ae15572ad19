#include "table_writers.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "torvek/periods.hpp"

namespace torvek::cli {
namespace {

// A CSV field is quoted only when it has to be (RFC 4180): a comma, a quote or a line break.
void append_csv_text(fmt::memory_buffer& buf, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    buf.append(text);
    return;
  }
  buf.push_back('"');
  for (char c : text) {
    if (c == '"') buf.push_back('"');
    buf.push_back(c);
  }
  buf.push_back('"');
}

// fmt's `{}` for a double is the shortest decimal that reads back to the same bits.
void append_number(fmt::memory_buffer& buf, const std::optional<double>& value) {
  if (value) fmt::format_to(std::back_inserter(buf), "{}", *value);
}

// The period as the number its shortest decimal reads as.
double shortest_period(double period) {
  const std::string text = format_period(period);
  double value = period;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

nlohmann::json number_or_null(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The extras of a row in the order of kExtrasColumns; empty where the row has none or a value is
// not a number.
std::array<std::optional<double>, 5> extras_cells(const SpectrumRow& row) {
  std::array<std::optional<double>, 5> cells;
  if (!row.extras) return cells;
  const SpectrumExtras& e = *row.extras;
  const double values[] = {e.residual_displacement, e.hysteretic_energy, e.input_energy,
                           static_cast<double>(e.yield_excursions), e.inelastic_ratio};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (std::isfinite(values[i])) cells[i] = values[i];
  }
  return cells;
}

bool put(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace

std::vector<std::string_view> table_columns(const SpectrumTable& table) {
  std::vector<std::string_view> columns{"record", "damping", "ductility", "period", "strength", "unit", "cy",
                                        "dy", "du", "disp_unit", "R", "achieved", "status", "solutions",
                                        "integrations"};
  if (table.has_extras) {
    for (std::string_view c : kExtrasColumns) columns.push_back(c);
  }
  return columns;
}

bool write_csv(const SpectrumTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  const auto columns = table_columns(table);
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(columns, ","));
  for (const SpectrumRow& row : table.rows) {
    const RecordInfo& rec = table.records[row.record];
    append_csv_text(buf, rec.name);
    fmt::format_to(std::back_inserter(buf), ",{},{},{},", row.damping, row.ductility, format_period(row.period));
    append_number(buf, row.strength);
    fmt::format_to(std::back_inserter(buf), ",{},", kStrengthUnit);
    append_number(buf, row.cy);
    buf.push_back(',');
    append_number(buf, row.dy);
    buf.push_back(',');
    append_number(buf, row.du);
    fmt::format_to(std::back_inserter(buf), ",{},", kDisplacementUnit);
    append_number(buf, row.reduction);
    buf.push_back(',');
    append_number(buf, row.achieved);
    fmt::format_to(std::back_inserter(buf), ",{},", row_status_name(row.status));
    if (row.solutions) fmt::format_to(std::back_inserter(buf), "{}", *row.solutions);
    buf.push_back(',');
    if (row.integrations) fmt::format_to(std::back_inserter(buf), "{}", *row.integrations);
    if (table.has_extras) {
      const auto cells = extras_cells(row);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        buf.push_back(',');
        if (i == 3 && cells[i]) {
          fmt::format_to(std::back_inserter(buf), "{}", static_cast<std::int32_t>(*cells[i]));
        } else {
          append_number(buf, cells[i]);
        }
      }
    }
    buf.push_back('\n');
    if (buf.size() > (1u << 16)) {
      if (!put(out, {buf.data(), buf.size()})) return false;
      buf.clear();
    }
  }
  return put(out, {buf.data(), buf.size()});
}

bool write_json(const SpectrumTable& table, std::string_view version, std::string_view engine,
                std::FILE* out) {
  // The header is one nlohmann object; the rows are streamed one object at a time so that a large
  // batch does not have to be held twice in memory.
  nlohmann::json head;
  head["program"] = "torvek";
  head["version"] = version;
  head["engine"] = engine;
  head["search"] = table.search == Search::verified ? "verified" : "routine";
  head["tolerance"] = table.tolerance;
  // Named only for the laws other than the default (epp), so that an epp table is what it always was.
  if (table.spring.model != spring_laws().front().model) {
    head["model"] = model_name(table.spring.model);
    head["alpha"] = table.spring.alpha;
  }
  // How to get a period's exact value back from its shortest decimal (torvek/periods.hpp).
  head["periods_are"] = table.single_periods ? "single precision" : "double precision";
  head["strength_unit"] = kStrengthUnit;
  head["nsub"] = table.nsub;
  head["damping"] = table.damping;
  head["ductility"] = table.ductility;
  head["columns"] = table_columns(table);
  nlohmann::json recs = nlohmann::json::array();
  for (const RecordInfo& rec : table.records) {
    recs.push_back(record_json<nlohmann::json>(rec));
  }
  head["records"] = std::move(recs);
  nlohmann::json failed = nlohmann::json::array();
  for (const FailedJob& f : table.failed) {
    failed.push_back({{"record", table.records[f.record].name},
                      {"damping", f.damping},
                      {"ductility", f.ductility},
                      {"error", f.error}});
  }
  head["failed"] = std::move(failed);
  nlohmann::json unread = nlohmann::json::array();
  for (const UnreadFile& u : table.unread) unread.push_back({{"path", u.path}, {"error", u.error}});
  head["unread"] = std::move(unread);

  // Dump the header without its closing brace, then append "rows": [...] }.
  // Headers of record files are often Latin-1; JSON must be UTF-8, so bad bytes become U+FFFD.
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  std::string text = head.dump(1, ' ', false, kReplace);
  text.pop_back();  // '}'
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  text += ",\n \"rows\": [";
  if (!put(out, text)) return false;

  std::string chunk;
  bool first = true;
  for (const SpectrumRow& row : table.rows) {
    const RecordInfo& rec = table.records[row.record];
    nlohmann::ordered_json r;
    r["record"] = rec.name;
    r["damping"] = row.damping;
    r["ductility"] = row.ductility;
    // The shortest decimal, as in CSV: 0.01 rather than the single-precision 0.009999999776482582.
    r["period"] = shortest_period(row.period);
    r["strength"] = number_or_null(row.strength);
    r["unit"] = kStrengthUnit;
    r["cy"] = number_or_null(row.cy);
    r["dy"] = number_or_null(row.dy);
    r["du"] = number_or_null(row.du);
    r["disp_unit"] = kDisplacementUnit;
    r["R"] = number_or_null(row.reduction);
    r["achieved"] = number_or_null(row.achieved);
    r["status"] = row_status_name(row.status);
    r["solutions"] = row.solutions ? nlohmann::json(*row.solutions) : nlohmann::json(nullptr);
    r["integrations"] = row.integrations ? nlohmann::json(*row.integrations) : nlohmann::json(nullptr);
    if (table.has_extras) {
      const auto cells = extras_cells(row);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i == 3 && cells[i]) {
          r[std::string(kExtrasColumns[i])] = static_cast<std::int32_t>(*cells[i]);
        } else {
          r[std::string(kExtrasColumns[i])] = number_or_null(cells[i]);
        }
      }
    }
    chunk += first ? "\n  " : ",\n  ";
    first = false;
    chunk += r.dump(-1, ' ', false, kReplace);
    if (chunk.size() > (1u << 16)) {
      if (!put(out, chunk)) return false;
      chunk.clear();
    }
  }
  chunk += first ? "]\n}\n" : "\n ]\n}\n";
  return put(out, chunk);
}

}  // namespace torvek::cli
