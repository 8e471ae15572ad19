// Plain text columns: `time accel [more accel columns]`, or one acceleration column with a time
// step given by the caller or stated in a header line ("Time Step: 0.005"). Leading text lines
// (titles, a "Time[s] Accel[g]" heading) are allowed; the data start at the first line that is all
// numbers, and every line after that must be a data row (or blank, or a comment starting with '#',
// '%' or '!').
#include <cmath>
#include <string>

#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

// A header line may say which unit the acceleration column is in: "Accel[g]", "Acc (cm/s2)",
// "acceleration [m/s^2]", "units: g". Returns the unit text when such a phrase is found.
std::optional<std::string_view> header_unit(std::string_view line) {
  for (std::size_t p = ifind(line, "ACC"); p != std::string_view::npos;
       p = ifind(line, "ACC", p + 3)) {
    // The bracket must follow the word directly ("Accel[g]", "Accel [g]"), not a later column.
    std::size_t q = p + 3;
    while (q < line.size() &&
           ((line[q] >= 'a' && line[q] <= 'z') || (line[q] >= 'A' && line[q] <= 'Z') ||
            line[q] == '.' || line[q] == '_')) {
      ++q;
    }
    while (q < line.size() && line[q] == ' ') ++q;
    if (q < line.size() && (line[q] == '[' || line[q] == '(')) {
      const char close = line[q] == '[' ? ']' : ')';
      const auto e = line.find(close, q);
      if (e != std::string_view::npos) return trim(line.substr(q + 1, e - q - 1));
    }
  }
  for (std::string_view key : {"UNITS:", "UNITS =", "UNITS=", "UNITS OF", "UNITS ARE"}) {
    const auto p = ifind(line, key);
    if (p == std::string_view::npos) continue;
    const auto toks = tokens(line.substr(p + key.size()));
    if (!toks.empty()) return toks.front();
  }
  return std::nullopt;
}

// A header line may state the sample interval of a one-column file: "Time Step: 0.005",
// "dt = 0.01 s", "# DT= 0.02 SEC", "Sampling interval [s]: 0.01", "time step: 5 ms". Returns the
// interval in seconds when such a phrase is found, 0 when the phrase has no usable number after
// it (the caller then says so).
std::optional<double> header_time_step(std::string_view line) {
  auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::string_view key :
       {"TIME STEP", "TIME-STEP", "TIMESTEP", "SAMPLING INTERVAL", "SAMPLE INTERVAL", "DT"}) {
    for (std::size_t p = ifind(line, key); p != std::string_view::npos;
         p = ifind(line, key, p + 1)) {
      std::size_t q = p + key.size();
      if ((p > 0 && is_letter(line[p - 1])) || (q < line.size() && is_letter(line[q]))) continue;
      while (q < line.size() && line[q] == ' ') ++q;
      // A unit in brackets before the separator: "Time step [s]:", "dt (sec) =".
      bool milliseconds = false;
      if (q < line.size() && (line[q] == '[' || line[q] == '(')) {
        const auto e = line.find(line[q] == '[' ? ']' : ')', q);
        if (e == std::string_view::npos) continue;
        milliseconds = upper(trim(line.substr(q + 1, e - q - 1))) == "MS";
        q = e + 1;
        while (q < line.size() && line[q] == ' ') ++q;
      }
      if (q >= line.size() || (line[q] != ':' && line[q] != '=')) continue;
      const auto toks = tokens(line.substr(q + 1));
      if (toks.empty()) return 0.0;
      const auto value = to_double(toks[0]);
      if (!value) return 0.0;
      if (toks.size() > 1 && upper(toks[1]) == "MS") milliseconds = true;
      return milliseconds ? *value / 1000.0 : *value;
    }
  }
  return std::nullopt;
}

// "0,01 0,123" or "0,01;0,123": numbers written with a decimal comma. Read with the comma as a
// separator they would become twice as many columns of whole numbers, so such a row is refused.
// One number per line ("0,01") cannot be told from two columns of whole numbers and is left alone.
bool has_decimal_commas(std::string_view line) {
  if (line.find('.') != std::string_view::npos) return false;
  std::string spaced(line);
  for (char& c : spaced) {
    if (c == ';') c = ' ';
  }
  const auto toks = tokens(spaced);
  if (toks.size() < 2 && line.find(';') == std::string_view::npos) return false;
  for (std::string_view t : toks) {
    const std::size_t comma = t.find(',');
    if (comma == std::string_view::npos || t.find(',', comma + 1) != std::string_view::npos)
      return false;
    std::string point(t);
    point[comma] = '.';
    const bool digits_around = comma > 0 && t[comma - 1] >= '0' && t[comma - 1] <= '9' &&
                               comma + 1 < t.size() && t[comma + 1] >= '0' && t[comma + 1] <= '9';
    if (!digits_around || !to_double(point)) return false;
  }
  return !toks.empty();
}

// "1,234.5" or "12,345,678": digits grouped in threes by commas, as spreadsheets print them.
bool is_grouped_number(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  std::size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == 0 || i > 3) return false;
  std::size_t groups = 0;
  while (i + 3 < t.size() && t[i] == ',') {
    for (std::size_t k = 1; k <= 3; ++k)
      if (!(t[i + k] >= '0' && t[i + k] <= '9')) return false;
    i += 4;
    ++groups;
  }
  if (groups == 0 || (i < t.size() && t[i] >= '0' && t[i] <= '9')) return false;
  // One group and no point ("1,234") may as well be a decimal comma or two columns.
  const std::string_view rest = t.substr(i);
  if (rest.empty()) return groups >= 2;
  return rest.front() == '.' && to_double(rest).has_value();
}

