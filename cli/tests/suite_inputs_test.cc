// Suites on the command line: directories and quoted glob patterns as inputs, the --summary file,
// and table names whose extension promises a format torvek does not write.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Runs `torvek spectrum` on groups of records and checks which files it takes, which it skips with
// a note, which commands it refuses, and what its tables, summary and plot contain. Each test
// fills the suite folder of its own scratch directory with copies of real records, runs the
// program from that directory, then reads the files it left there. SuiteRefusals reuses the same
// fixture for a table of commands that must end with status 1.
const fs::path kRecords = TORVEK_RECORDS_DIR;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  // Both branches have to be std::string for the conditional to have one type.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class SuiteInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("torvek-suite-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left behind. The name of a
    // parameterised test contains a slash, so its directory is nested and needs create_directories
    // to make the parents.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "suite");
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Run {
    int status = -1;
    std::string err;
  };
  // Runs the program through the shell with arguments quoted as given, in the scratch directory.
  Run run(const std::vector<std::string>& args) {
    std::string command = "cd " + quoted(dir_.string()) + " && " + quoted(TORVEK_CLI);
    for (const std::string& a : args) command.append(" ").append(quoted(a));
    const std::string out = quoted((dir_ / "stdout").string()),
                      err = quoted((dir_ / "stderr").string());
    command.append(" >").append(out).append(" 2>").append(err);
    const int raw = std::system(command.c_str());
    Run r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = read_text(dir_ / "stderr");
    return r;
  }
  // The distinct `record` cells of a table written by the program, in the order they appear.
  std::vector<std::string> records_in(const fs::path& csv) {
    std::istringstream lines(read_text(csv));
    std::string line;
    std::getline(lines, line);  // header
    std::vector<std::string> out;
    while (std::getline(lines, line)) {
      const std::string name = line.substr(0, line.find(','));
      if (out.empty() || out.back() != name) out.push_back(name);
    }
    return out;
  }
  void copy_record(const std::string& from, const std::string& to) {
    fs::copy_file(kRecords / from, dir_ / "suite" / to);
  }
  fs::path dir_;
};

// The commands that take suites of records, each with options that keep it quick.
struct SuiteCommand {
  std::string name;
  std::vector<std::string> options;
};
const SuiteCommand kSuiteCommands[] = {{"spectrum", {"-m", "2", "--nsub", "1"}},
                                       {"elastic", {"--periods", "0.5,1"}}};

// COMMAND INPUTS... OPTIONS... REST...
std::vector<std::string> command_line(const SuiteCommand& c, std::vector<std::string> inputs,
                                      const std::vector<std::string>& rest) {
  inputs.insert(inputs.begin(), c.name);
  inputs.insert(inputs.end(), c.options.begin(), c.options.end());
  inputs.insert(inputs.end(), rest.begin(), rest.end());
  return inputs;
}

TEST_F(SuiteInputs, DirectoryGivesItsRecordsInNameOrderAndSaysWhatItSkipped) {
  copy_record("elcentro1940_ns_dt002.txt", "b_elcentro.txt");
  copy_record("format_peer_nptsdt_meloland1979_fn_scaled2p4072.txt", "a_meloland.AT2");
  std::ofstream(dir_ / "suite" / "README.md") << "# Suite\nNPTS= 10, DT= .01 SEC\n";
  std::ofstream(dir_ / "suite" / "notes.bin") << "\x01\x02 not a record at all \x03";
  std::ofstream(dir_ / "suite" / ".hidden.txt") << "0 0\n0.01 0.1\n";
  fs::create_directory(dir_ / "suite" / "more");

  for (const SuiteCommand& c : kSuiteCommands) {
    const Run r = run(command_line(c, {"suite"}, {"-o", c.name + ".csv"}));
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(records_in(dir_ / (c.name + ".csv")),
              (std::vector<std::string>{"a_meloland", "b_elcentro"}))
        << c.name;
    for (const char* expected :
         {"skipped suite/README.md: a .md file, not a record",
          "skipped suite/notes.bin: format not recognised",
          "skipped suite/.hidden.txt: hidden file",
          "skipped suite/more: a directory (directories are not searched recursively)"}) {
      EXPECT_NE(r.err.find(expected), std::string::npos) << c.name << ": " << expected << "\n"
                                                         << r.err;
    }
    // -q keeps the notes back.
    const Run quiet = run(command_line(c, {"suite"}, {"-q", "-o", c.name + "_q.csv"}));
    EXPECT_EQ(quiet.status, 0) << c.name;
    EXPECT_EQ(quiet.err, "") << c.name;
  }
}

