// `torvek process` and the processing options of the spectra commands, and `torvek scale`, through
// the process interface: exit statuses and messages for what is refused, files written only for
// what could be done, processed files that give the spectra commands the same numbers as the
// options, and scale factors that agree between the table, the file,scale list and a record
// scaled by hand.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = TORVEK_CLI;
const fs::path kElCentro = fs::path(TORVEK_RECORDS_DIR) / "elcentro1940_ns_dt002.txt";

using torvek::testing::slurp;
using Outcome = torvek::testing::ProgramOutcome;

class ProcessCommand : public torvek::testing::ProgramTest {
 protected:
  Outcome run(const std::vector<std::string>& args) { return run_program(kProgram, args); }
};

TEST_F(ProcessCommand, RefusalsSayWhyAndWriteNothing) {
  const std::string rec = kElCentro.string();
  write("a/same.txt", "0 0.1\n0.01 0.2\n0.02 -0.1\n0.03 0.05\n");
  write("b/same.txt", "0 0.1\n0.01 0.2\n0.02 -0.1\n0.03 0.05\n");
  write("uneven.txt", "0 0.1\n0.01 0.2\n0.025 -0.1\n0.03 0.05\n0.04 0.02\n");
  write("in/x.txt", "0 0.1\n0.01 0.2\n0.02 -0.1\n0.03 0.05\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string words;
  } cases[] = {
      {{"process", rec, "-o", "out", "--highpass", "5", "--lowpass", "1"}, 1, "not below"},
      {{"process", rec, "-o", "out", "--baseline", "displacement", "--baseline-degree", "1"},
       1,
       "from 2 to 12"},
      {{"process", rec, "-o", "out", "--taper", "0.6"}, 1, "0.5"},
      {{"process", rec, "-o", "out", "--filter-order", "0", "--highpass", "1"}, 1, "order"},
      {{"process", rec, "-o", "out", "--baseline", "linear"}, 1, "linear"},
      {{"process", rec}, 1, "--output"},
      {{"process", "a/same.txt", "b/same.txt", "-o", "out"}, 1, "would both be written"},
      {{"process", "in/x.txt", "-o", "in"}, 1, "would overwrite an input"},
      {{"process", "uneven.txt", "-o", "out", "--units", "g", "--highpass", "1"}, 3, "uneven"},
      {{"process", rec, "-o", "out", "--lowpass", "30"}, 3, "Nyquist"},
      {{"elastic", rec, "--highpass", "5", "--lowpass", "1"}, 1, "not below"},
      {{"spectrum", rec, "--ductility", "2", "--lowpass", "30", "--periods", "1"}, 3, "Nyquist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.words);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
  EXPECT_EQ(slurp(dir_ / "in/x.txt"), "0 0.1\n0.01 0.2\n0.02 -0.1\n0.03 0.05\n");
}

TEST_F(ProcessCommand, WritesWhatItCouldAndSaysWhatItCouldNot) {
  write("uneven.txt", "0 0.1\n0.01 0.2\n0.025 -0.1\n0.03 0.05\n0.04 0.02\n");
  const Outcome r = run({"process", kElCentro.string(), "uneven.txt", "-o", "out", "--units", "g",
                         "--highpass", "0.2", "-q"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("uneven.txt"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "elcentro1940_ns_dt002.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "uneven.txt"));
  // Resampled first, the uneven record can be filtered.
  EXPECT_EQ(run({"process", "uneven.txt", "-o", "out", "--units", "g", "--resample", "0.005",
                 "--highpass", "5", "-q"})
                .status,
            0);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "uneven.txt"));
}

TEST_F(ProcessCommand, ProcessedFileGivesTheSpectraOfTheOptions) {
  const std::vector<std::string> steps{
      "--baseline", "acceleration", "--taper", "0.02",           "--pad",
      "5",          "--highpass",   "0.2",     "--filter-order", "3"};
  std::vector<std::string> process{"process", kElCentro.string(), "-o", "out", "-q"};
  process.insert(process.end(), steps.begin(), steps.end());
  ASSERT_EQ(run(process).status, 0);
  const std::string file = (dir_ / "out" / "elcentro1940_ns_dt002.txt").string();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"spectrum", "--ductility", "1,4", "--periods", "0.3,1,2", "-q"},
        std::vector<std::string>{"elastic", "--periods", "0.3,1,2", "-q"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> direct = command, from_file = command;
    direct.push_back(kElCentro.string());
    direct.insert(direct.end(), steps.begin(), steps.end());
    from_file.push_back(file);
    const Outcome a = run(direct), b = run(from_file);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    // And processing changed the numbers: the options were not ignored.
    std::vector<std::string> plain = command;
    plain.push_back(kElCentro.string());
    EXPECT_NE(run(plain).out, a.out);
  }
}

using ScaleCommand = ProcessCommand;

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> row;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) row.push_back(f);
    rows.push_back(row);
  }
  return rows;
}

