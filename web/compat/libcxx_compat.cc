// std::to_chars for floating point, for the WebAssembly toolchain's C++ library, which lacks it
// (see libcxx_compat.hpp). The forms follow the standard's definitions:
// - without a precision, the shortest digits that read back to the same value (Dragonbox, from
//   fmt), written in fixed or scientific notation as asked, or, with no format given, in
//   whichever of the two is shorter, fixed on a tie;
// - with a precision, exactly what printf writes for %.*f, %.*e and %.*g (musl's printf rounds
//   correctly).
#include <version>

#if !defined(__cpp_lib_to_chars)
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace {

enum class Form { plain, fixed, scientific };

std::to_chars_result put(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size())
    return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

std::string exponent_text(int e) {
  std::string out = e < 0 ? "e-" : "e+";
  const std::string digits = std::to_string(e < 0 ? -e : e);
  if (digits.size() < 2) out += '0';
  return out + digits;
}

template <typename T>
std::to_chars_result shortest(char* first, char* last, T value, Form form) {
  std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return put(first, last, sign + "nan");
  if (std::isinf(value)) return put(first, last, sign + "inf");
  if (value == 0) return put(first, last, sign + (form == Form::scientific ? "0e+00" : "0"));

  const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(value));
  const std::string digits = std::to_string(decimal.significand);
  const int n = static_cast<int>(digits.size());
  const int e = decimal.exponent;  // value = digits x 10^e

  std::string scientific = digits.substr(0, 1);
  if (n > 1) scientific += "." + digits.substr(1);
  scientific += exponent_text(e + n - 1);

  std::string fixed;
  if (e > 0) {
    // Every integer text of this length reads back to the value; the standard picks the one
    // nearest to it, which is the value's exact integer (different from digits and zeros above
    // 2^53). printf writes it exactly.
    char integer[400];
    std::snprintf(integer, sizeof integer, "%.0f", static_cast<double>(std::fabs(value)));
    fixed = integer;
  } else if (e == 0) {
    fixed = digits;
  } else if (n + e > 0) {
    fixed = digits.substr(0, static_cast<std::size_t>(n + e)) + "." +
            digits.substr(static_cast<std::size_t>(n + e));
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-(n + e)), '0') + digits;
  }

  switch (form) {
    case Form::fixed:
      return put(first, last, sign + fixed);
    case Form::scientific:
      return put(first, last, sign + scientific);
    case Form::plain:
      break;
  }
  return put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

// Nothing in torvek asks for the general or hex form without a precision; both are written in
// the plain shortest form.
Form form_of(std::chars_format format) {
  if (format == std::chars_format::fixed) return Form::fixed;
  if (format == std::chars_format::scientific) return Form::scientific;
  return Form::plain;
}

std::to_chars_result printf_form(char* first, char* last, double value, std::chars_format format,
                                 int precision) {
  const char* spec = format == std::chars_format::fixed        ? "%.*f"
                     : format == std::chars_format::scientific ? "%.*e"
                     : format == std::chars_format::hex        ? "%.*a"
                                                               : "%.*g";
  const int size = std::snprintf(nullptr, 0, spec, precision, value);
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), spec, precision, value);
  text.resize(static_cast<std::size_t>(size));
  if (format == std::chars_format::hex && text.rfind("0x", 0) == 0) text.erase(0, 2);
  if (format == std::chars_format::hex && text.rfind("-0x", 0) == 0) text.erase(1, 2);
  return put(first, last, text);
}

}  // namespace

namespace std {

to_chars_result to_chars(char* first, char* last, double value) {
  return shortest(first, last, value, Form::plain);
}
to_chars_result to_chars(char* first, char* last, float value) {
  return shortest(first, last, value, Form::plain);
}
to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
  return shortest(first, last, value, form_of(format));
}
to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
  return shortest(first, last, value, form_of(format));
}
to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                         int precision) {
  return printf_form(first, last, value, format, precision);
}
to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
  return printf_form(first, last, static_cast<double>(value), format, precision);
}

}  // namespace std
#endif
