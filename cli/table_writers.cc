#include "table_writers.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "torvek/periods.hpp"
#include "torvek/strength_table.hpp"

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

// The period as the number its shortest decimal reads as.
double shortest_period(double period) {
  const std::string text = format_period(period);
  double value = period;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// One cell of a row: what a column of torvek/strength_table.hpp holds for it. A period is its own
// kind because CSV writes its shortest decimal and JSON the number that decimal reads as.
struct Cell {
  enum class Kind { empty, text, number, integer, period } kind = Kind::empty;
  std::string_view text;
  double number = 0;
  std::int32_t integer = 0;
};

Cell text_cell(std::string_view text) { return {Cell::Kind::text, text}; }
Cell number_cell(double value) { return {Cell::Kind::number, {}, value}; }
Cell number_cell(const std::optional<double>& value) {
  return value ? number_cell(*value) : Cell{};
}
Cell integer_cell(const std::optional<std::int32_t>& value) {
  return value ? Cell{Cell::Kind::integer, {}, 0, *value} : Cell{};
}
// An extra is written where the row has extras and the value is a number.
Cell extra_cell(const SpectrumRow& row, double SpectrumExtras::*field) {
  if (!row.extras || !std::isfinite((*row.extras).*field)) return {};
  return number_cell((*row.extras).*field);
}

Cell row_cell(const SpectrumTable& table, const SpectrumRow& row, ColumnValue value) {
  switch (value) {
    case ColumnValue::record:
      return text_cell(table.records[row.record].name);
    case ColumnValue::damping:
      return number_cell(row.damping);
    case ColumnValue::ductility:
      return number_cell(row.ductility);
    case ColumnValue::period:
      return {Cell::Kind::period, {}, row.period};
    case ColumnValue::strength:
      return number_cell(row.strength);
    case ColumnValue::strength_unit:
      return text_cell(kStrengthUnit);
    case ColumnValue::input_unit:
      return text_cell(records::unit_name(table.records[row.record].unit));
    case ColumnValue::cy:
      return number_cell(row.cy);
    case ColumnValue::dy:
      return number_cell(row.dy);
    case ColumnValue::du:
      return number_cell(row.du);
    case ColumnValue::displacement_unit:
      return text_cell(kDisplacementUnit);
    case ColumnValue::reduction:
      return number_cell(row.reduction);
    case ColumnValue::achieved:
      return number_cell(row.achieved);
    case ColumnValue::status:
      return text_cell(row_status_name(row.status));
    case ColumnValue::solutions:
      return integer_cell(row.solutions);
    case ColumnValue::integrations:
      return integer_cell(row.integrations);
    case ColumnValue::residual_displacement:
      return extra_cell(row, &SpectrumExtras::residual_displacement);
    case ColumnValue::hysteretic_energy:
      return extra_cell(row, &SpectrumExtras::hysteretic_energy);
    case ColumnValue::input_energy:
      return extra_cell(row, &SpectrumExtras::input_energy);
    case ColumnValue::yield_excursions:
      return row.extras ? integer_cell(row.extras->yield_excursions) : Cell{};
    case ColumnValue::inelastic_ratio:
      return extra_cell(row, &SpectrumExtras::inelastic_ratio);
    // The Python package's own columns; the command line's table does not carry them.
    case ColumnValue::record_index:
    case ColumnValue::nsub:
    case ColumnValue::nominal_period:
    case ColumnValue::found:
    case ColumnValue::centre_demand:
      break;
  }
  return {};
}

// The registry's entries the table carries, in order.
std::vector<const SpectrumColumn*> table_entries(const SpectrumTable& table) {
  std::vector<const SpectrumColumn*> entries;
  for (const SpectrumColumn& c : spectrum_columns()) {
    if (in_command_line_table(c, table.has_extras)) entries.push_back(&c);
  }
  return entries;
}

bool put(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace

std::vector<std::string_view> table_columns(const SpectrumTable& table) {
  return command_line_columns(table.has_extras);
}

bool write_csv(const SpectrumTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  const auto columns = table_columns(table);
  const auto entries = table_entries(table);
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(columns, ","));
  for (const SpectrumRow& row : table.rows) {
    bool first = true;
    for (const SpectrumColumn* column : entries) {
      if (!first) buf.push_back(',');
      first = false;
      const Cell cell = row_cell(table, row, column->value);
      switch (cell.kind) {
        case Cell::Kind::empty:
          break;
        case Cell::Kind::text:
          append_csv_text(buf, cell.text);
          break;
        // fmt's `{}` for a double is the shortest decimal that reads back to the same bits.
        case Cell::Kind::number:
          fmt::format_to(std::back_inserter(buf), "{}", cell.number);
          break;
        case Cell::Kind::integer:
          fmt::format_to(std::back_inserter(buf), "{}", cell.integer);
          break;
        case Cell::Kind::period:
          buf.append(format_period(cell.number));
          break;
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
  // Named only for the laws other than the default (epp), so that an epp table is what it always
  // was.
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
  const auto entries = table_entries(table);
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
    nlohmann::ordered_json r;
    for (const SpectrumColumn* column : entries) {
      const Cell cell = row_cell(table, row, column->value);
      nlohmann::ordered_json& value = r[std::string(column->name)];
      switch (cell.kind) {
        case Cell::Kind::empty:
          value = nullptr;
          break;
        case Cell::Kind::text:
          value = cell.text;
          break;
        case Cell::Kind::number:
          value = cell.number;
          break;
        case Cell::Kind::integer:
          value = cell.integer;
          break;
        // The shortest decimal, as in CSV: 0.01 rather than the single-precision
        // 0.009999999776482582.
        case Cell::Kind::period:
          value = shortest_period(cell.number);
          break;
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