// A row separated by blanks, tabs or semicolons in which a field has thousands separators. Split at
// the commas too, "1,234.5" would become the two numbers 1 and 234.5, and the file would read as
// something it is not (or be refused for a reason that has nothing to do with the fault).
std::optional<std::string> thousands_field(std::string_view line) {
  std::string spaced(line);
  for (char& c : spaced) {
    if (c == ';') c = ' ';
  }
  const auto fields = tokens(spaced);
  if (fields.size() < 2 && line.find(';') == std::string_view::npos) return std::nullopt;
  for (std::string_view f : fields) {
    if (f.back() == ',') f.remove_suffix(1);  // "0.01, 1,234.5"
    if (is_grouped_number(f)) return std::string(f);
  }
  return std::nullopt;
}

void refuse_thousands(const Text& text, std::size_t index) {
  if (const auto grouped = thousands_field(text.line(index))) {
    text.fail_at(index, "a thousands separator in '" + *grouped +
                            "': ',' separates columns here; write the number without it");
  }
}

std::size_t first_data_row(const Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_numeric_line(text.line(i), true)) return i;
  }
  return text.size();
}

}  // namespace

// The last resort: any line of numbers. Whatever is wrong with the rest is then reported by the
// columns reader with its line, rather than as an unknown format.
bool looks_like_columns(const Text& text) { return first_data_row(text) < text.size(); }

Record parse_columns(const Text& text, const ReadOptions& options) {
  const std::size_t first = first_data_row(text);
  if (first >= text.size()) text.fail("no line of numbers found: no data");
  refuse_thousands(text, first);
  if (has_decimal_commas(text.line(first))) {
    text.fail_at(first, "numbers with a decimal comma ('" + std::string(trim(text.line(first))) +
                            "'); torvek reads a point as the decimal mark: convert the file");
  }

  Record record;
  std::optional<double> stated_dt;
  std::size_t stated_dt_line = 0;
  for (std::size_t i = 0; i < first; ++i) {
    const std::string_view line = text.line(i);
    if (record.description.empty() && !is_blank(line)) record.description = std::string(trim(line));
    // A comment is free prose: it may state the step or the unit ("# DT= 0.02 SEC", "# units: g"),
    // but words that only look like such a phrase ("# acceleration (see notes)", "# dt = below")
    // are the writer's remarks, not a header to be refused.
    const bool comment = is_comment_line(line);
    if (!stated_dt) {
      stated_dt = header_time_step(line);
      if (comment && stated_dt && !(*stated_dt > 0.0 && std::isfinite(*stated_dt)))
        stated_dt.reset();
      stated_dt_line = i;
    }
    if (record.unit_from_file) continue;
    if (const auto phrase = header_unit(line)) {
      const auto unit = unit_from_text(*phrase);
      if (!unit && comment) continue;
      if (!unit) text.fail_at(i, "unknown unit '" + std::string(*phrase) + "'");
      record.unit = *unit;
      record.unit_from_file = true;
    }
  }
  // A bare file says nothing about its unit: the caller's unit, else g, the unit most column files
  // exchanged between engineers are in.
  if (!record.unit_from_file) record.unit = options.units.value_or(Unit::g);

  const std::size_t ncol = tokens(text.line(first), true).size();
  // A one-column file's interval: the caller's, else the one its header states.
  std::optional<double> dt = options.dt;
  if (ncol == 1 && !dt && stated_dt) {
    if (!(*stated_dt > 0.0) || !std::isfinite(*stated_dt)) {
      text.fail_at(stated_dt_line, "the time step stated here is not a positive number of seconds");
    }
    dt = stated_dt;
  }
  if (ncol == 1) {
    if (!dt)
      text.fail_at(
          first,
          "one column and no time step: give dt (or state it in the header, 'Time Step: 0.01')");
    if (options.column != 0) {
      text.fail_at(first, "acceleration column " + std::to_string(options.column) +
                              " asked for, the file has one column");
    }
  } else if (options.column + 1 >= ncol) {
    text.fail_at(first, "acceleration column " + std::to_string(options.column) +
                            " asked for, the file has " + std::to_string(ncol - 1) +
                            " after the time column");
  }

  for (std::size_t i = first; i < text.size(); ++i) {
    const std::string_view line = text.line(i);
    if (is_blank(line) || is_comment_line(line)) continue;
    refuse_thousands(text, i);
    const auto toks = tokens(line, true);
    if (toks.size() != ncol) {
      text.fail_at(i, "row has " + std::to_string(toks.size()) +
                          " columns, the first data row has " + std::to_string(ncol));
    }
    // Every field must be a number, also those of columns not read: a damaged row is damaged.
    for (auto tok : toks) {
      if (!to_double(tok)) text.fail_at(i, "bad number '" + std::string(tok) + "'");
    }
    if (ncol == 1) {
      record.accel.push_back(*to_double(toks[0]));
      continue;
    }
    const double t = *to_double(toks[0]);
    if (!record.time.empty() && !(t > record.time.back())) {
      text.fail_at(i, "time " + std::string(toks[0]) + " does not increase");
    }
    record.time.push_back(t);
    record.accel.push_back(*to_double(toks[options.column + 1]));
  }
  if (ncol == 1) record.time = uniform_time(text, first, record.accel.size(), *dt);
  return record;
}

}  // namespace torvek::records::detail
