/*
 * Turns the raw bytes of a record file into lines and numbers, and reports what does not fit as a
 * ReadError carrying the file's name and line. Text splits the content once; the scanning helpers
 * then work on views of its lines, and to_double is the strict gate through which the block
 * readers pass each sample. A caller typically checks the header's count, reads the block with
 * read_fixed or read_free, and hands the returned line index to expect_block_end. Lines are
 * indexed from 0 throughout, and fail_at adds the 1 for the reader.
 */
#include "text.hpp"

#include "input_bytes.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace torvek::records::detail {

// The lines are views into the caller's content, not copies, so that buffer must outlive the Text
// and every token cut from it. Only the name is copied.
Text::Text(std::string_view content, std::string_view name) : name_(name) {
  // DOS wrote Ctrl-Z at the end of text files (often padding a whole last block with it). Only such
  // padding is dropped; a 0x1A with text after it stays, and check_content refuses the file.
  content = without_eof_padding(content);
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  // Lines end in LF or CR LF; a file with CR alone (classic Mac) is split on CR.
  const char sep =
      (content.find('\n') == std::string_view::npos && content.find('\r') != std::string_view::npos)
          ? '\r'
          : '\n';
  std::size_t start = 0;
  // A separator at the very end opens no further line: "a\nb\n" gives two lines, "a\n\nb" three,
  // and empty content none.
  while (start < content.size()) {
    std::size_t end = content.find(sep, start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    start = end + 1;
  }
}

void Text::fail_at(std::size_t index, const std::string& message) const {
  throw ReadError(name_, index + 1, message);
}

void Text::fail(const std::string& message) const { throw ReadError(name_, 0, message); }

// Returns size() when only blank lines remain, so the result must be compared with size() before
// it goes to line(), which does not check its index.
std::size_t Text::next_nonblank(std::size_t from) const {
  while (from < lines_.size() && is_blank(lines_[from])) ++from;
  return from;
}

namespace {
// '\n' is absent because no line can contain one: whenever the content has an LF, the split is on
// LF.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

// Only ASCII letters change and none is added or dropped, so a position found in the result is
// valid in `s` as well.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_upper(c);
  return out;
}

std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && to_upper(haystack[i + k]) == to_upper(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Only the head of `s`, as long as the prefix, is searched, which leaves ifind a single position
// to try.
bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ifind(s.substr(0, prefix.size()), prefix) == 0;
}

// Runs of separators count as one, so empty cells vanish: "1,,2" with commas gives two tokens. The
// tokens are views into `s`.
std::vector<std::string_view> tokens(std::string_view s, bool commas) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto sep = [&](char c) { return is_space(c) || (commas && (c == ',' || c == ';')); };
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !sep(s[i])) ++i;
    // After trailing separators the second scan finds nothing; the test keeps that from adding an
    // empty token.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::optional<double> to_double(std::string_view token) {
  if (token.empty()) return std::nullopt;
  // One sign at most: from_chars takes no '+', and would read the "-0.5" left of "+-0.5".
  if (token.front() == '+') {
    token.remove_prefix(1);
    if (token.empty() || token.front() == '+' || token.front() == '-') return std::nullopt;
  }
  // Only digits, one point, sign and exponent letters may appear; this keeps out "inf", "nan" and
  // hexadecimal forms, which from_chars would otherwise accept.
  bool has_digit = false;
  bool fortran_d = false;
  for (char c : token) {
    if (c >= '0' && c <= '9') {
      has_digit = true;
    } else if (c == 'd' || c == 'D') {
      fortran_d = true;
    } else if (!(c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  if (!has_digit) return std::nullopt;
  std::string buffer;
  // from_chars knows no D exponent, so "1.5D+03" is rewritten as "1.5E+03". The buffer is declared
  // outside this block because token goes on pointing into it.
  if (fortran_d) {
    buffer.assign(token);
    for (char& c : buffer) {
      if (c == 'd' || c == 'D') c = 'E';
    }
    token = buffer;
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The end test refuses what the character filter lets through, such as "1.5-2.2", where parsing
  // stops after 1.5. A value too large for a double, such as "1E999", fails through ec.
  if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> to_int(std::string_view token) {
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (!token.empty() && token.front() == '-') return std::nullopt;  // "+-4"
  }
  if (token.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // A token only partly read is refused, so "12.0" is not an integer here.
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// Gathers the longest run that could be a number, then shortens it from the right until to_double
// accepts it. `consumed` counts from the start of `s`, leading blanks included: "  100Hz" gives
// 100 and 5. It is left untouched when there is no number.
std::optional<double> leading_double(std::string_view s, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  std::size_t j = i;
  // An exponent letter counts only after the first character. D is not gathered, so "1D3" yields 1
  // with one character consumed.
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == '-' ||
                          s[j] == '+' || ((s[j] == 'e' || s[j] == 'E') && j > i))) {
    ++j;
  }
  // Back off a trailing exponent letter or sign that belongs to the following text ("5E" of "5Ex").
  while (j > i) {
    if (auto v = to_double(s.substr(i, j - i))) {
      if (consumed) *consumed = j;
      return v;
    }
    --j;
  }
  return std::nullopt;
}

bool starts_like_number(std::string_view s) {
  s = trim(s);
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  return !s.empty() && ((s.front() >= '0' && s.front() <= '9') || s.front() == '.');
}

bool has_word(std::string_view s) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (alpha(s[i - 1]) && alpha(s[i])) return true;
  }
  return false;
}

bool is_comment_line(std::string_view s) {
  s = trim(s);
  return !s.empty() && (s.front() == '#' || s.front() == '%' || s.front() == '!');
}

bool is_numeric_line(std::string_view s, bool commas) {
  const auto toks = tokens(s, commas);
  if (toks.empty()) return false;
  for (auto t : toks) {
    if (!to_double(t)) return false;
  }
  return true;
}

// Only the first descriptor counts, and its decimals are ignored: "(1P5E15.6)" loses "1P", then
// gives 5 fields of width 15.
std::optional<FortranFormat> parse_fortran_format(std::string_view s) {
  // Keep what lies between the parentheses, if any.
  if (const auto open = s.find('('); open != std::string_view::npos) {
    const auto close = s.find(')', open);
    if (close == std::string_view::npos) return std::nullopt;
    s = s.substr(open + 1, close - open - 1);
  }
  std::string f = upper(trim(s));
  // A scale factor such as "1P" or "1P," applies to E output only; it does not change the field.
  if (const auto p = f.find('P'); p != std::string::npos) {
    f = f.substr(p + 1);
    if (!f.empty() && f.front() == ',') f.erase(0, 1);
  }
  std::size_t i = 0;
  std::size_t repeat = 0;
  // The bound keeps the sum from overflowing. With "1234567F8.3" it stops at 123456, and the '7'
  // left over is no edit letter, so the format is refused.
  while (i < f.size() && f[i] >= '0' && f[i] <= '9' && repeat < 100000)
    repeat = repeat * 10 + static_cast<std::size_t>(f[i++] - '0');
  if (i == 0) repeat = 1;
  if (i >= f.size() || (f[i] != 'E' && f[i] != 'F' && f[i] != 'G' && f[i] != 'D' && f[i] != 'I'))
    return std::nullopt;
  ++i;
  std::size_t width = 0;
  const std::size_t wstart = i;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9' && width < 100000)
    width = width * 10 + static_cast<std::size_t>(f[i++] - '0');
  // A zero width must not get out: read_fixed advances by the width and would never reach the end
  // of a line.
  if (i == wstart || width == 0 || repeat == 0) return std::nullopt;
  return FortranFormat{repeat, width};
}

// Values are appended to `out`, so progress is measured from its size on entry and several blocks
// can share one vector. `width` must be above 0. With width 10, " 1.5057E+0-2.2223E+0" splits into
// two values although no blank parts them.
std::size_t read_fixed(const Text& text, std::size_t first, std::size_t count, std::size_t width,
                       std::vector<double>& out, std::string_view what) {
  std::size_t index = first;
  const std::size_t start = out.size();
  while (out.size() - start < count) {
    if (index >= text.size()) {
      // The last line is the nearest place to point at; the test for an empty text keeps size() -
      // 1 from wrapping around.
      text.fail_at(text.size() == 0 ? 0 : text.size() - 1,
                   "truncated data: the header gives " + std::to_string(count) + " " +
                       std::string(what) + " values, the file ends after " +
                       std::to_string(out.size() - start));
    }
    const std::string_view line = text.line(index);
    if (is_blank(line)) {
      ++index;
      continue;
    }
    // A line of text ("End-of-data", the next block's heading "3251 POINTS OF VELOC ...") ends the
    // values early; any other line is data, and a damaged field in it is reported as such below.
    if (!starts_like_number(line) || has_word(line)) {
      text.fail_at(index, "truncated data: the header gives " + std::to_string(count) + " " +
                              std::string(what) + " values, found " +
                              std::to_string(out.size() - start) + " before this line");
    }
    for (std::size_t pos = 0; pos < line.size(); pos += width) {
      const std::string_view field = trim(line.substr(pos, width));
      if (field.empty()) continue;
      const auto v = to_double(field);
      if (!v) {
        text.fail_at(
            index, "bad number '" + std::string(field) + "' in column " + std::to_string(pos + 1));
      }
      // Checked only once a field has proved to be a number, so blank fields after the last value
      // pass, while one value too many on the last line is an error.
      if (out.size() - start == count) {
        text.fail_at(index, "more " + std::string(what) + " values than the " +
                                std::to_string(count) + " the header gives");
      }
      out.push_back(*v);
    }
    ++index;
  }
  return index;
}

// Cuts at blanks only, so "1,2" is a single token and a bad number. A blank line yields no tokens
// and is passed over.
std::size_t read_free(const Text& text, std::size_t first, std::size_t count,
                      std::vector<double>& out, std::string_view what) {
  std::size_t index = first;
  const std::size_t start = out.size();
  while (out.size() - start < count) {
    if (index >= text.size()) {
      text.fail_at(text.size() == 0 ? 0 : text.size() - 1,
                   "truncated data: the header gives " + std::to_string(count) + " " +
                       std::string(what) + " values, the file ends after " +
                       std::to_string(out.size() - start));
    }
    const auto toks = tokens(text.line(index));
    for (std::size_t k = 0; k < toks.size(); ++k) {
      const auto v = to_double(toks[k]);
      if (!v) {
        // Text is taken for the end of the block only at the start of a line and after at least
        // one value. Otherwise, as with "1.0 abc" or a first line of text, the token itself is
        // reported as a bad number.
        if (k == 0 && out.size() > start &&
            (!starts_like_number(toks[k]) || has_word(text.line(index)))) {
          text.fail_at(index, "truncated data: the header gives " + std::to_string(count) + " " +
                                  std::string(what) + " values, found " +
                                  std::to_string(out.size() - start) + " before this line");
        }
        text.fail_at(index, "bad number '" + std::string(toks[k]) + "'");
      }
      if (out.size() - start == count) {
        text.fail_at(index, "more " + std::string(what) + " values than the " +
                                std::to_string(count) + " the header gives");
      }
      out.push_back(*v);
    }
    ++index;
  }
  return index;
}

void expect_block_end(const Text& text, std::size_t next, std::size_t count,
                      std::string_view what) {
  const std::size_t k = text.next_nonblank(next);
  // The whole line must be numeric to count as surplus samples, so a following heading such as
  // "3251 POINTS OF VELOC" passes, as does the end of the text.
  if (k < text.size() && is_numeric_line(text.line(k))) {
    text.fail_at(k, "more " + std::string(what) + " values than the " + std::to_string(count) +
                        " the header gives");
  }
}

std::vector<double> uniform_time(const Text& text, std::size_t line_index, std::size_t n,
                                 double dt) {
  // Written as a negation so that NaN, for which every comparison is false, is refused too.
  if (!(dt > 0.0) || !std::isfinite(dt)) {
    text.fail_at(line_index, "time step must be positive, got " + std::to_string(dt));
  }
  std::vector<double> t(n);
  // Multiplying instead of adding dt repeatedly keeps rounding errors from piling up along the
  // record.
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i) * dt;
  // A huge step overflows the clock of the last samples to infinity; the front ends would only
  // refuse the record much later, and without the line that states the step.
  if (n > 0 && !std::isfinite(t.back())) {
    char step[32];
    std::snprintf(step, sizeof step, "%g", dt);
    text.fail_at(line_index, "time step " + std::string(step) + " s over " + std::to_string(n) +
                                 " samples takes the time past the largest number");
  }
  return t;
}

std::size_t checked_count(const Text& text, std::size_t line_index, double value,
                          std::string_view what) {
  // NaN fails the first comparison and 4096.5 the second. Infinity equals its own floor and passes
  // both, to be caught by the upper limit below.
  if (!(value >= 1.0) || value != std::floor(value)) {
    text.fail_at(line_index, "bad " + std::string(what) + " " + std::to_string(value) +
                                 ": must be a positive whole number");
  }
  // Storage follows the values actually read, never the header's count, so this only keeps
  // absurd counts from overflowing the arithmetic that follows.
  if (value > 1e12) text.fail_at(line_index, std::string(what) + " is implausibly large");
  return static_cast<std::size_t>(value);
}

}  // namespace torvek::records::detail
