/*
 * Turns the text of a CSV suite list into one entry per record file, and applies those entries
 * when the records are read. Text is split into lines, then cells, then typed fields, and a bad
 * value raises a ReadError carrying the list's path and line. Entries can then be grouped into
 * station pairs, which refer to them by index, so the entry vector must keep its order. For each
 * entry, the read options are built before its file is read, and scale and component name are
 * applied to the resulting record.
 */
#include "torvek/suite_list.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace torvek::records {
namespace {

std::string_view trim(std::string_view s) {
  // Lines are split at '\n' alone, so the '\r' of a CR LF ending is still there and is dropped
  // here as a blank.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// A CSV row: cells split at commas, a cell in double quotes may hold commas ("" is a quote).
std::vector<std::string> cells(std::string_view line, const std::string& list, std::size_t at) {
  std::vector<std::string> out;
  std::string cell;
  bool quoted = false, was_quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        // Steps over the second quote of the pair; otherwise the next pass would take it as the
        // closing quote.
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"' && trim(cell).empty()) {
      // A quote opens a quoted cell only when nothing but blanks precedes it, and those blanks are
      // dropped: a, "b,c" gives a and b,c. Later in a plain cell, as in 5"x, a quote is an
      // ordinary character.
      quoted = was_quoted = true;
      cell.clear();
    } else if (c == ',') {
      // Blanks inside quotes are kept, while a plain cell is trimmed.
      out.push_back(was_quoted ? cell : std::string(trim(cell)));
      cell.clear();
      was_quoted = false;
    } else {
      cell += c;
    }
  }
  if (quoted) throw ReadError(list, at, "a quoted cell is not closed");
  // The last cell has no comma after it, so it is added here; a line ending in a comma thus yields
  // a final empty cell.
  out.push_back(was_quoted ? cell : std::string(trim(cell)));
  return out;
}

double number(const std::string& text, const std::string& list, std::size_t at,
              std::string_view column) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole cell must be consumed, so "0.01s" fails on its tail. from_chars also accepts "inf"
  // and "nan", which the finite check turns away.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
    throw ReadError(list, at, std::string(column) + " '" + text + "' is not a number");
  }
  return value;
}

std::size_t whole_from_one(const std::string& text, const std::string& list, std::size_t at,
                           std::string_view column) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1) {
    throw ReadError(list, at,
                    std::string(column) + " '" + text + "' is not a whole number from 1 on");
  }
  // Lists count from 1 and the read options from 0, so "1" becomes 0. The check above rules out 0,
  // which would wrap around here.
  return value - 1;
}

}  // namespace

