// PEER .AT2 files (NGA-West2, the 2000 "Pacific Engineering" database) and the look-alikes that
// circulate with the same four-line idea: free text lines, then a line giving the sample count and
// step, then the values, any number a line, blank-separated.
#include <string>

#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

// How far into a file the count line is looked for. Real headers have 4 to 7 text lines.
constexpr std::size_t kHeaderSearch = 40;

struct CountLine {
  double npts = 0;
  double dt = 0;
};

// The number right after `key` and an optional '=' or ':' ("NPTS=   5372", "dt=  .02000").
std::optional<double> value_after(std::string_view line, std::size_t key_end) {
  std::string_view rest = line.substr(key_end);
  rest = trim(rest);
  if (rest.empty() || (rest.front() != '=' && rest.front() != ':')) return std::nullopt;
  rest.remove_prefix(1);
  return leading_double(rest);
}

// "NPTS=   5372, DT=   .0100 SEC,", "NPTS=  16396, DT=   0.005 SEC", "NPTS=   1451, dt=  .02000",
// "DT= .01 NPTS= 100", or the count-first variant "7997 0.0050 NPTS, DT".
std::optional<CountLine> parse_count_line(std::string_view line) {
  const std::size_t n = ifind(line, "NPTS");
  if (n == std::string_view::npos) return std::nullopt;
  const auto toks = tokens(line, true);
  if (toks.size() >= 3 && istarts_with(toks[2], "NPTS")) {
    const auto a = to_double(toks[0]);
    const auto b = to_double(toks[1]);
    if (a && b && ifind(line, "DT", n) != std::string_view::npos) return CountLine{*a, *b};
  }
  const auto npts = value_after(line, n + 4);
  if (!npts) return std::nullopt;
  // DT may come before or after NPTS.
  for (std::size_t d = ifind(line, "DT"); d != std::string_view::npos;
       d = ifind(line, "DT", d + 2)) {
    if (const auto dt = value_after(line, d + 2)) return CountLine{*npts, *dt};
  }
  return std::nullopt;
}

// The unit a header line states, e.g. "IN UNITS OF G", "The units are (g)", "Acceleration in g".
// Returns the line's unit text when the phrase is there, so an unknown unit can be reported.
std::optional<std::string_view> unit_phrase(std::string_view line) {
  static constexpr std::string_view keys[] = {"UNITS OF", "UNITS ARE",
                                              "UNITS:", "UNITS =", "ACCELERATION IN"};
  for (auto key : keys) {
    const auto p = ifind(line, key);
    if (p == std::string_view::npos) continue;
    const auto toks = tokens(line.substr(p + key.size()));
    if (toks.empty()) continue;
    return toks.front();
  }
  return std::nullopt;
}

std::size_t find_count_line(const Text& text) {
  const std::size_t limit = std::min(text.size(), kHeaderSearch);
  for (std::size_t i = 0; i < limit; ++i) {
    if (!is_comment_line(text.line(i)) && parse_count_line(text.line(i))) return i;
  }
  return text.size();
}

}  // namespace

// A count line, or a header that names NPTS at all: a damaged count line or damaged data are then
// reported as such, instead of the numbers being taken for plain columns.
bool looks_like_peer(const Text& text) {
  if (find_count_line(text) < text.size()) return true;
  const std::size_t limit = std::min(text.size(), kHeaderSearch);
  for (std::size_t i = 0; i < limit && !is_numeric_line(text.line(i)); ++i) {
    if (!is_comment_line(text.line(i)) && ifind(text.line(i), "NPTS") != std::string_view::npos)
      return true;
  }
  return false;
}

Record parse_peer(const Text& text, const ReadOptions& options) {
  const std::size_t k = find_count_line(text);
  if (k >= text.size()) {
    const std::size_t limit = std::min(text.size(), kHeaderSearch);
    for (std::size_t i = 0; i < limit; ++i) {
      if (!is_comment_line(text.line(i)) && ifind(text.line(i), "NPTS") != std::string_view::npos) {
        text.fail_at(i, "cannot read 'NPTS=n, DT=dt' here: missing or unreadable DT or NPTS");
      }
    }
    text.fail("no 'NPTS=..., DT=...' line in the first " + std::to_string(kHeaderSearch) +
              " lines: missing sample count and time step");
  }
  const auto count = parse_count_line(text.line(k));
  const std::size_t npts = checked_count(text, k, count->npts, "NPTS");

  Record record;
  for (std::size_t i = 0; i < k; ++i) {
    const std::string_view line = text.line(i);
    if (ifind(line, "VELOCITY TIME") != std::string_view::npos ||
        ifind(line, "DISPLACEMENT TIME") != std::string_view::npos) {
      text.fail_at(i, "this is a velocity or displacement series, not an acceleration record");
    }
    if (record.unit_from_file) continue;
    if (const auto phrase = unit_phrase(line)) {
      const auto unit = unit_from_text(*phrase);
      if (!unit) text.fail_at(i, "unknown unit '" + std::string(*phrase) + "'");
      record.unit = *unit;
      record.unit_from_file = true;
    }
  }
  if (!record.unit_from_file) record.unit = options.units.value_or(Unit::g);  // AT2 files are in g

  // Line 2 of a PEER header is "event, date, station, component"; other files start with a title.
  if (k >= 2 && (istarts_with(trim(text.line(0)), "PEER") ||
                 istarts_with(trim(text.line(0)), "PACIFIC ENGINEERING"))) {
    record.description = std::string(trim(text.line(1)));
  } else if (k >= 1) {
    record.description = std::string(trim(text.line(0)));
  }

  const std::size_t next = read_free(text, k + 1, npts, record.accel, "acceleration");
  // Stop after NPTS values: text after them (an "*** End Data ***" trailer) is not data, but more
  // numbers mean the header and the data disagree.
  expect_block_end(text, next, npts, "acceleration");
  record.time = uniform_time(text, k, npts, count->dt);
  return record;
}

}  // namespace torvek::records::detail
