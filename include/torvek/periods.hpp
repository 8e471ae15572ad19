// Period grids: the oscillator periods a spectrum is computed at.
//
// Every grid is a strictly increasing list of finite, positive periods in seconds. The default is
// the routine's own grid (TORVEK's 400 periods, 0.01 s to 4.00 s); the others are built from a
// range with a step, a log-spaced range, an explicit list or a file. Periods beyond 4 s are
// allowed.
//
// Command-line syntax (parse_period_grid):
//   routine               the 400 periods of TORVEK, exactly as TORVEK stores them
//   FIRST:LAST:STEP       FIRST, FIRST+STEP, ... up to LAST (LAST included when the steps reach it)
//   log:FIRST:LAST:COUNT  COUNT periods from FIRST to LAST, evenly spaced in log(T), both ends
//   included T1,T2,...             an explicit list (a single number is a list of one)
//   @FILE                 a file with one period per line; blank lines and lines starting with #
//                         are skipped, and text after a # is a comment
//
// Printing: format_period() writes a period as its shortest decimal. The exact value is
// recoverable from that text: read the decimal as a double, except for a period that is a
// single-precision number (every period of the routine grid is one), which is the single-precision
// number nearest the decimal, widened to double. So the routine's first period, the float nearest
// 0.01, prints as "0.01", and float(0.01) gives it back bit for bit (recover_period()).
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

// A grid that cannot be built: the message says what is wrong, and for a file, where
// (file() and line() are then set; line 0 is about the whole file).
class PeriodGridError : public std::invalid_argument {
 public:
  explicit PeriodGridError(const std::string& message) : std::invalid_argument(message) {}
  PeriodGridError(std::string file, std::size_t line, const std::string& message);
  const std::string& file() const noexcept { return file_; }
  std::size_t line() const noexcept { return line_; }

 private:
  std::string file_;
  std::size_t line_ = 0;
};

// No grid holds more periods than this; a range that would exceed it is an error (a mistyped step
// would otherwise ask for billions of oscillators).
inline constexpr std::size_t kMaxGridPeriods = 1'000'000;

// TORVEK's 400 periods: the single-precision quotient (10 k) / 1000 for k = 1 ... 400, widened to
// double. The first is the float nearest 0.01 (slightly below it), the 100th is exactly 1.0.
std::vector<double> routine_periods();

// True when `periods` is the routine grid, bit for bit.
bool is_routine_grid(std::span<const double> periods);

// FIRST, FIRST + STEP, ... while not above LAST. When FIRST and STEP are short decimals (at most
// 12 digits after the point), each period is computed as the decimal FIRST + i STEP and rounded
// once, so 0.05:5:0.05 gives the doubles nearest 0.05, 0.1, 0.15, ... with no drift; LAST is
// included when it lies within a millionth of a step of the last point.
std::vector<double> period_range(double first, double last, double step);

// COUNT periods from FIRST to LAST (COUNT >= 2, FIRST < LAST), evenly spaced in log(T). The ends
// are FIRST and LAST exactly; the periods between are rounded to 6 significant digits so that they
// print short and the same grid written out and read back is the same grid, or, for a grid too
// fine for six (neighbours that would round to one number), to the fewest digits that keep every
// period above the one before.
std::vector<double> log_period_range(double first, double last, int count);

// Checks an explicit list and returns it: at least one period, every period finite and above 0,
// strictly increasing.
std::vector<double> period_list(std::span<const double> periods);

// Reads a file with one period per line (see the syntax above). Errors name the file and line.
std::vector<double> read_period_file(const std::string& path);

// Parses the command-line syntax above. `routine` and the empty string give the routine grid.
std::vector<double> parse_period_grid(std::string_view text);

// The shortest decimal that gives the period back (see Printing above).
std::string format_period(double period);

// The exact period a printed decimal stands for, for a grid whose periods are single-precision
// numbers (`single` true, as the routine grid's are) or doubles.
double recover_period(std::string_view text, bool single);

}  // namespace torvek
