// `torvek elastic` through its process interface: arguments in; exit status, messages and files
// out.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"
#include <nlohmann/json.hpp>

#include "torvek/elastic.hpp"
#include "torvek/periods.hpp"

namespace fs = std::filesystem;

namespace {

// The three paths are built from macros the build has to define: the program itself, this
// command's small test data and the shared earthquake records.
const fs::path kProgram = TORVEK_CLI;
const fs::path kPulse = fs::path(TORVEK_CLI_TEST_DATA) / "pulse_g.txt";
const fs::path kElCentro = fs::path(TORVEK_RECORDS_DIR) / "elcentro1940_ns_dt002.txt";
// Metres per second squared in one g. The spectrum test multiplies by it and then compares
// exactly, so it has to equal the program's own factor to the last bit.
constexpr double kGravity = 9.80665;

using torvek::testing::slurp;
using Outcome = torvek::testing::ProgramOutcome;

class ElasticCommand : public torvek::testing::ProgramTest {
 protected:
  // Takes the arguments by value because the command name is inserted at the front; a test passes
  // only what follows `elastic`.
  Outcome run(std::vector<std::string> args) {
    args.insert(args.begin(), "elastic");
    return run_program(kProgram, args);
  }
};

// Splits at every comma and knows no quoting, so a quoted field holding a comma would come apart.
// An empty field in the middle is kept, but an empty last one is dropped, since getline finds
// nothing after the final comma: "a,,b" gives three fields, "a,b," only two. A check on a row's
// size therefore also needs its last column to be filled.
std::vector<std::vector<std::string>> csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

struct TwoColumns {
  std::vector<double> time, accel;
};

// Reads pairs until the first extraction that fails and says nothing about why it stopped. A file
// that cannot be opened gives two empty vectors, and a heading line would end the reading at once,
// so it suits only plain two-column records.
TwoColumns load(const fs::path& p) {
  TwoColumns r;
  std::ifstream in(p);
  for (double t, a; in >> t >> a;) {
    r.time.push_back(t);
    r.accel.push_back(a);
  }
  return r;
}

TEST_F(ElasticCommand, TableHoldsTheApisSpectrumInTheTablesUnits) {
  const Outcome r = run({kElCentro.string(), "--damping", "0.02,0.05", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv(r.out);
  // One header and 400 periods for each of the two dampings, 801 rows. It is an ASSERT because the
  // loops below index up to row 800 without another check.
  ASSERT_EQ(rows.size(), 1u + 2 * 400);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "damping", "period", "sd", "psv", "psa",
                                               "sa", "sv", "unit", "disp_unit", "vel_unit",
                                               "input_unit"}));
  const TwoColumns rec = load(kElCentro);
  const std::vector<double> routine = torvek::routine_periods();
  for (const double xi : {0.02, 0.05}) {
    const torvek::ElasticSpectrum s = torvek::compute_elastic_spectrum(rec.time, rec.accel, xi);
    // Rows come in blocks, one per damping in the order given: 1 to 400 hold 0.02 and 401 to 800
    // hold 0.05. Comparing doubles with == is sound here because xi is copied from the same
    // literal.
    const std::size_t first = xi == 0.02 ? 1 : 401;
    for (std::size_t i = 0; i < 400; ++i) {
      const auto& row = rows[first + i];
      ASSERT_EQ(row.size(), 12u);
      EXPECT_EQ(row[0], "elcentro1940_ns_dt002");
      EXPECT_EQ(std::stod(row[1]), xi);
      // Shortest decimals that give the routine's single-precision periods back.
      EXPECT_EQ(static_cast<double>(std::stof(row[2])), routine[i]) << row[2];
      // A single-precision 0.01 widened to double and printed in full would be
      // 0.00999999977648258; the limit of four characters makes sure "0.01" is printed instead.
      EXPECT_LE(row[2].size(), 4u) << row[2];
      // The record is in g: accelerations as computed, lengths in metres.
      EXPECT_EQ(std::stod(row[5]), s.psa[i]);
      EXPECT_EQ(std::stod(row[6]), s.sa[i]);
      // The library was given g, so its displacement is in g s2 and its velocities in g s; one
      // factor turns them into m and m/s. Exact equality also requires the table to print enough
      // digits to give each double back.
      EXPECT_EQ(std::stod(row[3]), s.sd[i] * kGravity);
      EXPECT_EQ(std::stod(row[4]), s.psv[i] * kGravity);
      EXPECT_EQ(std::stod(row[7]), s.sv[i] * kGravity);
      EXPECT_EQ(row[8] + " " + row[9] + " " + row[10] + " " + row[11], "g m m/s g");
    }
  }
}

