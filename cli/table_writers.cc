#include "table_writers.hpp"

#include <variant>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "table_text.hpp"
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

// The registry's entries the table carries, in order.
std::vector<const SpectrumColumn*> table_entries(const SpectrumTable& table) {
  std::vector<const SpectrumColumn*> entries;
  for (const SpectrumColumn& c : spectrum_columns()) {
    if (in_command_line_table(c, table.has_extras, is_other_law(table.spring.model)))
      entries.push_back(&c);
  }
  return entries;
}

}  // namespace

std::vector<std::string_view> table_columns(const SpectrumTable& table) {
  return command_line_columns(table.has_extras, is_other_law(table.spring.model));
}

bool write_csv(const SpectrumTable& table, std::FILE* out) {
  fmt::memory_buffer buf;
  const auto columns = table_columns(table);
  const auto entries = table_entries(table);
  const std::vector<TableRecord> records = table_records(table);
  fmt::format_to(std::back_inserter(buf), "{}\n", fmt::join(columns, ","));
  for (const SpectrumRow& row : table.rows) {
    bool first = true;
    for (const SpectrumColumn* column : entries) {
      if (!first) buf.push_back(',');
      first = false;
      const SpectrumCell cell = spectrum_cell(records[row.record], row, column->value);
      if (const auto* text = std::get_if<std::string_view>(&cell)) {
        append_csv_text(buf, *text);
      } else if (const auto* number = std::get_if<double>(&cell)) {
        // A period is written as its shortest decimal; fmt's `{}` for any other double is the
        // shortest decimal that reads back to the same bits.
        if (column->type == ColumnType::period) {
          buf.append(format_period(*number));
        } else {
          fmt::format_to(std::back_inserter(buf), "{}", *number);
        }
      } else if (const auto* integer = std::get_if<std::int64_t>(&cell)) {
        fmt::format_to(std::back_inserter(buf), "{}", *integer);
      } else if (const auto* flag = std::get_if<bool>(&cell)) {
        buf.append(std::string_view(*flag ? "true" : "false"));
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
  if (table.spring.model != spring_laws().front().name) {
    head["model"] = table.spring.model;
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
  const std::vector<TableRecord> records = table_records(table);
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
      const SpectrumCell cell = spectrum_cell(records[row.record], row, column->value);
      nlohmann::ordered_json& value = r[std::string(column->name)];
      if (const auto* text = std::get_if<std::string_view>(&cell)) {
        value = *text;
      } else if (const auto* number = std::get_if<double>(&cell)) {
        // A period as the number its shortest decimal reads as, as in CSV: 0.01 rather than the
        // single-precision 0.009999999776482582.
        value = column->type == ColumnType::period ? nominal_period(*number) : *number;
      } else if (const auto* integer = std::get_if<std::int64_t>(&cell)) {
        value = *integer;
      } else if (const auto* flag = std::get_if<bool>(&cell)) {
        value = *flag;
      } else {
        value = nullptr;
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