TEST_F(SuiteInputs, QuotedPatternTakesTheFilesItMatchesInNameOrder) {
  copy_record("elcentro1940_ns_dt002.txt", "z.txt");
  copy_record("anza1980_anzafirestation_225.txt", "m.txt");
  copy_record("format_peer_nptsdt_meloland1979_fn_scaled2p4072.txt", "a.AT2");
  fs::create_directory(dir_ / "suite" / "d.txt");

  for (const SuiteCommand& c : kSuiteCommands) {
    const Run r = run(command_line(c, {"suite/*.txt"}, {"-o", c.name + ".csv"}));
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(records_in(dir_ / (c.name + ".csv")), (std::vector<std::string>{"m", "z"})) << c.name;
    EXPECT_NE(r.err.find("skipped suite/d.txt: a directory (patterns take files only)"),
              std::string::npos)
        << c.name << "\n"
        << r.err;
    // A file named by a pattern and again by its own name is computed once.
    const Run twice =
        run(command_line(c, {"suite/[mz].txt", "suite/*.txt"}, {"-q", "-o", c.name + "_u.csv"}));
    ASSERT_EQ(twice.status, 0) << c.name << "\n" << twice.err;
    EXPECT_EQ(records_in(dir_ / (c.name + "_u.csv")), (std::vector<std::string>{"m", "z"}))
        << c.name;
    // A pattern that matches nothing is a usage error.
    const Run none = run(command_line(c, {"suite/*.nothing"}, {"-q", "-o", c.name + "_n.csv"}));
    EXPECT_EQ(none.status, 1) << c.name;
    EXPECT_NE(none.err.find("no file matches the pattern"), std::string::npos) << c.name << "\n"
                                                                               << none.err;
  }
}