TEST_F(ElasticCommand, RecordsAreTakenIntoGWhateverTheirUnit) {
  // The same samples read as g and as cm/s2: the cm/s2 record is 980.665 times weaker, and its
  // table is in the same units (g, m, m/s), with the unit it was read in beside them.
  const Outcome in_g = run({kPulse.string(), "--periods", "0.1,1,5", "--units", "g", "-q"});
  // The numbers in the file do not change, only their meaning: a sample of 0.5 is 0.5 g in the
  // first run and 0.5 / 980.665, about 0.00051 g, in the second. The response is linear, so every
  // peak shrinks by the same factor.
  const Outcome in_cm = run({kPulse.string(), "--periods", "0.1,1,5", "--units", "cm/s2", "-q"});
  ASSERT_EQ(in_g.status, 0) << in_g.err;
  ASSERT_EQ(in_cm.status, 0) << in_cm.err;
  const auto g = csv(in_g.out), cm = csv(in_cm.out);
  ASSERT_EQ(g.size(), 4u);
  ASSERT_EQ(cm.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(cm[i][8] + " " + cm[i][9] + " " + cm[i][10] + " " + cm[i][11], "g m m/s cm/s2");
    EXPECT_EQ(g[i][11], "g");
    // Only the numeric columns are compared, and with a relative tolerance, because converting the
    // samples before the analysis rounds differently from dividing the finished peaks.
    for (const std::size_t column : {3u, 4u, 5u, 6u, 7u})  // sd, psv, psa, sa, sv
      EXPECT_NEAR(std::stod(g[i][column]) / 980.665, std::stod(cm[i][column]),
                  1e-12 * std::stod(cm[i][column]))
          << g[0][column];
  }
  EXPECT_EQ(g[3][2], "5");  // periods beyond 4 s
}

