// The shared --periods option, parsed by CLI11 as a command would parse it.
#include "periods_option.hpp"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include "torvek/periods.hpp"

namespace torvek::cli {
namespace {

// Parses argument lists with a CLI::App that holds only the periods option, then checks the grid
// or the error. The app is new on each call, but the caller's vector carries over between calls. A
// program name goes first because CLI11 does not treat argv[0] as an argument.
std::vector<double> parse(std::vector<std::string> args, std::vector<double>& periods) {
  CLI::App app{"test"};
  add_periods_option(app, periods);
  args.insert(args.begin(), "test");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  app.parse(static_cast<int>(argv.size()), argv.data());
  return periods;
}

TEST(PeriodsOption, DefaultsToTheRoutineGridAndTakesAnyGrid) {
  // Starts with a value that is not the routine grid, so the default must really replace it.
  std::vector<double> periods{1.0};
  EXPECT_TRUE(is_routine_grid(parse({}, periods)));
  EXPECT_EQ(parse({"--periods", "0.5,1,2"}, periods), (std::vector<double>{0.5, 1, 2}));
  EXPECT_EQ(parse({"--periods=log:1:100:3"}, periods), (std::vector<double>{1, 10, 100}));
  EXPECT_TRUE(is_routine_grid(parse({"--periods", "routine"}, periods)));
}

TEST(PeriodsOption, ABadGridIsAParseErrorNamingTheOption) {
  std::vector<double> periods;
  try {
    parse({"--periods", "0.5,0.2"}, periods);
    ADD_FAILURE() << "accepted";
  } catch (const CLI::ValidationError& e) {
    const std::string what = e.what();
    // rfind from position 0 matches only a prefix.
    EXPECT_EQ(what.rfind("--periods: ", 0), 0u) << what;
    EXPECT_NE(what.find("does not follow 0.5"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace torvek::cli
