/*
 * Reads a saved spectrum table back into a SpectrumTable, so that rows can be drawn without any
 * search being run. The CSV and the JSON reader each turn a row into the same Cells, and add_row
 * alone joins those to the table, through a map from record name to index that must agree with
 * table.records. Periods are restored only after the whole file is in, because the choice for a
 * CSV table rests on all of its rows. A bad file ends in a UsageError, and rows added before the
 * bad one stay in the table, so a caller should drop it then.
 */
#include "saved_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "command.hpp"
#include "table_text.hpp"

namespace torvek::cli {
namespace {

// The columns a figure needs; the others are read past.
struct Cells {
  // An optional without a value stands for an empty CSV cell or a JSON null, which differs from a
  // stored 0.
  std::string record, status;
  double damping = 0, ductility = 0, period = 0;
  std::optional<double> strength, cy, dy, du, reduction, achieved;
  std::optional<double> inelastic_ratio;  // C, in tables written with --extras
};

// Finds v by exact equality, or appends it, and returns its index. With {0.02, 0.05}, 0.05 gives
// 1, while 0.1 is appended and gives 2.
std::size_t index_in(std::vector<double>& list, double v) {
  const auto it = std::find(list.begin(), list.end(), v);
  if (it != list.end()) return static_cast<std::size_t>(it - list.begin());
  list.push_back(v);
  return list.size() - 1;
}

void add_row(SpectrumTable& table, std::map<std::string, std::size_t>& records, const Cells& c,
             const std::string& where) {
  // The status is checked before the table is touched, so a row with an unknown one adds no
  // record, damping or ductility.
  const auto status = row_status_named(c.status);
  if (!status) throw UsageError{fmt::format("{}: unknown status '{}'", where, c.status)};
  // The size before the push is the index the new record is about to get, so the map and the list
  // stay in step.
  auto [it, added] = records.try_emplace(c.record, table.records.size());
  if (added) {
    RecordInfo info;
    info.name = c.record;
    // The cells read here hold no path, so the name stands in for it.
    info.path = c.record;
    table.records.push_back(info);
  }
  SpectrumRow row;
  row.record = it->second;
  // index_in may grow the list and move its elements; the subscript is applied only after it
  // returns, so it reads the list as grown.
  row.damping = table.damping[index_in(table.damping, c.damping)];
  row.ductility = table.ductility[index_in(table.ductility, c.ductility)];
  row.period = c.period;
  row.status = *status;
  row.found = *status == RowStatus::found;
  row.strength = c.strength;
  row.cy = c.cy;
  row.dy = c.dy;
  row.du = c.du;
  row.reduction = c.reduction;
  row.achieved = c.achieved;
  // Only C of the extras is read back: it is the one a figure draws.
  if (c.inelastic_ratio) {
    row.extras = SpectrumExtras{};
    row.extras->inelastic_ratio = *c.inelastic_ratio;
  }
  table.rows.push_back(row);
}

// Empty text is a missing value, not an error. Anything else must be a number from its first
// character to its last.
std::optional<double> read_number(const std::string& text, const std::string& where,
                                  std::string_view column) {
  if (text.empty()) return std::nullopt;
  double v = 0;
  // from_chars ignores the locale and stops at the first character it can't use, so "0.05x" parses
  // but leaves end short of the text and is refused. A number too large for a double is refused
  // through ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size())
    throw UsageError{fmt::format("{}: {} '{}' is not a number", where, column, text)};
  return v;
}

// Both readers check these names before looking a cell up, so later lookups can't miss. "C" is
// left out because tables without it are read too.
const char* const kNeeded[] = {"record", "damping", "ductility", "period",   "strength", "cy",
                               "dy",     "du",      "R",         "achieved", "status"};

void read_csv(const std::string& path, std::istream& in, SpectrumTable& table,
              std::map<std::string, std::size_t>& records) {
  std::string line;
  if (!std::getline(in, line)) throw UsageError{fmt::format("{}: an empty file", path)};
  const std::vector<std::string> header = csv_cells(line);
  std::map<std::string, std::size_t> at;
  // If a header name occurs twice, the last such column is the one read.
  for (std::size_t i = 0; i < header.size(); ++i) at[header[i]] = i;
  for (const char* name : kNeeded) {
    if (!at.count(name))
      throw UsageError{
          fmt::format("{}:1: no '{}' column: not a table torvek spectrum wrote", path, name)};
  }
  std::size_t number = 1;
  while (std::getline(in, line)) {
    ++number;
    // The file is opened in binary, so a blank line with a CRLF ending arrives as a lone "\r".
    if (line.empty() || line == "\r") continue;
    const std::string where = fmt::format("{}:{}", path, number);
    const std::vector<std::string> cells = csv_cells(line);
    // Cells are picked by header position, so a short row would be indexed past its end without
    // this check.
    if (cells.size() != header.size())
      throw UsageError{
          fmt::format("{}: {} cells where the header has {}", where, cells.size(), header.size())};
    auto cell = [&](const char* name) -> const std::string& { return cells[at[name]]; };
    auto num = [&](const char* name) { return read_number(cell(name), where, name); };
    Cells c;
    c.record = cell("record");
    c.status = cell("status");
    const auto damping = num("damping"), ductility = num("ductility"), period = num("period");
    if (!damping || !ductility || !period)
      throw UsageError{fmt::format("{}: damping, ductility and period must be given", where)};
    c.damping = *damping;
    c.ductility = *ductility;
    c.period = *period;
    c.strength = num("strength");
    c.cy = num("cy");
    c.dy = num("dy");
    c.du = num("du");
    c.reduction = num("R");
    c.achieved = num("achieved");
    if (at.count("C")) c.inelastic_ratio = num("C");
    add_row(table, records, c, where);
  }
}

// Returns whether the header says the periods are single-precision numbers, when it says.
std::optional<bool> read_json(const std::string& path, std::istream& in, SpectrumTable& table,
                              std::map<std::string, std::size_t>& records) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw UsageError{fmt::format("{}: not JSON: {}", path, e.what())};
  }
  if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array())
    throw UsageError{fmt::format("{}: no \"rows\": not a table torvek spectrum wrote", path)};
  const nlohmann::json& list = doc.at("rows");
  for (std::size_t n = 0; n < list.size(); ++n) {
    const nlohmann::json& r = list.at(n);
    const std::string where = fmt::format("{}: row {}", path, n + 1);
    for (const char* name : kNeeded) {
      // A row that is not an object contains no names, so it is refused here as well.
      if (!r.contains(name)) throw UsageError{fmt::format("{}: no \"{}\"", where, name)};
    }
    // Null plays the part of the empty CSV cell; text holding digits is refused, not converted.
    auto num = [&](const char* name) -> std::optional<double> {
      const nlohmann::json& v = r.at(name);
      if (v.is_null()) return std::nullopt;
      if (!v.is_number()) throw UsageError{fmt::format("{}: \"{}\" is not a number", where, name)};
      return v.get<double>();
    };
    Cells c;
    if (!r.at("record").is_string() || !r.at("status").is_string())
      throw UsageError{fmt::format("{}: \"record\" and \"status\" must be text", where)};
    c.record = r.at("record").get<std::string>();
    c.status = r.at("status").get<std::string>();
    const auto damping = num("damping"), ductility = num("ductility"), period = num("period");
    if (!damping || !ductility || !period)
      throw UsageError{fmt::format("{}: damping, ductility and period must be given", where)};
    c.damping = *damping;
    c.ductility = *ductility;
    c.period = *period;
    c.strength = num("strength");
    c.cy = num("cy");
    c.dy = num("dy");
    c.du = num("du");
    c.reduction = num("R");
    c.achieved = num("achieved");
    if (r.contains("C")) c.inelastic_ratio = num("C");
    add_row(table, records, c, where);
  }
  // Any other text means double precision. Without the entry the answer stays open and
  // restore_periods judges by the periods themselves.
  if (doc.contains("periods_are") && doc["periods_are"].is_string())
    return doc["periods_are"].get<std::string>() == "single precision";
  return std::nullopt;
}