TEST_F(ScaleCommand, RefusalsAreUsageErrors) {
  const std::string rec = kElCentro.string();
  const struct {
    std::vector<std::string> args;
    std::string words;
  } cases[] = {
      {{"--target", "asce7:1:0.6", "--range", "0.2:2"}, "three numbers"},
      {{"--target", "ec8:0.3:Z", "--range", "0.2:2"}, "A to E"},
      {{"--target", "missing.csv", "--range", "0.2:2"}, "cannot open"},
      {{"--target", "asce7:1:0.6:8", "--range", "2:0.2"}, "--range"},
      {{"--target", "asce7:1:0.6:8", "--range", "0.2"}, "TMIN:TMAX"},
      {{"--target", "asce7:1:0.6:8", "--range", "0.2:2", "--method", "period"}, "--at-period"},
      {{"--target", "asce7:1:0.6:8", "--range", "0.2:2", "--at-period", "1"}, "--method period"},
      {{"--target", "asce7:1:0.6:8", "--range", "0.2:2", "-o", "f.csv", "--factors", "f.csv"},
       "twice"},
      {{"--target", "asce7:1:0.6:8"}, "--range"},
      {{"--target", "asce7:1:0.6:8", "--range", "0.2:2", "--factors", kElCentro.string()},
       "--factors"},
      {{"--target", "asce7:1:0.6:8", "--range", "0.2:2", "--ductility", "0"}, "--ductility"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> args{"scale", rec, "--units", "g"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "f.csv"));
  }
}

TEST_F(ScaleCommand, FactorsOfARecordScaledByHandAreInverse) {
  // The same record at 2.5 times its accelerations needs a factor 2.5 times smaller, by either
  // method; the table, the file,scale list and JSON say the same.
  std::ifstream in(kElCentro);
  std::ostringstream scaled;
  for (double t, a; in >> t >> a;) scaled << t << ' ' << a * 2.5 << '\n';
  write("strong.txt", scaled.str());
  write("target.csv", "period,sa\n0.05,0.5\n0.5,1.0\n5,0.1\n");
  for (const std::vector<std::string>& method :
       {std::vector<std::string>{"--method", "lsq"},
        std::vector<std::string>{"--method", "period", "--at-period", "0.7"}}) {
    SCOPED_TRACE(method[1]);
    std::vector<std::string> args{"scale",
                                  kElCentro.string(),
                                  "strong.txt",
                                  "--units",
                                  "g",
                                  "--target",
                                  "target.csv",
                                  "--range",
                                  "0.1:3",
                                  "--periods",
                                  "log:0.05:5:40",
                                  "-o",
                                  "t.csv",
                                  "--factors",
                                  "f.csv",
                                  "--plot",
                                  "p.svg",
                                  "-q"};
    args.insert(args.end(), method.begin(), method.end());
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table = csv_rows(slurp(dir_ / "t.csv"));
    const auto factors = csv_rows(slurp(dir_ / "f.csv"));
    ASSERT_EQ(table.size(), 3u);
    ASSERT_EQ(factors.size(), 3u);
    EXPECT_EQ(factors[0], (std::vector<std::string>{"file", "scale"}));
    EXPECT_EQ(table[0][2], "scale");
    const double unscaled = std::stod(table[1][2]), strong = std::stod(table[2][2]);
    EXPECT_NEAR(unscaled / strong, 2.5, 2.5e-12);
    EXPECT_EQ(factors[1][0], kElCentro.string());
    EXPECT_EQ(factors[2][0], "strong.txt");
    EXPECT_EQ(factors[1][1], table[1][2]);
    EXPECT_EQ(factors[2][1], table[2][2]);
    EXPECT_NE(slurp(dir_ / "p.svg").find("<svg"), std::string::npos);
  }
  // The suite ratio lifts the mean to the target where it is lowest: the note says the factor.
  const Outcome suite =
      run({"scale", kElCentro.string(), "strong.txt", "--units", "g", "--target", "asce7:1:0.6:8",
           "--range", "0.2:2", "--suite-ratio", "1", "--format", "json"});
  ASSERT_EQ(suite.status, 0) << suite.err;
  EXPECT_NE(suite.out.find("\"min_mean_ratio\": 1.0"), std::string::npos) << suite.out;
  EXPECT_NE(suite.err.find("suite factor"), std::string::npos);
}

}  // namespace
