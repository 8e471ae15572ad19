/*
 * Text helpers for the table writers: csv_field() quotes a cell and csv_cells() splits a line back
 * into cells by the same quoting rules, while printed_period() takes a period through its printed
 * form and back.
 */
#include "table_text.hpp"

#include <charconv>

#include "torvek/periods.hpp"

namespace torvek::cli {

bool put(std::FILE* out, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::vector<std::string> csv_cells(std::string_view line) {
  // Starts with one cell, so an empty line gives one empty cell and a line ending in a comma gives
  // an empty last one.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Looks ahead for a doubled quote before taking this one as the end: "a""b" reads as a"b.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back() += c;
    }
  }
  return cells;
}

double printed_period(double period) {
  const std::string text = format_period(period);
  double value = period;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace torvek::cli