// One refused command line. The name becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter instead
// of its raw bytes. It has to stay in the same namespace as Refusal.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SuiteRefusals : public SuiteInputs, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SuiteRefusals, AreUsageErrorsThatWriteNothing) {
  copy_record("elcentro1940_ns_dt002.txt", "e.txt");
  fs::create_directory(dir_ / "nothing");
  std::ofstream(dir_ / "nothing" / "notes.md") << "# no records here\n";
  std::vector<std::string> args = {"spectrum"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const Run r = run(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  for (const char* file : {"t.xlsx", "t.dat", "s.xlsx", "s.csv", "t.csv", "p.svg"})
    EXPECT_FALSE(fs::exists(dir_ / file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuiteRefusals,
    ::testing::Values(Refusal{"spreadsheet",
                              {"suite/e.txt", "-m", "2", "-o", "t.xlsx"},
                              "does not write spreadsheets"},
                      Refusal{"spreadsheet_with_format",
                              {"suite/e.txt", "-m", "2", "--format", "csv", "-o", "t.xlsx"},
                              "does not write spreadsheets"},
                      Refusal{"unknown_extension",
                              {"suite/e.txt", "-m", "2", "-o", "t.dat"},
                              "unknown extension '.dat'"},
                      Refusal{"summary_spreadsheet",
                              {"suite/e.txt", "-m", "2", "--summary", "s.xlsx"},
                              "does not write spreadsheets"},
                      Refusal{"summary_is_output",
                              {"suite/e.txt", "-m", "2", "-o", "s.csv", "--summary", "s.csv"},
                              "same file"},
                      Refusal{"summary_is_input",
                              {"suite/e.txt", "-m", "2", "--summary", "suite/e.txt"},
                              "would overwrite an input record"},
                      Refusal{"pattern_matches_nothing",
                              {"suite/*.AT2", "-m", "2", "-o", "t.csv"},
                              "no file matches the pattern"},
                      Refusal{"plot_y_without_plot",
                              {"suite/e.txt", "-m", "2", "--plot-y", "dy", "-o", "t.csv"},
                              "give --plot"},
                      Refusal{"log_x_without_plot",
                              {"suite/e.txt", "-m", "2", "--log-x", "-o", "t.csv"},
                              "give --plot"},
                      Refusal{"plot_y_unknown",
                              {"suite/e.txt", "-m", "2", "--plot", "p.svg", "--plot-y", "sa", "-o",
                               "t.csv"},
                              "--plot-y"},
                      Refusal{"directory_without_records",
                              {"nothing", "-m", "2", "-o", "t.csv"},
                              "holds no record file of a supported format"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(SuiteInputs, SummaryFollowsItsExtension) {
  copy_record("elcentro1940_ns_dt002.txt", "e.txt");
  copy_record("anza1980_anzafirestation_225.txt", "a.txt");
  const Run r = run({"spectrum", "suite", "-m", "1,4", "--nsub", "1", "-q", "-o", "t.csv",
                     "--summary", "s.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(read_text(dir_ / "s.json"));
  EXPECT_EQ(doc["records"], (nlohmann::json{"a", "e"}));
  EXPECT_EQ(doc["unit"], "m/s2");
  ASSERT_EQ(doc["rows"].size(), 2u * 400u);
  const auto& first = doc["rows"][0];
  EXPECT_EQ(first["damping"], 0.05);
  EXPECT_EQ(first["ductility"], 1.0);
  EXPECT_EQ(first["period"], 0.01);  // the nominal period
  EXPECT_EQ(first["records"], 2);
  for (const char* column : {"cy_mean", "cy_median", "cy_gmean", "cy_logstd", "cy_p16", "cy_p84",
                             "strength_p84", "R_count", "R_mean"}) {
    EXPECT_TRUE(first.contains(column)) << column;
  }
  // Two records: the median is their mean, the percentiles lie between them.
  const auto& row = doc["rows"][500];
  ASSERT_EQ(row["count"], 2);
  EXPECT_DOUBLE_EQ(row["cy_median"].get<double>(), row["cy_mean"].get<double>());
  EXPECT_LT(row["cy_p16"].get<double>(), row["cy_median"].get<double>());
  EXPECT_GT(row["cy_p84"].get<double>(), row["cy_median"].get<double>());
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Three records or more make a suite plot: the records grey, a median and a band per ductility.
TEST_F(SuiteInputs, SuitePlotDrawsMediansAndBandsOverTheRecords) {
  copy_record("elcentro1940_ns_dt002.txt", "e.txt");
  copy_record("anza1980_anzafirestation_225.txt", "a.txt");
  copy_record("chichi1999_tcu052_n.txt", "c.txt");
  const Run r = run({"spectrum", "suite", "-m", "1,4", "--nsub", "1", "-q", "-o", "t.csv", "--plot",
                     "p.svg", "--plot-y", "psa", "--log-x", "--log-y"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_text(dir_ / "p.svg");
  EXPECT_EQ(occurrences(svg, "<g class=\"record\""), 3u * 2u);
  EXPECT_EQ(occurrences(svg, "<g class=\"median\""), 2u);
  EXPECT_EQ(occurrences(svg, "<g class=\"band\""), 2u);
  EXPECT_LT(svg.find("<g class=\"record\""), svg.find("<g class=\"band\""));
  EXPECT_LT(svg.find("<g class=\"band\""), svg.find("<g class=\"median\""));
  EXPECT_NE(svg.find("Pseudo-acceleration"), std::string::npos);
  EXPECT_NE(svg.find(">0.01</text>"), std::string::npos) << "log period axis ticks";
  EXPECT_EQ(svg.find("more curves"), std::string::npos);
}

// The JSON header describes each record's sampling and peak, so a table can be checked against the
// record it came from without reading the record again.
TEST_F(SuiteInputs, JsonRecordsCarryTimeStepDurationAndPeak) {
  const fs::path elcentro = kRecords / "elcentro1940_ns_dt002.txt";
  std::ifstream in(elcentro);
  std::vector<double> t, a;
  for (double x, y; in >> x >> y;) {
    t.push_back(x);
    a.push_back(y);
  }
  ASSERT_GT(t.size(), 100u);
  double peak = 0;
  for (double v : a) peak = std::max(peak, std::abs(v));

  const Run r =
      run({"spectrum", elcentro.string(), "-m", "2", "--nsub", "1", "-q", "-o", "t.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(read_text(dir_ / "t.json"));
  const auto& rec = doc["records"][0];
  EXPECT_EQ(rec["samples"], t.size());
  EXPECT_DOUBLE_EQ(rec["dt"].get<double>(), t[1] - t[0]);
  EXPECT_DOUBLE_EQ(rec["duration"].get<double>(), t.back() - t.front());
  EXPECT_EQ(rec["pga"].get<double>(), peak);
  EXPECT_EQ(rec["pga_unit"], "g");
}

}  // namespace

// A suite list and the records its rows name are inputs as much as the files on the command line:
// an output naming one of them, by any path, is refused before anything is written.
TEST_F(SuiteInputs, OutputsNeverOverwriteASuiteListOrItsRecords) {
  copy_record("elcentro1940_ns_dt002.txt", "e.txt");
  copy_record("anza1980_anzafirestation_225.txt", "a.csv");  // a record under a table's extension
  std::ofstream(dir_ / "suite" / "list.csv") << "file,unit\ne.txt,g\na.csv,g\n";
  const std::vector<std::string> common = {"spectrum", "--suite", "suite/list.csv", "-m",
                                           "2",        "--nsub",  "1",              "--periods",
                                           "0.5,1",    "-q"};
  auto with = [&](std::vector<std::string> outputs) {
    std::vector<std::string> args = common;
    args.insert(args.end(), outputs.begin(), outputs.end());
    return args;
  };
  // The list runs as it is, so the refusals below are about the outputs alone.
  const Run fine = run(with({"-o", "fine.csv"}));
  ASSERT_EQ(fine.status, 0) << fine.err;

  struct Case {
    std::vector<std::string> outputs;
    std::string input;  // the file the outputs would overwrite
  };
  for (const Case& c : std::vector<Case>{
           {{"-o", "suite/a.csv"}, "suite/a.csv"},
           {{"-o", "./suite/../suite/list.csv"}, "suite/list.csv"},
           {{"-o", "t.csv", "--summary", "suite/e.txt"}, "suite/e.txt"},
           {{"-o", "t.json", "--summary", "suite/a.csv"}, "suite/a.csv"}}) {
    const std::string before = read_text(dir_ / c.input);
    const Run r = run(with(c.outputs));
    EXPECT_EQ(r.status, 1) << c.input << ": " << r.err;
    EXPECT_NE(r.err.find("would overwrite an input record"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(dir_ / c.input), before) << c.input;
    for (const char* file : {"t.csv", "t.json"}) EXPECT_FALSE(fs::exists(dir_ / file)) << file;
  }
}
