// Text scanning shared by the record parsers: line splitting that copes with the line-end
// conventions seen in strong-motion archives, strict number parsing, and Fortran fixed-width
// fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/records.hpp"

namespace torvek::records::detail {

// The content split into lines. A trailing CR is dropped from each line; DOS end-of-file bytes
// (0x1A) padding the end are ignored, as DOS tools did; a UTF-8 byte-order mark is dropped.
// Line numbers are 1-based, as in an editor.
class Text {
 public:
  Text(std::string_view content, std::string_view name);

  std::size_t size() const { return lines_.size(); }
  std::string_view line(std::size_t index) const { return lines_[index]; }  // 0-based index
  const std::string& name() const { return name_; }

  // Throws ReadError for the 0-based line index (reported 1-based).
  [[noreturn]] void fail_at(std::size_t index, const std::string& message) const;
  // Throws ReadError about the whole file (line 0).
  [[noreturn]] void fail(const std::string& message) const;

  // Index of the first non-blank line at or after `from`, or size().
  std::size_t next_nonblank(std::size_t from) const;

 private:
  std::vector<std::string_view> lines_;
  std::string name_;
};

std::string_view trim(std::string_view s);
bool is_blank(std::string_view s);
std::string upper(std::string_view s);
// Case-insensitive search; returns npos when absent.
std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from = 0);
bool istarts_with(std::string_view s, std::string_view prefix);

// Whitespace-separated tokens (blank and tab); with `commas`, ',' and ';' separate too.
std::vector<std::string_view> tokens(std::string_view s, bool commas = false);

// A finite number written the way Fortran and C programs write them: optional sign, digits with an
// optional point (".9984852E-03" has no leading zero), optional exponent with E, e, D or d. The
// whole token must be the number. nullopt otherwise (also for inf, nan and out-of-range values).
std::optional<double> to_double(std::string_view token);
// An integer token (optional sign, digits only).
std::optional<long long> to_int(std::string_view token);
// The leading number of `s` (after blanks), e.g. 100 in "100Hz"; nullopt when there is none.
std::optional<double> leading_double(std::string_view s, std::size_t* consumed = nullptr);

// True when the first non-blank character begins a number (a digit or point, maybe after a sign):
// how a data line is told from a line of text that ends a block.
bool starts_like_number(std::string_view s);

// True when two letters stand side by side somewhere: a word, which no number written in E, F or D
// notation has.
bool has_word(std::string_view s);

// A comment line of a hand-written column file: its first non-blank character is '#' (shell and
// Python tools), '%' (MATLAB) or '!' (Fortran). No format the readers know puts its header on such
// a line, so whatever a comment says, it never makes a file look like one of them.
bool is_comment_line(std::string_view s);

// True when the line holds at least one token and every token is a number.
bool is_numeric_line(std::string_view s, bool commas = false);

// A Fortran edit descriptor such as (10I8), (5F15.6), (1E15.6), (8f10.6) or (1P5E15.6).
struct FortranFormat {
  std::size_t per_line = 0;
  std::size_t width = 0;
};
std::optional<FortranFormat> parse_fortran_format(std::string_view s);

// Reads `count` values written in fixed-width fields (`width` characters each) starting at line
// `first`. Fixed-width reading matters: these formats let neighbouring values touch
// ("1.5057E+0-2.2223E+0"). Blank fields are skipped. A line that is not numeric before `count`
// values are in is a truncated record. Returns the index of the line after the last one used.
std::size_t read_fixed(const Text& text, std::size_t first, std::size_t count, std::size_t width,
                       std::vector<double>& out, std::string_view what);

// Reads `count` blank-separated values starting at line `first` (blank lines skipped). Returns the
// index of the line after the last one used; values left over on that line are an error.
std::size_t read_free(const Text& text, std::size_t first, std::size_t count,
                      std::vector<double>& out, std::string_view what);

// After a block of `count` values ending before line `next`: the next non-blank line must not be
// more numbers, since that means the file holds more samples than its header says.
void expect_block_end(const Text& text, std::size_t next, std::size_t count, std::string_view what);

// t_i = i * dt for i = 0 .. n-1, after checking that dt is a usable time step.
std::vector<double> uniform_time(const Text& text, std::size_t line_index, std::size_t n,
                                 double dt);

// A sample count from a header, checked against what the file could possibly hold.
std::size_t checked_count(const Text& text, std::size_t line_index, double value,
                          std::string_view what);

}  // namespace torvek::records::detail
