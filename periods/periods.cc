// The grids themselves: the routine's periods, ranges, log ranges and checked lists.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "driver/period_grid.hpp"
#include "periods/period_grid_checks.hpp"
#include "torvek/periods.hpp"
#include "torvek/portable_math.hpp"

namespace torvek {
namespace {

// The number of digits after the decimal point of x when x is the double nearest a short decimal:
// the smallest d <= 12 for which the integer x * 10^d, divided by 10^d, gives x back. -1 otherwise.
int short_decimal_digits(double x) {
  double scale = 1;
  for (int d = 0; d <= 12; ++d, scale *= 10) {
    const double scaled = std::round(x * scale);
    if (std::fabs(scaled) < 0x1p52 && scaled / scale == x) return d;
  }
  return -1;
}

std::string show(double x) { return format_period(x); }

}  // namespace

PeriodGridError::PeriodGridError(std::string file, std::size_t line, const std::string& message)
    : std::invalid_argument(line == 0 ? file + ": " + message
                                      : file + ":" + std::to_string(line) + ": " + message),
      file_(std::move(file)),
      line_(line) {}

std::vector<double> routine_periods() {
  std::vector<double> out;
  out.reserve(kPeriodCount);
  // The sweep's own periods, as its oscillators hold them.
  for (std::int32_t index = 0; index < kPeriodCount; ++index) {
    out.push_back(static_cast<double>(period_of_ms(grid_period_ms(index))));
  }
  return out;
}

bool is_routine_grid(std::span<const double> periods) {
  static const std::vector<double> routine = routine_periods();
  if (periods.size() != routine.size()) return false;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    // Bit for bit: the comparison of values would also accept -0 for 0, which no grid holds anyway.
    if (periods[i] != routine[i]) return false;
  }
  return true;
}

std::vector<double> period_range(double first, double last, double step) {
  const std::string what = "range " + show(first) + ":" + show(last) + ":" + show(step);
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(step)) {
    throw PeriodGridError(what + ": every number must be finite");
  }
  if (!(first > 0)) throw PeriodGridError(what + ": the first period must be above 0");
  if (!(step > 0)) throw PeriodGridError(what + ": the step must be above 0");
  if (last < first) throw PeriodGridError(what + ": the last period is below the first");

  // Points first + i step for i = 0 .. n, with the last one allowed a millionth of a step beyond
  // `last` so that 0.1:0.3:0.1 includes 0.3 although (0.3 - 0.1) / 0.1 rounds below 2.
  const double intervals = std::floor((last - first) / step + 1e-6);
  if (!(intervals + 1 <= static_cast<double>(kMaxGridPeriods))) {
    throw PeriodGridError(what + ": more than " + std::to_string(kMaxGridPeriods) + " periods");
  }
  const auto n = static_cast<std::size_t>(intervals);
  std::vector<double> out;
  out.reserve(n + 1);

  const int first_digits = short_decimal_digits(first);
  const int step_digits = short_decimal_digits(step);
  if (first_digits >= 0 && step_digits >= 0) {
    // Exact decimal arithmetic: with a and b the integers first * 10^d and step * 10^d, every
    // point (a + i b) / 10^d is one correctly rounded division of exact numbers, so each period is
    // the double nearest its decimal and nothing accumulates.
    const double scale = torvek::math::pow(10.0, first_digits > step_digits ? first_digits : step_digits);
    const double a = std::round(first * scale);
    const double b = std::round(step * scale);
    if (a + static_cast<double>(n) * b < 0x1p53) {
      for (std::size_t i = 0; i <= n; ++i) out.push_back((a + static_cast<double>(i) * b) / scale);
    }
  }
  if (out.empty()) {
    for (std::size_t i = 0; i <= n; ++i) out.push_back(first + static_cast<double>(i) * step);
  }
  check_increasing(out, what);
  return out;
}

std::vector<double> log_period_range(double first, double last, int count) {
  const std::string what =
      "log range " + show(first) + ":" + show(last) + ":" + std::to_string(count);
  if (!std::isfinite(first) || !std::isfinite(last)) {
    throw PeriodGridError(what + ": every number must be finite");
  }
  if (!(first > 0)) throw PeriodGridError(what + ": the first period must be above 0");
  if (!(last > first)) throw PeriodGridError(what + ": the last period must be above the first");
  if (count < 2) throw PeriodGridError(what + ": the count must be at least 2");
  if (static_cast<std::size_t>(count) > kMaxGridPeriods) {
    throw PeriodGridError(what + ": more than " + std::to_string(kMaxGridPeriods) + " periods");
  }

  // The points between the ends are rounded to the fewest significant digits, six or more, that
  // keep every point above the one before: six for a grid of ordinary spacing (short to print,
  // and the printed grid read back is the same grid), more only for a grid too fine for six (its
  // neighbours would round to one number), up to the 17 that hold any double exactly.
  const auto n = static_cast<std::size_t>(count);
  std::vector<double> exact(n);
  const double log_first = torvek::math::log(first);
  const double log_step = (torvek::math::log(last) - log_first) / (count - 1);
  for (int i = 1; i + 1 < count; ++i)
    exact[static_cast<std::size_t>(i)] = torvek::math::exp(log_first + i * log_step);

  std::vector<double> out(n);
  out.front() = first;
  out.back() = last;
  auto rounded_to = [&](int digits) {  // false at the first point that does not increase
    for (std::size_t i = 1; i + 1 < n; ++i) {
      char text[32];
      const auto written =
          std::to_chars(text, text + sizeof text, exact[i], std::chars_format::general, digits);
      double rounded = exact[i];
      std::from_chars(text, written.ptr, rounded);
      out[i] = rounded;
      if (!(out[i] > out[i - 1])) return false;
    }
    return out[n - 1] > out[n - 2];
  };
  for (int digits = 6; digits <= 17; ++digits) {
    if (rounded_to(digits)) return out;
  }
  check_increasing(out, what + " (periods too close together to tell apart)");
  return out;
}

std::vector<double> period_list(std::span<const double> periods) {
  std::vector<double> out(periods.begin(), periods.end());
  if (out.empty()) throw PeriodGridError("the period list is empty");
  check_increasing(out, "period list");
  return out;
}

}  // namespace torvek
