// ESM (Engineering Strong-Motion database) ASCII files: "KEY: value" header lines, among them
// NDATA, SAMPLING_INTERVAL_S, UNITS and DATA_TYPE, then the values, one a line.
#include <string>

#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

// The header has no end marker, so the first line that is_numeric_line accepts ends it, and
// parse_esm starts reading values there. With no such line the result is text.size(), and the key
// lookups then run over the whole text.
std::size_t header_end(const Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_numeric_line(text.line(i))) return i;
  }
  return text.size();
}

// The value of "KEY: value" among the header lines, and its index.
std::optional<std::pair<std::string_view, std::size_t>> key(const Text& text, std::size_t end,
                                                            std::string_view name) {
  for (std::size_t i = 0; i < end; ++i) {
    const std::string_view line = text.line(i);
    // Splitting at the first colon leaves later ones in the value: "T: 06:14:00" gives "06:14:00".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view k = trim(line.substr(0, colon));
    // A match at 0 with equal lengths means the whole key, so a search for NDATA passes over a key
    // such as NDATA_RAW. The first matching line wins when a key is repeated.
    if (k.size() == name.size() && ifind(k, name) == 0)
      return std::pair{trim(line.substr(colon + 1)), i};
  }
  return std::nullopt;
}

}  // namespace

bool looks_like_esm(const Text& text) {
  // Detection searches at most the first 200 header lines; parse_esm has no such bound.
  const std::size_t end = std::min<std::size_t>(header_end(text), 200);
  return key(text, end, "NDATA").has_value() || key(text, end, "SAMPLING_INTERVAL_S").has_value() ||
         (text.size() > 0 && istarts_with(text.line(0), "EVENT_NAME:"));
}

Record parse_esm(const Text& text, const ReadOptions& options) {
  const std::size_t end = header_end(text);
  const auto type = key(text, end, "DATA_TYPE");
  // A file without DATA_TYPE is accepted; only a stated type that lacks the word is refused, at
  // its own line.
  if (type && ifind(type->first, "ACCELERATION") == std::string_view::npos) {
    text.fail_at(type->second, "DATA_TYPE is '" + std::string(type->first) + "', not ACCELERATION");
  }
  const auto ndata = key(text, end, "NDATA");
  if (!ndata) text.fail("no NDATA header line: the number of samples is not stated");
  const auto n = to_double(ndata->first);
  if (!n) text.fail_at(ndata->second, "bad NDATA '" + std::string(ndata->first) + "'");
  const std::size_t npts = checked_count(text, ndata->second, *n, "NDATA");
  const auto interval = key(text, end, "SAMPLING_INTERVAL_S");
  if (!interval) text.fail("no SAMPLING_INTERVAL_S header line: missing DT");
  const auto dt = to_double(interval->first);
  if (!dt)
    text.fail_at(interval->second,
                 "bad SAMPLING_INTERVAL_S '" + std::string(interval->first) + "'");

  Record record;
  // The file's UNITS takes precedence over options.units, which serves only when the line is
  // absent. An unknown UNITS value is an error, not a reason to fall back.
  if (const auto units = key(text, end, "UNITS")) {
    const auto unit = unit_from_text(units->first);
    if (!unit) text.fail_at(units->second, "unknown unit '" + std::string(units->first) + "'");
    record.unit = *unit;
    record.unit_from_file = true;
  } else {
    if (!options.units) text.fail("no UNITS header line and no unit given");
    record.unit = *options.units;
  }
  std::string desc;
  for (std::string_view name : {"EVENT_NAME", "EVENT_ID", "NETWORK", "STATION_CODE", "STREAM"}) {
    // Absent or empty keys add neither text nor a stray blank.
    if (const auto v = key(text, end, name); v && !v->first.empty()) {
      if (!desc.empty()) desc += " ";
      desc += std::string(v->first);
    }
  }
  record.description = desc;

  const std::size_t next = read_free(text, end, npts, record.accel, "acceleration");
  expect_block_end(text, next, npts, "acceleration");
  record.time = uniform_time(text, interval->second, npts, *dt);
  return record;
}

}  // namespace torvek::records::detail
