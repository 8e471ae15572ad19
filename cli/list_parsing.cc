/*
 * Turns command-line text into doubles and 64-bit integers and refuses whatever does not fit in
 * full. A number is trimmed of blanks, checked for its shape, and only then converted by
 * std::from_chars, so the converter's own wider or narrower grammar does not decide what is
 * accepted. Lists are cut at commas and each piece goes through the single-number parser. Refusals
 * leave as ListError with a message ready for the user.
 */
#include "list_parsing.hpp"

#include <charconv>
#include <cmath>

namespace torvek::cli {
namespace {

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [(e|E) [+-] digits], with digits on at least one side of the point.
bool is_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point together: "5." and ".5" pass with one digit, "."
  // fails with none.
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

double parse_decimal(std::string_view item) {
  const std::string_view s = trim_blanks(item);
  if (s.empty()) throw ListError("an empty value where a number belongs");
  // Without this check from_chars would take "inf" and "nan" as numbers.
  if (!is_decimal(s)) throw ListError(quoted(item) + " is not a decimal number");
  // from_chars does not accept a leading plus, though it does take a minus.
  std::string_view digits = s.front() == '+' ? s.substr(1) : s;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    throw ListError(quoted(item) + " is out of the range of numbers");
  }
  return value;
}

std::int64_t parse_whole(std::string_view item) {
  const std::string_view s = trim_blanks(item);
  if (s.empty()) throw ListError("an empty value where a whole number belongs");
  // For a lone "-" first is 1, equal to the size, so a sign without digits is refused.
  const std::size_t first = (s.front() == '+' || s.front() == '-') ? 1 : 0;
  if (first == s.size() || s.find_first_not_of("0123456789", first) != std::string_view::npos) {
    throw ListError(quoted(item) + " is not a whole number");
  }
  const std::string_view digits = s.front() == '+' ? s.substr(1) : s;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size())
    throw ListError(quoted(item) + " is out of range");
  return value;
}

std::vector<double> parse_decimal_list(const std::vector<std::string>& texts) {
  std::vector<double> values;
  for (const std::string& text : texts) {
    std::size_t start = 0;
    for (int item = 1;; ++item) {
      const std::size_t comma = text.find(',', start);
      // On the last piece comma is npos; the length is then larger than what is left and substr
      // stops at the end.
      const std::string_view piece = std::string_view(text).substr(start, comma - start);
      // Tested here, before parse_decimal, because only this loop knows the position: "4,,2"
      // reports item 2, and so does "4,", whose second piece is empty.
      if (trim_blanks(piece).empty()) {
        throw ListError(texts.size() == 1 && text.find(',') == std::string::npos
                            ? std::string("an empty value where a number belongs")
                            : "item " + std::to_string(item) + " of " + quoted(text) + " is empty");
      }
      values.push_back(parse_decimal(piece));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return values;
}

}  // namespace torvek::cli
