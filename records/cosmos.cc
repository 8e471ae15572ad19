// COSMOS strong-motion data format (V1/V2, .V2c): per channel a text header whose first line gives
// the number of text lines, an integer header and a real header each announced by a line giving
// count, line count and Fortran format, comment lines, then data blocks each announced by a line
// "N <quantity> pts, ..., units=<name>(<code>), Format=(...)". A file may hold several channels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

// The real-header value (1-based) holding the sampling interval of the processed series, in ms.
// (Value 34 is the raw record's interval, not the one of the data.)
constexpr std::size_t kRealDtMs = 62;

// "Corrected acceleration    (Format v01.20 with 13 text lines)": the text-line count, or nullopt.
std::optional<double> text_line_count(std::string_view line) {
  if (is_comment_line(line)) return std::nullopt;
  const auto f = ifind(line, "(FORMAT V");
  if (f == std::string_view::npos) return std::nullopt;
  const auto w = ifind(line, "WITH", f);
  if (w == std::string_view::npos) return std::nullopt;
  std::size_t used = 0;
  const auto n = leading_double(line.substr(w + 4), &used);
  if (!n || ifind(line.substr(w + 4 + used), "TEXT") == std::string_view::npos) return std::nullopt;
  return n;
}

struct BlockLine {
  double count = 0;
  double lines = 0;  // header blocks only
  FortranFormat format;
};

// "100 Integer-header values follow on  10 lines, Format= (10I8)"
BlockLine header_block(const Text& text, std::size_t index, std::string_view what) {
  if (index >= text.size())
    text.fail_at(text.size() - 1, "file ends before the " + std::string(what) + " header");
  const std::string_view line = text.line(index);
  const auto toks = tokens(line);
  const auto on = ifind(line, " ON ");
  const auto fmt = ifind(line, "FORMAT");
  if (toks.empty() || ifind(line, what) == std::string_view::npos || on == std::string_view::npos ||
      fmt == std::string_view::npos) {
    text.fail_at(index, "expected the '" + std::string(what) +
                            "-header values follow on N lines, Format=(...)' line");
  }
  BlockLine b;
  const auto count = to_double(toks[0]);
  const auto lines = leading_double(line.substr(on + 4));
  const auto format = parse_fortran_format(line.substr(fmt));
  if (!count || !lines || !format || *count < 0 || *lines < 0 || *count > 1e6 || *lines > 1e6) {
    text.fail_at(index, "cannot read the count, line count or format of the " + std::string(what) +
                            " header");
  }
  b.count = *count;
  b.lines = *lines;
  b.format = *format;
  return b;
}

std::vector<std::size_t> channel_starts(const Text& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text_line_count(text.line(i))) starts.push_back(i);
  }
  return starts;
}

// Reads the fixed-width header values; a blank or unreadable field counts as missing (NaN).
std::vector<double> header_values(const Text& text, std::size_t first, const BlockLine& b) {
  std::vector<double> values;
  const std::size_t nlines = static_cast<std::size_t>(b.lines);
  for (std::size_t i = first; i < first + nlines; ++i) {
    if (i >= text.size()) text.fail_at(text.size() - 1, "file ends inside a header block");
    const std::string_view line = text.line(i);
    for (std::size_t pos = 0; pos < line.size() && static_cast<double>(values.size()) < b.count;
         pos += b.format.width) {
      const auto v = to_double(trim(line.substr(pos, b.format.width)));
      if (!v && !is_blank(line.substr(pos, b.format.width))) {
        text.fail_at(i, "bad number '" + std::string(trim(line.substr(pos, b.format.width))) +
                            "' in the header");
      }
      values.push_back(v.value_or(std::numeric_limits<double>::quiet_NaN()));
    }
  }
  return values;
}

