// Grids written as text: the command-line syntax and period files.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "periods/period_grid_checks.hpp"
#include "torvek/periods.hpp"

namespace torvek {
namespace {

// The result is a view into the caller's text and lives no longer than it does. Text of blanks
// alone gives an empty view.
std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string quoted(std::string_view s) {
  std::string out(1, '\'');
  out.append(s);
  out.push_back('\'');
  return out;
}

// A whole item as a decimal number (a leading + allowed), or nothing when it is not one.
std::optional<double> to_number(std::string_view item) {
  // std::from_chars accepts a minus but no plus, so one plus is dropped here: +0.5 reads as 0.5,
  // while ++0.5 is still refused.
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  if (item.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
  // Out of range (1e999) is an error too: from_chars then reports result_out_of_range.
  if (ec != std::errc{} || end != item.data() + item.size()) return std::nullopt;
  // The value may be infinite or NaN, because from_chars reads the words inf and nan; callers test
  // for that themselves.
  return value;
}

// One number of the command-line syntax; `what` names it in the message.
double number(std::string_view item, const std::string& what) {
  item = trim(item);
  if (item.empty()) throw PeriodGridError(what + " is empty");
  const auto value = to_number(item);
  if (!value) throw PeriodGridError(what + ": " + quoted(item) + " is not a number");
  if (!std::isfinite(*value))
    throw PeriodGridError(what + ": " + quoted(item) + " is not a finite number");
  return *value;
}

// Empty fields are kept, so a::b gives three fields and an empty text gives one. That lets callers
// count fields and name the empty one. The fields are views into s.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

std::vector<double> parse_range(std::string_view text) {
  const auto fields = split(text, ':');
  if (fields.size() != 3) {
    throw PeriodGridError("range " + quoted(text) + ": write FIRST:LAST:STEP, as 0.05:5:0.05");
  }
  const std::string what = "range " + quoted(text);
  return period_range(number(fields[0], what + ": FIRST"), number(fields[1], what + ": LAST"),
                      number(fields[2], what + ": STEP"));
}

std::vector<double> parse_log_range(std::string_view text) {
  const auto fields = split(text, ':');  // "log", FIRST, LAST, COUNT
  if (fields.size() != 4) {
    throw PeriodGridError("log range " + quoted(text) +
                          ": write log:FIRST:LAST:COUNT, as log:0.01:10:100");
  }
  const std::string what = "log range " + quoted(text);
  const double count = number(fields[3], what + ": COUNT");
  // COUNT is read as a double, so 1e2 passes as 100 and 10.5 fails against its floor of 10. The
  // bounds are tested before the cast to int below.
  if (count != std::floor(count) || count < 2 || count > static_cast<double>(kMaxGridPeriods)) {
    throw PeriodGridError(what + ": COUNT must be a whole number from 2 to " +
                          std::to_string(kMaxGridPeriods));
  }
  return log_period_range(number(fields[1], what + ": FIRST"), number(fields[2], what + ": LAST"),
                          static_cast<int>(count));
}

// Blanks around an item are dropped, but an empty item is an error: 0.1,,0.2 fails at item 2, and
// a trailing comma fails at the item after it.
std::vector<double> parse_list(std::string_view text) {
  std::vector<double> out;
  const auto items = split(text, ',');
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.push_back(number(items[i], "period list item " + std::to_string(i + 1)));
  }
  return period_list(out);
}

}  // namespace

// Stops at the first fault, so 0.1, 0.2, 0.2 is reported at item 3. An empty span passes.
void check_increasing(std::span<const double> periods, const std::string& what) {
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const double t = periods[i];
    const std::string item = "item " + std::to_string(i + 1);
    if (!std::isfinite(t)) throw PeriodGridError(what + ": " + item + " is not a finite number");
    // Written as a negated comparison, as is the order test below, where an equal neighbour is
    // refused too.
    if (!(t > 0))
      throw PeriodGridError(what + ": " + item + ", " + format_period(t) + ", is not above 0");
    if (i > 0 && !(t > periods[i - 1])) {
      throw PeriodGridError(what + ": " + item + ", " + format_period(t) + ", does not follow " +
                            format_period(periods[i - 1]) + ": periods must increase");
    }
  }
}

// Applies the same rules as check_increasing, but line by line while reading, so that a message
// can give the line of the file instead of an item number.
std::vector<double> read_period_file(const std::string& path) {
  std::error_code ec;
  // The overload with ec does not throw. A path that does not exist gives false here and is
  // reported by the failed open below.
  if (std::filesystem::is_directory(path, ec))
    throw PeriodGridError(path, 0, "is a directory, not a period file");
  // Binary mode may leave a carriage return at the end of a line; trim removes it.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PeriodGridError(path, 0, std::string("cannot be read: ") + std::strerror(errno));

  std::vector<double> out;
  std::string line;
  std::size_t number_of_line = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number_of_line;
    std::string_view text = line;
    if (number_of_line == 1 && text.starts_with("\xEF\xBB\xBF"))
      text.remove_prefix(3);  // UTF-8 mark
    // Without a # find returns npos and substr keeps the whole line; 0.5 # note becomes 0.5.
    text = trim(text.substr(0, text.find('#')));
    if (text.empty()) continue;
    const auto value = to_number(text);
    if (!value) {
      // Tells 0.1 0.2 or 0.1,0.2 on one line from plain bad text such as abc, only to word the
      // message.
      const bool several = text.find_first_of(" \t,;") != std::string_view::npos;
      throw PeriodGridError(
          path, number_of_line,
          quoted(text) +
              (several ? " is not one period (write one period per line)" : " is not a number"));
    }
    if (!std::isfinite(*value))
      throw PeriodGridError(path, number_of_line, quoted(text) + " is not a finite number");
    if (!(*value > 0))
      throw PeriodGridError(path, number_of_line, "period " + quoted(text) + " is not above 0");
    if (!out.empty() && !(*value > out.back())) {
      throw PeriodGridError(path, number_of_line,
                            "period " + quoted(text) + " does not follow " +
                                format_period(out.back()) + ": periods must increase");
    }
    // Tested before the push, so a file of exactly kMaxGridPeriods periods is accepted and the
    // next one throws.
    if (out.size() == kMaxGridPeriods) {
      throw PeriodGridError(path, number_of_line,
                            "more than " + std::to_string(kMaxGridPeriods) + " periods");
    }
    out.push_back(*value);
  }
  // getline also ends the loop on a read error. This test comes before the empty test, so that a
  // failed read is not reported as a file without periods.
  if (in.bad()) throw PeriodGridError(path, 0, "reading failed");
  if (out.empty()) throw PeriodGridError(path, 0, "holds no period");
  return out;
}

// The order of the tests decides the form. @ comes first, so a file path may contain a colon; log:
// comes before the bare colon, which would otherwise take it for a range. What is left is a list,
// and a single number is a list of one.
std::vector<double> parse_period_grid(std::string_view text) {
  text = trim(text);
  if (text.empty() || text == "routine") return routine_periods();
  if (text.front() == '@') {
    // The path is used as written after the @, so a blank directly after it becomes part of the
    // file name.
    const std::string_view path = text.substr(1);
    if (path.empty()) throw PeriodGridError("'@' needs a file name, as @periods.txt");
    return read_period_file(std::string(path));
  }
  if (text.starts_with("log:")) return parse_log_range(text);
  if (text.find(':') != std::string_view::npos) return parse_range(text);
  return parse_list(text);
}

}  // namespace torvek
