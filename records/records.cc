/*
 * Turns the text of a strong-motion file into a checked Record, and translates unit and format
 * spellings into the library's own values. read_record loads the bytes and passes them to
 * parse_record, which screens the content, splits it into lines, chooses a registry entry by name
 * or by content, runs its parser, then verifies and tidies the result. Unit and format names go
 * through the same folding, so case and blanks matter in neither.
 */
#include "torvek/records.hpp"

#include <cmath>
#include <string>

#include "formats.hpp"
#include "input_bytes.hpp"
#include "parsers.hpp"
#include "text.hpp"

namespace torvek::records {

namespace {
std::string what_text(const std::string& file, std::size_t line, const std::string& message) {
  if (line == 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

// Lower case, blanks dropped, and the usual ways of writing "squared" and "seconds" folded
// together, so that "cm/sec/sec", "CM/SEC2", "cm/s^2" and "cm/s²" all read as "cm/s2".
std::string fold_unit(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ' ' || c == '\t') continue;
    if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < s.size() &&
        static_cast<unsigned char>(s[i + 1]) == 0xB2) {
      out += '2';  // UTF-8 superscript two
      ++i;
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // One pass from left to right that does not rescan its own output. `from` must not be empty, or
  // the index would never advance.
  auto replace_all = [](const std::string& in, std::string_view from, std::string_view to) {
    std::string r;
    for (std::size_t i = 0; i < in.size();) {
      if (in.compare(i, from.size(), from) == 0) {
        r += to;
        i += from.size();
      } else {
        r += in[i++];
      }
    }
    return r;
  };
  // The order matters: "sec" has to shrink to "s" before "/s/s" is searched for. "cm/sec/sec"
  // becomes "cm/s/s" and then "cm/s2", while "cm/sec**2" becomes "cm/sec2" and then "cm/s2".
  out = replace_all(out, "**2", "2");
  out = replace_all(out, "^2", "2");
  out = replace_all(out, "sec", "s");
  out = replace_all(out, "/s/s", "/s2");
  return out;
}
}  // namespace

// The base class is initialised before the members, so what_text still sees `file` and `message`
// intact before they are moved from.
ReadError::ReadError(std::string file, std::size_t line, std::string message)
    : std::runtime_error(what_text(file, line, message)),
      file_(std::move(file)),
      line_(line),
      message_(std::move(message)) {}

// One g expressed in `unit`, so dividing a value by it gives g: 490.3325 cm/s2 / 980.665 = 0.5. An
// unknown unit throws, since any number returned would silently mis-scale a record.
double standard_gravity(Unit unit) {
  switch (unit) {
    case Unit::g:
      return 1.0;
    case Unit::m_s2:
      return 9.80665;
    case Unit::cm_s2:
      return 980.665;
    case Unit::in_s2:
      return 9.80665 / 0.0254;  // the inch is exactly 0.0254 m
    case Unit::unknown:
      break;
  }
  throw std::invalid_argument("standard_gravity: the unit is unknown");
}

std::string_view unit_name(Unit unit) {
  switch (unit) {
    case Unit::g:
      return "g";
    case Unit::m_s2:
      return "m/s2";
    case Unit::cm_s2:
      return "cm/s2";
    case Unit::in_s2:
      return "in/s2";
    case Unit::unknown:
      break;
  }
  return "unknown";
}

// The whole folded text must match, not a part of it. "m s-2" is found as "ms-2" because folding
// drops the blank.
std::optional<Unit> parse_unit(std::string_view text) {
  const std::string u = fold_unit(text);
  if (u == "g" || u == "gs") return Unit::g;
  if (u == "m/s2" || u == "mps2" || u == "ms-2") return Unit::m_s2;
  if (u == "cm/s2" || u == "cmps2" || u == "cms-2" || u == "gal" || u == "gals") return Unit::cm_s2;
  if (u == "in/s2" || u == "ips2" || u == "ins-2" || u == "inch/s2" || u == "inches/s2")
    return Unit::in_s2;
  return std::nullopt;
}

// An empty result means the unit is accepted.
std::string unit_problem(std::string_view text) {
  if (parse_unit(text)) return {};
  return "unknown acceleration unit '" + std::string(text) + "' (one of g, m/s2, cm/s2, in/s2)";
}

// The result comes from the constant or the registry entry, never from `text` or the folded copy.
// Only the input is folded, so a registry spelling containing capitals or "sec" could not match.
std::optional<std::string_view> parse_format(std::string_view text) {
  const std::string f = fold_unit(text);
  if (f == kAutomaticFormat || f == "automatic" || f == "detect") return kAutomaticFormat;
  for (const detail::FormatEntry& entry : detail::format_registry()) {
    if (f == entry.name) return entry.name;
    std::string_view rest = entry.other_spellings;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      // For the last spelling `blank` is npos, so substr takes all that remains and the next line
      // ends the loop.
      if (f == rest.substr(0, blank)) return entry.name;
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
  }
  return std::nullopt;
}

namespace detail {
// Closing marks go first, then opening ones: "(cm/s2)," loses the comma and the bracket, then the
// leading "(". Text made of punctuation alone gives nullopt.
std::optional<Unit> unit_from_text(std::string_view s) {
  s = trim(s);
  while (!s.empty() && (s.back() == '.' || s.back() == ',' || s.back() == ';' || s.back() == ':' ||
                        s.back() == ')' || s.back() == ']')) {
    s.remove_suffix(1);
  }
  while (!s.empty() && (s.front() == '(' || s.front() == '[')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  return parse_unit(s);
}

namespace {
// The first entry whose test passes wins, so registry order decides when a text satisfies several
// tests.
const FormatEntry* detect(const Text& text) {
  for (const FormatEntry& entry : format_registry())
    if (entry.looks_like(text)) return &entry;
  return nullptr;
}

bool all_blank(const Text& text) { return text.next_nonblank(0) == text.size(); }

// What every reader promises: finite times and values, the times strictly increasing. Each reader
// refuses its own faults with their line; this is the last word for all of them, so that no front
// end ever sees an infinite time or value, whatever a reader missed.
void check_samples(const Text& text, const Record& record) {
  // Indexes `time` by the length of `accel`, so the caller must have compared the two sizes first.
  for (std::size_t i = 0; i < record.accel.size(); ++i) {
    const std::string sample = "sample " + std::to_string(i + 1);
    if (!std::isfinite(record.time[i])) text.fail("the time of " + sample + " is not finite");
    if (!std::isfinite(record.accel[i])) text.fail("the value of " + sample + " is not finite");
    // Equal neighbouring times fail as well as backward ones.
    if (i > 0 && !(record.time[i] > record.time[i - 1]))
      text.fail("the time of " + sample + " does not increase");
  }
}
}  // namespace
}  // namespace detail

// Blank content and unrecognised content both give nullopt.
std::optional<std::string_view> detect_format(std::string_view content) {
  const detail::Text text(content, "");
  if (detail::all_blank(text)) return std::nullopt;
  if (const detail::FormatEntry* entry = detail::detect(text)) return entry->name;
  return std::nullopt;
}

Record parse_record(std::string_view content, std::string_view name, const ReadOptions& options) {
  using namespace detail;
  check_content(content, name);
  const Text text(content, name);
  // Tested before the format name, so a blank file is reported as empty even when the requested
  // format is unknown too.
  if (all_blank(text)) text.fail("empty file");
  const std::optional<std::string_view> named = parse_format(options.format);
  if (!named) {
    std::string names;
    for (const std::string_view choice : format_choices())
      names += (names.empty() ? "" : ", ") + std::string(choice);
    throw ReadError(std::string(name), 0,
                    "unknown record format '" + options.format + "' (one of " + names + ")");
  }
  // A format with its own entry skips detection, so its parser runs even on text its looks_like
  // test would turn down, and can say what is wrong.
  const FormatEntry* entry = format_entry(*named);
  if (!entry) {
    entry = detect(text);
    if (!entry) {
      text.fail(std::string("format not recognised (cannot tell it from the content); the "
                            "supported formats are ") +
                supported_formats_text() +
                "; name the format explicitly if the file is one of them");
    }
  }
  Record record = entry->parse(text, options);
  if (record.accel.empty() || record.time.size() != record.accel.size()) text.fail("no samples");
  check_samples(text, record);
  record.format = std::string(entry->name);
  // Fixed-width headers pad with runs of blanks; one blank reads better in legends and tables.
  std::string description;
  // Leading blanks are dropped because the output is still empty, and a run shrinks to its first
  // blank: "  STA   N90E " ends as "STA N90E" once the trailing blank is popped.
  for (char c : record.description) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (description.empty() || description.back() == ' ')) continue;
    description += blank ? ' ' : c;
  }
  while (!description.empty() && description.back() == ' ') description.pop_back();
  record.description = std::move(description);
  record.path = std::string(name);
  // Only the last extension goes: "dir/a.b.at2" is named "a.b".
  record.name = std::filesystem::path(std::string(name)).stem().string();
  return record;
}

// The same options serve both steps: the size and wait limits for reading, the format and units
// for parsing.
Record read_record(const std::filesystem::path& path, const ReadOptions& options) {
  const std::string content = detail::read_input(path, options);
  return parse_record(content, path.string(), options);
}

}  // namespace torvek::records