std::vector<SuiteEntry> parse_suite_list(std::string_view text, const std::string& list_path) {
  const std::filesystem::path folder = std::filesystem::path(list_path).parent_path();
  std::vector<std::string> heading;
  std::vector<SuiteEntry> out;
  std::size_t at = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trim(text.substr(0, end));
    // Without a final newline, end is already text.size(), and end + 1 would run past the view;
    // the min stops at its end.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // file.
    ++at;
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> row = cells(line, list_path, at);
    // The first line that is neither blank nor a comment is the heading. Once accepted it holds at
    // least "file", so an empty heading means it has not been read yet.
    if (heading.empty()) {
      for (std::string& name : row) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(kSuiteColumns.begin(), kSuiteColumns.end(), name) == kSuiteColumns.end()) {
          std::string known;
          for (const std::string_view k : kSuiteColumns) known += (known.empty() ? "" : ", ") + std::string(k);
          throw ReadError(list_path, at,
                          "the heading names a column '" + name + "'; a suite list's columns are " + known);
        }
        if (std::count(heading.begin(), heading.end(), name) > 0) {
          throw ReadError(list_path, at, "the heading names the column '" + name + "' twice");
        }
        heading.push_back(name);
      }
      if (std::find(heading.begin(), heading.end(), "file") == heading.end()) {
        throw ReadError(list_path, at, "the heading has no 'file' column");
      }
      continue;
    }
    // A shorter row is accepted: its missing trailing cells leave their fields at the defaults, as
    // empty cells do.
    if (row.size() > heading.size()) {
      throw ReadError(list_path, at,
                      std::to_string(row.size()) + " cells, but the heading names " +
                          std::to_string(heading.size()) + " columns");
    }
    SuiteEntry e;
    e.line = at;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string& cell = row[i];
      const std::string& name = heading[i];
      if (cell.empty()) continue;
      if (name == "file") {
        const std::filesystem::path file(cell);
        // A relative file is taken from the list's own folder, not the working directory: x.AT2 in
        // suites/a.csv becomes suites/x.AT2.
        e.file = file.is_absolute() || folder.empty() ? cell : (folder / file).string();
      } else if (name == "unit") {
        e.unit = parse_unit(cell);
        if (!e.unit) throw ReadError(list_path, at, "unit: " + unit_problem(cell));
      } else if (name == "dt") {
        e.dt = number(cell, list_path, at, "dt");
        if (*e.dt <= 0) throw ReadError(list_path, at, "dt '" + cell + "' is not above 0");
      } else if (name == "column") {
        e.column = whole_from_one(cell, list_path, at, "column");
      } else if (name == "channel") {
        e.channel = whole_from_one(cell, list_path, at, "channel");
      } else if (name == "scale") {
        e.scale = number(cell, list_path, at, "scale");
        // A negative scale passes and flips the sign of the motion.
        if (e.scale == 0) throw ReadError(list_path, at, "scale 0 would leave no motion");
      } else if (name == "component") {
        e.component = cell;
      } else if (name == "station") {
        e.station = cell;
      }
    }
    if (e.file.empty()) throw ReadError(list_path, at, "the row names no file");
    out.push_back(std::move(e));
  }
  if (heading.empty()) throw ReadError(list_path, 0, "the suite list has no heading row");
  if (out.empty()) throw ReadError(list_path, 0, "the suite list names no record");
  return out;
}

std::vector<SuiteEntry> read_suite_list(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ReadError(path, 0, "cannot open the suite list");
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file gives empty text here, which the parser refuses for lacking a heading row.
  return parse_suite_list(text.str(), path);
}

// Pairs come out in the order each station first appears, and its two rows need not be adjacent:
// stations A, B, A, B give the index pairs 0,2 and 1,3. Ids are compared exactly, including case.
std::vector<SuitePair> suite_pairs(const std::vector<SuiteEntry>& entries,
                                   const std::string& list_path) {
  struct Station {
    std::string id;
    std::vector<std::size_t> rows;
  };
  std::vector<Station> stations;  // in the order of their first row; lists are short
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SuiteEntry& e = entries[i];
    if (e.station.empty()) {
      throw ReadError(list_path, e.line,
                      "the row names no station: paired, every row names its pair's id in the "
                      "station column");
    }
    auto it = std::find_if(stations.begin(), stations.end(),
                           [&](const Station& s) { return s.id == e.station; });
    if (it == stations.end()) {
      stations.push_back({e.station, {i}});
      continue;
    }
    if (it->rows.size() == 2) {
      throw ReadError(list_path, e.line,
                      "station '" + e.station + "' has a third record (lines " +
                          std::to_string(entries[it->rows[0]].line) + " and " +
                          std::to_string(entries[it->rows[1]].line) +
                          " name the other two); a pair is two horizontal components");
    }
    it->rows.push_back(i);
  }
  std::vector<SuitePair> out;
  for (const Station& s : stations) {
    if (s.rows.size() != 2) {
      throw ReadError(list_path, entries[s.rows[0]].line,
                      "station '" + s.id +
                          "' has one record; a pair needs its two horizontal components");
    }
    out.push_back({s.rows[0], s.rows[1]});
  }
  return out;
}

// What the entry states wins over the caller's base; fields it leaves unset keep the base's value.
ReadOptions suite_read_options(const SuiteEntry& entry, ReadOptions base) {
  if (entry.unit) base.units = entry.unit;
  if (entry.dt) base.dt = entry.dt;
  if (entry.column) base.column = *entry.column;
  if (entry.channel) base.channel = *entry.channel;
  return base;
}

// Call once per freshly read record, since a second call would multiply the samples by the scale
// again. An empty component keeps the name the record already has.
void apply_suite_entry(const SuiteEntry& entry, Record& record) {
  if (entry.scale != 1.0)
    for (double& a : record.accel) a *= entry.scale;
  if (!entry.component.empty()) record.name = entry.component;
}

}  // namespace torvek::records