// The block line's "approx 210 secs" against NPTS x DT: a DT read from the wrong real-header value
// (or written in the wrong unit) would otherwise stretch or squeeze every period of the spectrum.
// The duration is written in whole seconds, and writers round or truncate it and count NPTS or
// NPTS - 1 steps, so a second of slack plus 1 % for the longest records; a factor of two in DT is
// far outside it. A block line without the phrase, or with a negative (missing) value, is not
// checked.
void check_duration(const Text& text, std::size_t index, std::size_t npts, double dt,
                    std::size_t reals_at) {
  const std::string_view block = text.line(index);
  const auto a = ifind(block, "APPROX");
  if (a == std::string_view::npos) return;
  std::size_t used = 0;
  const std::string_view after = block.substr(a + 6);
  const auto seconds = leading_double(after, &used);
  if (!seconds || *seconds < 0.0 || !istarts_with(trim(after.substr(used)), "SEC")) return;
  const double span = static_cast<double>(npts) * dt;
  if (std::fabs(span - *seconds) <= 1.0 + 0.01 * *seconds) return;
  char figures[96];
  std::snprintf(figures, sizeof figures, "%zu samples at DT %g s last %.6g s", npts, dt, span);
  text.fail_at(index, std::string(figures) + ", but this line says approx " +
                          std::string(trim(after.substr(0, used))) +
                          " secs: DT (real-header value 62, in the block from line " +
                          std::to_string(reals_at + 1) + ") or the count is wrong");
}

}  // namespace

bool looks_like_cosmos(const Text& text) {
  if (text.size() == 0 || !text_line_count(text.line(0))) return false;
  const auto n = text_line_count(text.line(0));
  if (!(*n >= 1.0 && *n < 1e6)) return false;
  const std::size_t k = static_cast<std::size_t>(*n);
  return k < text.size() && ifind(text.line(k), "INTEGER-HEADER") != std::string_view::npos;
}