TEST_F(ElasticCommand, JsonCarriesTheSameRowsAndSaysWhatTheyAre) {
  const Outcome r = run({kPulse.string(), "--periods", "log:0.05:8:20", "-o", "pulse.json", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With -o the table goes to the file, so standard output has to stay empty even in a successful
  // run.
  EXPECT_TRUE(r.out.empty());
  const nlohmann::json doc = nlohmann::json::parse(slurp(path("pulse.json")));
  EXPECT_EQ(doc["analysis"], "elastic");
  EXPECT_EQ(doc["period_grid"], "given");
  EXPECT_EQ(doc["period_count"], 20);
  ASSERT_EQ(doc["rows"].size(), 20u);
  // The library's parser expands the same text, so the periods can be compared exactly instead of
  // against a logarithmic formula repeated here. The row count is asserted first because the loop
  // indexes the rows by this grid.
  const std::vector<double> grid = torvek::parse_period_grid("log:0.05:8:20");
  for (std::size_t i = 0; i < grid.size(); ++i)
    EXPECT_EQ(doc["rows"][i]["period"].get<double>(), grid[i]);
  EXPECT_EQ(doc["rows"][0]["disp_unit"], "m");
  // Neither --periods nor -o this time: the program falls back on its own grid, which it must name
  // "routine", and the JSON goes to standard output.
  const Outcome routine = run({kPulse.string(), "--format", "json", "-q"});
  ASSERT_EQ(routine.status, 0) << routine.err;
  const nlohmann::json rdoc = nlohmann::json::parse(routine.out);
  EXPECT_EQ(rdoc["period_grid"], "routine");
  EXPECT_EQ(rdoc["rows"][0]["period"].get<double>(),
            0.01);  // printed as its decimal, not as the float
}

TEST_F(ElasticCommand, PeriodsFromAFile) {
  // The file is then named without a directory, which works only while the program runs in the
  // directory that write() fills. The "#" line must be skipped, leaving four periods and, with the
  // header, five rows.
  write("periods.txt", "# s\n0.2\n0.7\n3\n12\n");
  const Outcome r = run({kPulse.string(), "--periods", "@periods.txt", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv(r.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1][2] + " " + rows[2][2] + " " + rows[3][2] + " " + rows[4][2], "0.2 0.7 3 12");
}

TEST_F(ElasticCommand, PeaksBetweenSamplesAreNeverBelowThoseAtTheSamples) {
  const Outcome at = run({kElCentro.string(), "--periods", "0.02:0.2:0.02", "-q"});
  const Outcome inside =
      run({kElCentro.string(), "--periods", "0.02:0.2:0.02", "--points-per-interval", "8", "-q"});
  ASSERT_EQ(at.status, 0) << at.err;
  ASSERT_EQ(inside.status, 0) << inside.err;
  const auto a = csv(at.out), b = csv(inside.out);
  ASSERT_EQ(a.size(), b.size());
  // Counts the periods whose displacement peak grows by more than 0.1 percent. Without it the test
  // would also pass if --points-per-interval had no effect, because equal peaks satisfy the
  // comparison in the loop.
  int higher = 0;
  for (std::size_t i = 1; i < a.size(); ++i) {
    // The samples are among the instants looked at (their states differ from a direct step by
    // rounding).
    EXPECT_GE(std::stod(b[i][3]), std::stod(a[i][3]) * (1 - 1e-12)) << a[i][2];
    higher += std::stod(b[i][3]) > std::stod(a[i][3]) * 1.001;
  }
  EXPECT_GT(higher, 3);  // at 0.02 s a period is one sample interval: the peak lies between samples
}

TEST_F(ElasticCommand, PlotHasOneCurvePerRecordAndDamping) {
  const Outcome r = run({kElCentro.string(), kPulse.string(), "--damping", "0.02,0.05,0.1", "-o",
                         "t.csv", "--plot", "t.svg", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = slurp(path("t.svg"));
  EXPECT_NE(svg.find("Elastic response spectra"), std::string::npos);
  EXPECT_NE(svg.find("PSA (g)"), std::string::npos);
  std::size_t curves = 0;
  // Counts occurrences by searching again from one character past the last match. Two records with
  // three dampings each have to give six curves.
  for (std::size_t at = svg.find("class=\"curve\""); at != std::string::npos;
       at = svg.find("class=\"curve\"", at + 1)) {
    ++curves;
  }
  EXPECT_EQ(curves, 6u);
  const Outcome png = run({kPulse.string(), "--plot", "t.png", "-o", "t2.csv", "-q"});
  ASSERT_EQ(png.status, 0) << png.err;
  // The eight bytes that open every PNG file. The literal holds no zero byte, so comparing it as a
  // C string covers all of them.
  EXPECT_EQ(slurp(path("t.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Logarithmic axes: decades as ticks, where a linear axis would start at 0.
  const Outcome log = run({kPulse.string(), "--periods", "log:0.02:20:30", "--log-x", "--log-y",
                           "-o", "t3.csv", "--plot", "log.svg", "-q"});
  ASSERT_EQ(log.status, 0) << log.err;
  const std::string log_svg = slurp(path("log.svg"));
  // The angle brackets tie each label to a whole text element; a bare "0" would also be found
  // inside "0.02", and the check below that no axis shows 0 could not work. 0.02 and 20 are the
  // ends of the period grid asked for.
  for (const char* tick : {">0.02<", ">0.1<", ">1<", ">10<", ">20<"}) {
    EXPECT_NE(log_svg.find(tick), std::string::npos) << tick;
  }
  EXPECT_EQ(log_svg.find(">0<"), std::string::npos);
}

TEST_F(ElasticCommand, MistakesAreUsageErrorsThatWriteNothing) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--damping", "1"}, "--damping: 1 is not a damping ratio"},
      {{"--damping", "0.05,0.05"}, "--damping: 0.05 is given twice"},
      {{"--damping", "0.05,,0.1"}, "--damping: item 2 of '0.05,,0.1' is empty"},
      {{"--periods", "0.5,0.2"}, "--periods: period list: item 2, 0.2, does not follow 0.5"},
      {{"--periods", "@missing.txt"}, "missing.txt: cannot be read"},
      {{"--periods", "0:1:0.1"}, "the first period must be above 0"},
      {{"--points-per-interval", "0"}, "--points-per-interval"},
      {{"--plot", "out.eps"}, "must end in .svg, .png or .pdf"},
      {{"-o", kPulse.string()}, "would overwrite an input record"},
  };
  for (const auto& c : cases) {
    // Every case starts from a readable record, so the added option is the only cause of the
    // refusal.
    std::vector<std::string> args{kPulse.string(), "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.message;
  }
  // The last case names the input record as its own output; the record must still be there after
  // the refusal.
  EXPECT_TRUE(fs::exists(kPulse));
  // An option the parser refuses points to this command's help, not another's.
  const Outcome r = run({kPulse.string(), "--nsub", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Run 'torvek elastic --help'"), std::string::npos) << r.err;
}

TEST_F(ElasticCommand, UnreadableRecordsAreReportedAndTheRestWritten) {
  write("bad.txt", "0 0.1\n0.01 x\n");
  const Outcome partial = run({kPulse.string(), "bad.txt", "--periods", "1", "-o", "t.json", "-q"});
  EXPECT_EQ(partial.status, 2) << partial.err;
  EXPECT_NE(partial.err.find("bad.txt:2"), std::string::npos) << partial.err;
  const nlohmann::json doc = nlohmann::json::parse(slurp(path("t.json")));
  EXPECT_EQ(doc["rows"].size(), 1u);
  ASSERT_EQ(doc["unread"].size(), 1u);
  EXPECT_EQ(doc["unread"][0]["path"], "bad.txt");

  // The time falls from 0.02 to 0.01 on the third line, which is the line the message has to name.
  // As bad.txt fails too, nothing is left to compute and no output file may appear.
  write("backwards.txt", "0 0.1\n0.02 0.2\n0.01 0.3\n");
  const Outcome none = run({"bad.txt", "backwards.txt", "-o", "none.csv", "-q"});
  EXPECT_EQ(none.status, 3);
  EXPECT_NE(none.err.find("backwards.txt:3:"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(path("none.csv")));
}

}  // namespace
