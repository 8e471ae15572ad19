// USGS SMC files: 11 text lines (line 1: data-type code and name), 48 integers (6 lines of 8I10,
// missing = -32768), 50 reals (10 lines of 5E15.7, missing = 1.7E+38), comment lines starting with
// '|' (as many as integer 16 says), then the series as 8E10.4, fixed width. NPTS is integer 17, the
// sampling rate in samples per second real 2. Accelerograms are in cm/s/s.
#include <string>

#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

constexpr std::size_t kTextLines = 11;
constexpr std::size_t kIntLines = 6, kIntsPerLine = 8, kIntWidth = 10;
constexpr std::size_t kRealLines = 10, kRealsPerLine = 5, kRealWidth = 15;
constexpr std::size_t kDataWidth = 10;
constexpr long long kMissingInt = -32768;
constexpr double kMissingReal = 1.7e38;

// The fixed-width fields of one header line; every field must be a number.
std::vector<double> fields(const Text& text, std::size_t index, std::size_t count,
                           std::size_t width) {
  if (index >= text.size()) text.fail_at(text.size() - 1, "file ends inside the SMC header");
  const std::string_view line = text.line(index);
  std::vector<double> values;
  for (std::size_t k = 0; k < count; ++k) {
    // Fields are cut by column, not at blanks, because numbers that fill their width can touch.
    // With width 10 the third field starts at offset 20.
    const std::size_t pos = k * width;
    // substr throws when the start lies beyond the end, so a short line yields an empty field
    // here, reported below as missing.
    const std::string_view field =
        pos < line.size() ? trim(line.substr(pos, width)) : std::string_view{};
    const auto v = to_double(field);
    if (!v) {
      text.fail_at(index, field.empty()
                              ? "header value " + std::to_string(k + 1) + " of this line is missing"
                              : "bad header number '" + std::string(field) + "'");
    }
    values.push_back(*v);
  }
  return values;
}

bool is_int_line(std::string_view line) {
  const auto toks = tokens(line);
  if (toks.size() != kIntsPerLine) return false;
  for (auto t : toks) {
    if (!to_int(t)) return false;
  }
  return true;
}

}  // namespace

// Tests the layout only, a digit and a blank followed by six lines of eight integers further down.
// The data type is left to parse_smc, which can then explain why a series that is not an
// accelerogram is refused.
bool looks_like_smc(const Text& text) {
  if (text.size() < kTextLines + kIntLines + kRealLines) return false;
  const std::string_view first = text.line(0);
  if (first.size() < 3 || first[0] < '0' || first[0] > '9' || first[1] != ' ') return false;
  for (std::size_t i = kTextLines; i < kTextLines + kIntLines; ++i) {
    if (!is_int_line(text.line(i))) return false;
  }
  return true;
}

Record parse_smc(const Text& text, const ReadOptions&) {
  // The header needs 11 + 6 + 10 = 27 lines; this check lets the code below index them freely.
  if (text.size() < kTextLines + kIntLines + kRealLines)
    text.fail("too short for an SMC header (11 text, 6 integer, 10 real lines)");
  const std::string_view first = text.line(0);
  if (ifind(first, "ACCELEROGRAM") == std::string_view::npos) {
    text.fail_at(0, "not an accelerogram: '" + std::string(trim(first)) + "'");
  }
  std::vector<double> ints;
  for (std::size_t i = 0; i < kIntLines; ++i) {
    const auto v = fields(text, kTextLines + i, kIntsPerLine, kIntWidth);
    ints.insert(ints.end(), v.begin(), v.end());
  }
  std::vector<double> reals;
  for (std::size_t i = 0; i < kRealLines; ++i) {
    const auto v = fields(text, kTextLines + kIntLines + i, kRealsPerLine, kRealWidth);
    reals.insert(reals.end(), v.begin(), v.end());
  }
  const std::size_t int_line_16_17 =
      kTextLines + 1;  // integers 9..16 and 17..24 sit on lines 13, 14
  const double ncomments = ints[15];
  const double npts_value = ints[16];
  const double rate = reals[1];
  // Checked ahead of checked_count so that the missing marker gets its own message.
  if (npts_value == static_cast<double>(kMissingInt))
    text.fail_at(int_line_16_17 + 1, "NPTS (integer 17) is missing");
  const std::size_t npts = checked_count(text, int_line_16_17 + 1, npts_value, "NPTS (integer 17)");
  // The range must be settled before the cast to size_t below, where a negative value would be
  // undefined behaviour.
  if (ncomments < 0 || ncomments > 1e6 || ncomments == static_cast<double>(kMissingInt)) {
    text.fail_at(int_line_16_17, "bad comment-line count (integer 16)");
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative rates.
  if (!(rate > 0.0) || rate >= kMissingReal) {
    text.fail_at(kTextLines + kIntLines,
                 "missing DT: the sampling rate (real 2) is absent or not positive");
  }

  const std::size_t comments_at = kTextLines + kIntLines + kRealLines;
  const std::size_t data_at = comments_at + static_cast<std::size_t>(ncomments);
  for (std::size_t i = comments_at; i < data_at; ++i) {
    if (i >= text.size()) text.fail_at(text.size() - 1, "file ends inside the comment lines");
    if (!text.line(i).starts_with('|')) {
      text.fail_at(i, "expected comment line " + std::to_string(i - comments_at + 1) + " of " +
                          std::to_string(data_at - comments_at) + " (starting with '|')");
    }
  }
  // Without this test a surplus comment line would be handed to read_fixed as sample values.
  if (data_at < text.size() && text.line(data_at).starts_with('|')) {
    text.fail_at(data_at, "more comment lines than integer 16 says");
  }

  Record record;
  record.unit = Unit::cm_s2;
  record.unit_from_file = true;  // fixed by the format
  std::string desc;
  for (std::size_t i : {3u, 5u}) {
    if (!is_blank(text.line(i))) {
      if (!desc.empty()) desc += "; ";
      desc += std::string(trim(text.line(i)));
    }
  }
  record.description = desc;
  // read_fixed fills `accel` and returns where it stopped, which expect_block_end needs to examine
  // what follows the last sample.
  const std::size_t next =
      read_fixed(text, data_at, npts, kDataWidth, record.accel, "acceleration");
  expect_block_end(text, next, npts, "acceleration");
  // The step is the inverse of the rate, so 200 samples per second give 0.005 s. The index passed
  // is that of the first real line, where the rate stands.
  record.time = uniform_time(text, kTextLines + kIntLines, npts, 1.0 / rate);
  return record;
}

}  // namespace torvek::records::detail
