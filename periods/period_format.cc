// Periods printed as their shortest decimal, and the decimal read back to the exact period.
#include <charconv>
#include <cmath>
#include <string>

#include "torvek/periods.hpp"

namespace torvek {
namespace {

bool is_single(double x) { return static_cast<double>(static_cast<float>(x)) == x; }

// Shortest round-trip text of a float or double, in fixed notation over the range periods live
// in (so 0.0001 prints as 0.0001, not 1e-04), in the shortest notation outside it.
template <typename T>
std::string shortest(T x) {
  char text[64];
  const double magnitude = std::fabs(static_cast<double>(x));
  const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
  const auto result = fixed ? std::to_chars(text, text + sizeof text, x, std::chars_format::fixed)
                            : std::to_chars(text, text + sizeof text, x);
  return std::string(text, result.ptr);
}

}  // namespace

std::string format_period(double period) {
  if (std::isnan(period)) return "nan";
  if (std::isinf(period)) return period > 0 ? "inf" : "-inf";
  // A period that is a single-precision number (all of the routine's) prints as the shortest
  // decimal whose nearest float it is; any other as the shortest decimal whose nearest double it
  // is.
  return is_single(period) ? shortest(static_cast<float>(period)) : shortest(period);
}

double recover_period(std::string_view text, bool single) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) {
    throw PeriodGridError("'" + std::string(text) + "' is not a period");
  }
  if (!single) return value;
  float narrow = 0;
  std::from_chars(text.data(), text.data() + text.size(), narrow);  // nearest float to the decimal
  return static_cast<double>(narrow);
}

}  // namespace torvek
