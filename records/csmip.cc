// California Strong Motion Instrumentation Program (CSMIP, formerly CDMG) Volume 2 files. Each
// channel has 25 text lines, an integer and a real header (16I5, 8F10.3), then acceleration,
// velocity and displacement blocks, each introduced by a line such as
//   " 3251 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM/SEC/SEC)"
// or, in newer files,
//   " 7500 points of accel data equally spaced at  .010 sec, in cm/sec2. (8f10.6)"
// and holding 8 values a line in 10-character fields. Channels follow one another in the file.
// The block lines are what the reader keys on, so the header layout may vary between vintages.
#include <string>

#include "formats.hpp"
#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

constexpr std::string_view kAccelBlock = "POINTS OF ACCEL DATA EQUALLY SPACED AT";
constexpr std::size_t kDefaultWidth = 10;  // 8F10.3

bool is_accel_block(std::string_view line) {
  return !is_comment_line(line) && ifind(line, kAccelBlock) != std::string_view::npos;
}

std::vector<std::size_t> accel_blocks(const Text& text) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_accel_block(text.line(i))) found.push_back(i);
  }
  return found;
}

}  // namespace

bool looks_like_csmip(const Text& text) {
  if (text.size() == 0) return false;
  if (istarts_with(trim(text.line(0)), "CORRECTED ACCELEROGRAM") ||
      istarts_with(trim(text.line(0)), "UNCORRECTED ACCELEROGRAM")) {
    return true;
  }
  const std::size_t limit = std::min<std::size_t>(text.size(), 80);
  for (std::size_t i = 0; i < limit; ++i) {
    if (is_accel_block(text.line(i))) return true;
  }
  return false;
}

Record parse_csmip(const Text& text, const ReadOptions& options) {
  const auto blocks = accel_blocks(text);
  if (blocks.empty()) {
    // The first line reads like a CSMIP header (a V1 or V3 file starts the same way), but there is
    // no acceleration block: not a format the readers know.
    text.fail(
        std::string(
            "format not recognised: no 'N POINTS OF ACCEL DATA EQUALLY SPACED AT dt SEC' line, "
            "so not a CSMIP V2 file (V1 and V3 files are not read); the supported formats are ") +
        supported_formats_text());
  }
  if (options.channel >= blocks.size()) {
    text.fail("channel " + std::to_string(options.channel) +
              " asked for (counted from 0), the file has " + std::to_string(blocks.size()));
  }
  const std::size_t index = blocks[options.channel];
  const std::string_view line = text.line(index);

  Record record;
  // The channel's first line ("CORRECTED ACCELEROGRAM ... CHAN  1:  90 DEG"), then the event on
  // line 3 and the station on line 7.
  for (std::size_t back = 0; back <= 60 && back <= index; ++back) {
    const std::size_t s = index - back;
    if (!istarts_with(trim(text.line(s)), "CORRECTED ACCELEROGRAM")) continue;
    std::string desc;
    for (std::size_t i : {s + 2, s + 6, s + 7}) {
      if (i < index && !is_blank(text.line(i))) {
        if (!desc.empty()) desc += "; ";
        desc += std::string(trim(text.line(i)));
      }
    }
    record.description = desc;
    break;
  }

  const auto toks = tokens(line);
  const auto n = toks.empty() ? std::nullopt : to_double(toks[0]);
  if (!n) text.fail_at(index, "cannot read the number of points");
  const std::size_t npts = checked_count(text, index, *n, "number of points");
  const auto at = ifind(line, kAccelBlock) + kAccelBlock.size();
  const auto dt = leading_double(line.substr(at));
  if (!dt) text.fail_at(index, "missing DT after 'EQUALLY SPACED AT'");

  // Unit: "(UNITS: CM/SEC/SEC)" or ", in cm/sec2."
  std::optional<std::string_view> unit_text;
  if (const auto u = ifind(line, "UNITS:", at); u != std::string_view::npos) {
    const auto t = tokens(line.substr(u + 6));
    if (!t.empty()) unit_text = t.front();
  } else if (const auto in = ifind(line, " IN ", at); in != std::string_view::npos) {
    const auto t = tokens(line.substr(in + 4));
    if (!t.empty()) unit_text = t.front();
  }
  if (unit_text) {
    const auto unit = unit_from_text(*unit_text);
    if (!unit) text.fail_at(index, "unknown unit '" + std::string(*unit_text) + "'");
    record.unit = *unit;
    record.unit_from_file = true;
  } else {
    // Volume 2 accelerations are in cm/s/s: the format fixes it even where a line omits it.
    record.unit = Unit::cm_s2;
    record.unit_from_file = true;
  }

  std::size_t width = kDefaultWidth;
  if (const auto open = line.rfind('('); open != std::string_view::npos && open > at) {
    if (const auto format = parse_fortran_format(line.substr(open))) width = format->width;
  }

  const std::size_t next = read_fixed(text, index + 1, npts, width, record.accel, "acceleration");
  expect_block_end(text, next, npts, "acceleration");
  record.time = uniform_time(text, index, npts, *dt);
  return record;
}

}  // namespace torvek::records::detail