Record parse_cosmos(const Text& text, const ReadOptions& options) {
  const auto starts = channel_starts(text);
  if (starts.empty())
    text.fail_at(0, "not a COSMOS file: no '(Format v... with N text lines)' line");
  if (options.channel >= starts.size()) {
    text.fail("channel " + std::to_string(options.channel) +
              " asked for (counted from 0), the file has " + std::to_string(starts.size()));
  }
  const std::size_t start = starts[options.channel];
  const std::string_view first = text.line(start);
  if (ifind(first, "ACCELERATION") == std::string_view::npos) {
    text.fail_at(start, "not an acceleration record: '" +
                            std::string(trim(first.substr(0, first.find('(')))) + "'");
  }
  const double ntext = *text_line_count(first);
  if (ntext < 1 || ntext > 1e6) text.fail_at(start, "bad text-line count");

  Record record;
  {
    // Text line 2 names the event ("Record of ... Earthquake of ..."); the station line starts
    // with "Statn No:" (line 5 in v01.20).
    const std::size_t text_end = std::min(text.size(), start + static_cast<std::size_t>(ntext));
    std::string desc;
    if (start + 1 < text_end) desc = std::string(trim(text.line(start + 1)));
    for (std::size_t i = start + 2; i < text_end; ++i) {
      if (istarts_with(text.line(i), "Statn No")) {
        if (!desc.empty()) desc += "; ";
        desc += std::string(trim(text.line(i)));
        break;
      }
    }
    record.description = desc;
  }

  std::size_t index = start + static_cast<std::size_t>(ntext);
  const BlockLine ints = header_block(text, index, "INTEGER");
  index += 1 + static_cast<std::size_t>(ints.lines);
  const BlockLine reals_line = header_block(text, index, "REAL");
  const std::size_t reals_at = index;
  const std::vector<double> reals = header_values(text, index + 1, reals_line);
  index += 1 + static_cast<std::size_t>(reals_line.lines);

  if (reals.size() < kRealDtMs || !(reals[kRealDtMs - 1] > 0.0)) {
    text.fail_at(
        reals_at,
        "missing DT: real-header value 62 (sampling interval in ms) is absent or not positive");
  }
  const double dt = reals[kRealDtMs - 1] / 1000.0;

  // Comment lines: "   6 Comment line(s) follow, each starting with a "|":"
  if (index >= text.size()) text.fail_at(text.size() - 1, "file ends before the comment lines");
  if (ifind(text.line(index), "COMMENT") != std::string_view::npos) {
    const auto n = leading_double(text.line(index));
    if (!n || *n < 0 || *n > 1e6) text.fail_at(index, "cannot read the number of comment lines");
    index += 1 + static_cast<std::size_t>(*n);
  }

  // The data block line: "   42000 acceleration pts, approx  210 secs,
  // units=cm/sec2(04),Format=(1E15.6)"
  index = text.next_nonblank(index);
  if (index >= text.size()) text.fail_at(text.size() - 1, "file ends before the acceleration data");
  const std::string_view block = text.line(index);
  const auto btoks = tokens(block);
  if (btoks.size() < 2 || !to_double(btoks[0]) || ifind(block, "PTS") == std::string_view::npos) {
    text.fail_at(index, "expected the 'N acceleration pts, ..., units=..., Format=(...)' line");
  }
  if (!istarts_with(btoks[1], "ACC")) {
    text.fail_at(index,
                 "the first data block holds '" + std::string(btoks[1]) + "', not acceleration");
  }
  const std::size_t npts = checked_count(text, index, *to_double(btoks[0]), "number of points");
  check_duration(text, index, npts, dt, reals_at);

  const auto u = ifind(block, "UNITS=");
  if (u == std::string_view::npos) {
    if (!options.units) text.fail_at(index, "no 'units=' on the data block line");
    record.unit = *options.units;
  } else {
    std::string_view rest = block.substr(u + 6);
    const auto end = rest.find_first_of(",");
    rest = rest.substr(0, end);
    std::string_view name = rest;
    std::optional<long long> code;
    if (const auto open = rest.find('('); open != std::string_view::npos) {
      name = rest.substr(0, open);
      const auto close = rest.find(')', open);
      code = to_int(trim(rest.substr(
          open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1)));
      if (!code) text.fail_at(index, "unknown unit code in '" + std::string(rest) + "'");
    }
    // COSMOS unit codes: 2 is g, 4 is cm/s/s.
    std::optional<Unit> unit;
    if (code == 2)
      unit = Unit::g;
    else if (code == 4)
      unit = Unit::cm_s2;
    const std::optional<Unit> named = unit_from_text(name);
    // "units=g(04)": the two differ by a factor of 980, and nothing in the file says which is
    // right, so neither is taken on trust.
    if (unit && named && *named != *unit) {
      char code_text[8];
      std::snprintf(code_text, sizeof code_text, "%02lld", *code);
      text.fail_at(index, "the unit name '" + std::string(trim(name)) + "' (" +
                              std::string(unit_name(*named)) + ") and the unit code " + code_text +
                              " (" + std::string(unit_name(*unit)) +
                              ") disagree in 'units=" + std::string(trim(rest)) + "'");
    }
    if (!unit) unit = named;
    if (!unit) {
      text.fail_at(index, code ? "unknown unit code " + std::to_string(*code) + " ('" +
                                     std::string(trim(name)) + "')"
                               : "unknown unit '" + std::string(trim(name)) + "'");
    }
    record.unit = *unit;
    record.unit_from_file = true;
  }

  const auto f = ifind(block, "FORMAT=");
  const auto format =
      f == std::string_view::npos ? std::nullopt : parse_fortran_format(block.substr(f + 7));
  if (!format) text.fail_at(index, "cannot read the data format (e.g. 'Format=(1E15.6)')");

  const std::size_t next =
      read_fixed(text, index + 1, npts, format->width, record.accel, "acceleration");
  expect_block_end(text, next, npts, "acceleration");
  record.time = uniform_time(text, reals_at, npts, dt);
  return record;
}

}  // namespace torvek::records::detail
