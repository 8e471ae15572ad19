// Period grids: what each builder and the text syntax give, what they refuse, and that printed
// periods give the exact period back.
#include "torvek/periods.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace torvek {
namespace {

// The double nearest a decimal written out in full, read by the standard library's parser.
double decimal(const std::string& text) {
  double v = 0;
  // from_chars takes no leading spaces and no plus sign, so expected values must be plain decimals
  // even where the grid text under test has them. Text that does not parse leaves v at 0, which no
  // accepted grid holds, so a mistyped expectation fails instead of passing.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Rounds the decimal straight to single precision. Going through a double first would round twice
// and could land on a neighbouring float.
float decimal_float(const std::string& text) {
  float v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// k / 100 as a decimal string with no trailing zeros: 1 -> "0.01", 150 -> "1.5", 400 -> "4".
std::string hundredths(int k) {
  // The tenths and hundredths are written as separate digits so that a zero tenth is kept: k = 5
  // gives "0" + "." + "0" + "5", that is "0.05", where printing k % 100 as one number would give
  // "0.5".
  std::string s =
      std::to_string(k / 100) + "." + std::to_string(k % 100 / 10) + std::to_string(k % 10);
  while (s.back() == '0') s.pop_back();
  // The loop above stops at the decimal point at the latest, so zeros of the whole part survive:
  // 400 goes "4.00", "4.", "4".
  if (s.back() == '.') s.pop_back();
  return s;
}

TEST(RoutineGrid, HoldsTheFourHundredSinglePrecisionPeriods) {
  const std::vector<double> grid = routine_periods();
  ASSERT_EQ(grid.size(), 400u);
  for (int k = 1; k <= 400; ++k) {
    // Each period is the float nearest k/100 (read from the decimal, not computed the same way).
    EXPECT_EQ(grid[k - 1], static_cast<double>(decimal_float(hundredths(k)))) << "k = " << k;
  }
  EXPECT_LT(grid[0], 0.01);  // the float 0.01 lies below the decimal
  // 1, 1.5 and 4 are exact in single precision, so widening the float changes nothing and the
  // plain double literals compare equal.
  EXPECT_EQ(grid[99], 1.0);
  EXPECT_EQ(grid[149], 1.5);
  EXPECT_EQ(grid[399], 4.0);
  EXPECT_TRUE(is_routine_grid(grid));
  EXPECT_TRUE(is_routine_grid(parse_period_grid("routine")));
  EXPECT_TRUE(is_routine_grid(parse_period_grid("")));
}

TEST(RoutineGrid, IsRecognisedOnlyBitForBit) {
  std::vector<double> grid = routine_periods();
  grid[0] = 0.01;  // the double, not the float
  EXPECT_FALSE(is_routine_grid(grid));
  // This range also has 400 periods, since floor(3.99 / 0.01 + 1e-6) = 399 intervals, so it passes
  // the size check and is turned down on the values alone. The shortened grid further down tests
  // the opposite: its 399 values all match and the count decides.
  EXPECT_FALSE(is_routine_grid(parse_period_grid("0.01:4:0.01")));  // the same decimals, as doubles
  grid = routine_periods();
  grid.pop_back();
  EXPECT_FALSE(is_routine_grid(grid));
}

struct GridCase {
  std::string text;
  std::vector<std::string> periods;  // decimals; each period must be the double nearest its decimal
};

class TextGrid : public testing::TestWithParam<GridCase> {};

// The comparison is exact equality, not a tolerance, because the builders promise the nearest
// double. The size is asserted first so that the loop cannot index past the expected list.
TEST_P(TextGrid, GivesTheNearestDoubleOfEveryDecimal) {
  const GridCase& c = GetParam();
  const std::vector<double> grid = parse_period_grid(c.text);
  ASSERT_EQ(grid.size(), c.periods.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    EXPECT_EQ(grid[i], decimal(c.periods[i])) << "item " << i + 1 << " of " << c.text;
  }
}

// An end that is off the step is left out: 1:2:0.3 has floor(3.33) = 3 intervals, hence four
// points ending at 1.9. Equal ends, as in 2:2:1, give no interval and one point. In log:1:2:3 the
// middle point is the square root of 2 cut to six digits, 1.41421.
INSTANTIATE_TEST_SUITE_P(
    Syntax, TextGrid,
    testing::Values(
        // Ranges: stepping by adding would give 0.30000000000000004 and drift further.
        GridCase{"0.1:0.3:0.1", {"0.1", "0.2", "0.3"}},
        GridCase{"1:2:0.3", {"1", "1.3", "1.6", "1.9"}},
        GridCase{"0.7:0.9:0.1", {"0.7", "0.8", "0.9"}}, GridCase{"2:2:1", {"2"}},
        GridCase{"4:10:2", {"4", "6", "8", "10"}},
        GridCase{" 0.05 : 0.2 : 0.05 ", {"0.05", "0.1", "0.15", "0.2"}},
        // Log ranges: the ends exact, the points between at six significant digits.
        GridCase{"log:0.01:10:4", {"0.01", "0.1", "1", "10"}},
        GridCase{"log:1:2:3", {"1", "1.41421", "2"}},
        // Lists.
        GridCase{"0.1,0.2,0.5", {"0.1", "0.2", "0.5"}}, GridCase{"2", {"2"}},
        GridCase{" 0.1 , 0.25,+7.5", {"0.1", "0.25", "7.5"}},
        GridCase{"1e-2,2E-1", {"0.01", "0.2"}}));

TEST(RangeGrid, LongRangesStayOnTheirDecimals) {
  const std::vector<double> grid = parse_period_grid("0.05:5:0.05");
  ASSERT_EQ(grid.size(), 100u);
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(grid[i - 1], decimal(hundredths(5 * i))) << i;

  // Both numbers have three decimals, so the range is built from the integers a = 1 and b = 1 over
  // a scale of 1000, and point i is (1 + i) / 1000. Adding 0.001 some twenty thousand times would
  // drift off the decimals that the loop below asks for exactly.
  const std::vector<double> fine = period_range(0.001, 20, 0.001);
  ASSERT_EQ(fine.size(), 20000u);
  for (int i = 1; i <= 20000; ++i) {
    EXPECT_EQ(fine[i - 1], decimal(std::to_string(i) + "e-3")) << i;
  }
}

TEST(RangeGrid, StepsThatAreNoShortDecimalStillReachTheEnd) {
  const double third = 1.0 / 3.0;
  // One third has no decimal of up to 12 digits that gives it back, so this takes the fallback
  // first + i * step. The interval count is (2 - 1/3) / (1/3) = 5, hence six points; the last may
  // be off by rounding, which is why it is compared with a tolerance.
  const std::vector<double> grid = period_range(third, 2.0, third);
  ASSERT_EQ(grid.size(), 6u);
  EXPECT_NEAR(grid.back(), 2.0, 1e-15);
}

TEST(LogGrid, IsEvenlySpacedInLogPeriod) {
  const std::vector<double> grid = parse_period_grid("log:0.01:10:100");
  ASSERT_EQ(grid.size(), 100u);
  EXPECT_EQ(grid.front(), 0.01);
  EXPECT_EQ(grid.back(), 10.0);
  // The ends are a factor 10 / 0.01 = 1000 apart and 100 points leave 99 intervals, so neighbours
  // differ by a factor of about 1.0723. Two rounding errors of 5e-6 move that quotient by about
  // 1.1e-5, inside the tolerance below.
  const double ratio = std::pow(1000.0, 1.0 / 99);
  for (std::size_t i = 1; i < grid.size(); ++i) {
    EXPECT_NEAR(grid[i] / grid[i - 1], ratio, 2e-5) << i;  // six digits round by at most 5e-6 each
    EXPECT_LE(format_period(grid[i]).size(), 9u) << grid[i];  // e.g. 0.0107227
  }
}

// Prints t at six significant digits and reads it back; the value is the same only if six digits
// were enough. 1.41421 passes, while 1.0000001 prints as "1" and fails.
bool has_six_digits(double t) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, t, std::chars_format::general, 6);
  double back = 0;
  std::from_chars(text, written.ptr, back);
  return back == t;
}

// Fine grids within the limit of periods used to be refused, their neighbours rounded to one
// number at six digits: such a grid takes the fewest digits that keep its points apart, and a
// grid six digits can hold keeps them.
TEST(LogGrid, AFineGridWithinTheLimitKeepsItsPointsApart) {
  struct Case {
    std::string text;
    std::size_t count;
    bool six_digits;  // every point between the ends has at most six significant digits
  };
  // Near 1, six digits step by 1e-5, but 10000 points from 1 to 1.1 start only about 9.5e-6 apart,
  // so some would merge and more digits are needed. The counts 692734 and 692735 sit on either
  // side of the change for 0.01 to 10: one more point and six digits no longer do.
  for (const Case& c :
       {Case{"log:1:1.1:10000", 10'000, false}, Case{"log:1:1.00001:100", 100, false},
        Case{"log:0.01:10:692734", 692'734, true}, Case{"log:0.01:10:692735", 692'735, false},
        Case{"log:0.01:10:1000000", kMaxGridPeriods, false}}) {
    const std::vector<double> grid = parse_period_grid(c.text);
    ASSERT_EQ(grid.size(), c.count) << c.text;
    // Cuts FIRST out of the text: it starts after the four characters of "log:" and runs to the
    // next colon, so "log:1:1.1:10000" gives "1".
    EXPECT_EQ(grid.front(), decimal(c.text.substr(4, c.text.find(':', 4) - 4))) << c.text;
    std::size_t six = 0;
    for (std::size_t i = 1; i < grid.size(); ++i) {
      ASSERT_GT(grid[i], grid[i - 1]) << c.text << " item " << i + 1;
      if (i + 1 < grid.size() && has_six_digits(grid[i])) ++six;
    }
    // The ends are kept as given and are not counted, so a grid held at six digits has size - 2
    // such points. When more digits are needed they apply to the whole grid, though some points
    // may still happen to fit six.
    EXPECT_EQ(six == grid.size() - 2, c.six_digits) << c.text << ": " << six;
  }
}

struct ErrorCase {
  std::string text;
  std::string message;  // part of the error's message
};

class BadGrid : public testing::TestWithParam<ErrorCase> {};

// The message is searched for a part, since the full text also quotes the input. An exception of
// another type is not caught here and fails the test too.
TEST_P(BadGrid, IsRefusedWithAMessageNamingTheProblem) {
  const ErrorCase& c = GetParam();
  try {
    parse_period_grid(c.text);
    ADD_FAILURE() << c.text << " was accepted";
  } catch (const PeriodGridError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
        << c.text << " gave: " << e.what();
  }
}

// A comma separates items and is never a decimal point, so "0,1" is the list 0 and 1. The step of
// 1e-9 would make about 1e12 periods and is refused by count before memory is reserved. Between 1
// and 1.0000000000001 there are only some 450 doubles, so 1000 points cannot be told apart even at
// 17 digits.
INSTANTIATE_TEST_SUITE_P(
    Syntax, BadGrid,
    testing::Values(
        ErrorCase{"0.1,,0.2", "item 2 is empty"}, ErrorCase{"0.1,", "item 2 is empty"},
        ErrorCase{",", "item 1 is empty"}, ErrorCase{"0.2,0.1", "item 2, 0.1, does not follow 0.2"},
        ErrorCase{"0.1,0.1", "does not follow"}, ErrorCase{"0,1", "item 1, 0, is not above 0"},
        ErrorCase{"-1", "is not above 0"}, ErrorCase{"nan", "'nan' is not a finite number"},
        ErrorCase{"0.1,inf", "'inf' is not a finite number"},
        ErrorCase{"0.1,abc", "'abc' is not a number"}, ErrorCase{"1e999", "is not a number"},
        ErrorCase{"0.1 0.2", "'0.1 0.2' is not a number"}, ErrorCase{"-", "is not a number"},
        ErrorCase{"1:0.5:0.1", "the last period is below the first"},
        ErrorCase{"0.1:1:0", "the step must be above 0"},
        ErrorCase{"0.1:1:-0.1", "the step must be above 0"},
        ErrorCase{"0:1:0.1", "the first period must be above 0"},
        ErrorCase{"0.1:1", "write FIRST:LAST:STEP"},
        ErrorCase{"0.1:1:0.1:2", "write FIRST:LAST:STEP"}, ErrorCase{"0.1::0.1", "LAST is empty"},
        ErrorCase{"0.1:x:0.1", "LAST: 'x' is not a number"},
        ErrorCase{"0.001:1000:1e-9", "more than 1000000 periods"},
        ErrorCase{"log:0.01:10", "write log:FIRST:LAST:COUNT"},
        ErrorCase{"log:0.01:10:1", "COUNT must be a whole number from 2"},
        ErrorCase{"log:0.01:10:2.5", "COUNT must be a whole number"},
        ErrorCase{"log:1:1:5", "the last period must be above the first"},
        ErrorCase{"log:-1:1:5", "the first period must be above 0"},
        ErrorCase{"log:1:1.0000000000001:1000", "periods too close together to tell apart"},
        ErrorCase{"@", "needs a file name"}));

// These calls hand numbers to the builders directly, without the text parser, so the builders
// themselves have to refuse NaN, infinity, an empty list and a wrong order.
TEST(ListGrid, IsCheckedLikeText) {
  EXPECT_EQ(period_list(std::vector<double>{0.2, 0.3}), (std::vector<double>{0.2, 0.3}));
  EXPECT_THROW(period_list(std::vector<double>{}), PeriodGridError);
  EXPECT_THROW(period_list(std::vector<double>{0.2, NAN}), PeriodGridError);
  EXPECT_THROW(period_list(std::vector<double>{0.3, 0.2}), PeriodGridError);
  EXPECT_THROW(period_range(NAN, 1, 0.1), PeriodGridError);
  EXPECT_THROW(log_period_range(0.1, INFINITY, 10), PeriodGridError);
}

// Period files in a temporary directory of the test's own.
class PeriodFile : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture do not share a directory even
    // when they run at the same time in separate processes.
    dir_ =
        std::filesystem::temp_directory_path() /
        ("torvek_period_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& content) {
    const std::filesystem::path p = dir_ / name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is returned. Binary mode keeps line endings as written, and an
    // existing file of that name is replaced.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::filesystem::path dir_;
};

TEST_F(PeriodFile, ReadsOnePeriodPerLineSkippingCommentsAndBlankLines) {
  const std::string path =
      write("p.txt",
            "\xEF\xBB\xBF# periods in s\n0.1\n\n  0.2  # short\r\n0.5\n7.5");  // no final newline
  EXPECT_EQ(read_period_file(path), (std::vector<double>{0.1, 0.2, 0.5, 7.5}));
  EXPECT_EQ(parse_period_grid("@" + path), (std::vector<double>{0.1, 0.2, 0.5, 7.5}));
}

TEST_F(PeriodFile, ErrorsNameTheFileAndLine) {
  const struct {
    std::string content;
    std::size_t line;
    std::string message;
  } cases[] = {
      {"0.1\n0.1\n", 2, "period '0.1' does not follow 0.1: periods must increase"},
      {"# T\n0.1\nx\n", 3, "'x' is not a number"},
      {"0.1 0.2\n", 1, "is not one period (write one period per line)"},
      {"0.1,0.2\n", 1, "is not one period"},
      {"0.1\n-0.2\n", 2, "is not above 0"},
      {"0.1\nnan\n", 2, "is not a finite number"},
      {"\n# nothing\n", 0, "holds no period"},
      {"", 0, "holds no period"},
  };
  for (const auto& c : cases) {
    const std::string path = write("bad.txt", c.content);
    try {
      read_period_file(path);
      ADD_FAILURE() << "accepted: " << c.content;
    } catch (const PeriodGridError& e) {
      EXPECT_EQ(e.file(), path);
      EXPECT_EQ(e.line(), c.line) << c.content;
      const std::string where =
          c.line == 0 ? path + ": " : path + ":" + std::to_string(c.line) + ": ";
      // rfind with position 0 can match only at the very start, so this checks that the message
      // begins with the location.
      EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(PeriodFile, MissingFilesAndDirectoriesAreReported) {
  const std::string missing = (dir_ / "missing.txt").string();
  // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the
  // exception and checks its type.
  EXPECT_THROW(
      {
        try {
          parse_period_grid("@" + missing);
        } catch (const PeriodGridError& e) {
          EXPECT_NE(std::string(e.what()).find(missing + ": cannot be read"), std::string::npos)
              << e.what();
          throw;
        }
      },
      PeriodGridError);
  try {
    read_period_file(dir_.string());
    ADD_FAILURE() << "a directory was read";
  } catch (const PeriodGridError& e) {
    EXPECT_NE(std::string(e.what()).find("is a directory"), std::string::npos) << e.what();
  }
}

TEST(PeriodText, PrintsTheShortestDecimal) {
  const struct {
    double period;
    std::string text;
  } cases[] = {
      {static_cast<double>(0.01f), "0.01"},  // the routine's first period
      {0.01, "0.01"},                        // the double
      {static_cast<double>(0.07f), "0.07"},
      {0.1 + 0.2, "0.30000000000000004"},  // a double that is no short decimal keeps its digits
      {1.0, "1"},
      {4.0, "4"},
      {12.5, "12.5"},
      {0.0001, "0.0001"},  // fixed notation where periods live
      {1e-7, "1e-07"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_period(c.period), c.text) << c.text;
}

TEST(PeriodText, EveryRoutinePeriodPrintsAsItsHundredthsAndComesBackExactly) {
  const std::vector<double> grid = routine_periods();
  for (int k = 1; k <= 400; ++k) {
    const std::string text = format_period(grid[k - 1]);
    EXPECT_EQ(text, hundredths(k));
    // The flag says which precision the text stood for. The float 0.01 and the double 0.01 both
    // print as "0.01", so the text alone cannot tell them apart; true gives back the
    // single-precision period and false the double.
    EXPECT_EQ(recover_period(text, true), grid[k - 1]) << text;
  }
  EXPECT_NE(recover_period("0.01", true), recover_period("0.01", false));
}

TEST(PeriodText, DoubleGridsComeBackExactly) {
  for (const std::string grid_text : {"0.05:5:0.05", "log:0.01:10:100", "log:0.013:47:333"}) {
    for (double t : parse_period_grid(grid_text)) {
      EXPECT_EQ(recover_period(format_period(t), false), t) << format_period(t);
    }
  }
  // Multiplying by 1.0137 from 0.001 to 100 visits about 850 values across five decades.
  for (double t = 1e-3; t < 100; t *= 1.0137) {  // arbitrary doubles, most with 16-17 digits
    EXPECT_EQ(recover_period(format_period(t), false), t) << format_period(t);
  }
  EXPECT_THROW(recover_period("0.1s", false), PeriodGridError);
}

}  // namespace
}  // namespace torvek