// The periods of the rows from `first` on as the searches used them. On the routine's grid they are
// single-precision numbers, written as their shortest decimals: each is the float nearest its
// decimal. The JSON header says which kind a table holds; a CSV table is taken to be on the routine
// grid when every period is one of its decimals 0.01 ... 4.00.
void restore_periods(SpectrumTable& table, std::size_t first, std::optional<bool> single) {
  if (!single) {
    single = true;
    for (std::size_t i = first; i < table.rows.size() && *single; ++i) {
      const double t = table.rows[i].period;
      // Dividing the rounded count by 100 gives the double nearest the decimal, so the comparison
      // can be exact. 0.29 * 100 falls just below 29, rounds to 29, and 29 / 100 is 0.29 again;
      // 0.125 rounds to 13 and fails, which settles the whole file as double precision.
      const double k = std::round(t * 100);
      *single = k >= 1 && k <= 400 && t == k / 100;
    }
  }
  if (!*single) return;
  // For example 0.1 becomes 0.10000000149011612, the float's value held in a double.
  for (std::size_t i = first; i < table.rows.size(); ++i)
    table.rows[i].period = static_cast<double>(static_cast<float>(table.rows[i].period));
}

}  // namespace

void read_spectrum_table(const std::string& path, SpectrumTable& table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError{fmt::format("{}: cannot be read", path)};
  std::map<std::string, std::size_t> records;
  // Starting from the records already in the table makes a second file's rows join them by name.
  for (std::size_t i = 0; i < table.records.size(); ++i) records[table.records[i].name] = i;
  // Rows from earlier files were restored, or left alone, by their own file's rule, so only those
  // from here on are looked at.
  const std::size_t first = table.rows.size();
  if (lower_extension(path) == ".json") {
    const std::optional<bool> single = read_json(path, in, table, records);
    restore_periods(table, first, single);
  } else {
    read_csv(path, in, table, records);
    restore_periods(table, first, std::nullopt);
  }
}

}  // namespace torvek::cli
