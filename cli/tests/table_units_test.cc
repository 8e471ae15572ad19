// The one units policy in every table of the command line: the same motion written in g, m/s2 and
// cm/s2 gives the same rows (only the input_unit column says which file it was), and a suite of
// files in several units gives tables in one set of units, whose statistics are those of the same
// motion in one unit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = TORVEK_CLI;
const fs::path kPulse = fs::path(TORVEK_CLI_TEST_DATA) / "pulse_g.txt";

using Outcome = torvek::testing::ProgramOutcome;

// A number in the unit of `gravity` that the program's division by the standard gravity takes back
// to exactly `in_g`, or NaN when the doubles around in_g * gravity all miss it.
double exact_in(double in_g, double gravity) {
  double c = in_g * gravity;
  for (int step = 0; step < 8; ++step) {
    for (const double candidate : {c, std::nextafter(c, HUGE_VAL), std::nextafter(c, -HUGE_VAL)})
      if (candidate / gravity == in_g) return candidate;
    c = std::nextafter(c, in_g < 0 ? -HUGE_VAL : HUGE_VAL);
  }
  return NAN;
}

struct Motion {
  fs::path g, m_s2, cm_s2;
};

// The pulse in g, and the same samples in m/s2 and cm/s2 chosen so that each file converts to the
// g file's numbers exactly: a sample whose neighbourhood has no such pair moves to the nearest
// double that has one.
Motion same_motion_in_three_units(const fs::path& dir) {
  std::ifstream in(kPulse);
  std::ofstream g(dir / "in_g.txt"), m(dir / "in_m_s2.txt"), cm(dir / "in_cm_s2.txt");
  char line[96];
  for (double t, a; in >> t >> a;) {
    double y = a, ym = NAN, ycm = NAN;
    for (int tries = 0; tries < 64; ++tries, y = std::nextafter(y, HUGE_VAL)) {
      ym = exact_in(y, 9.80665);
      ycm = exact_in(y, 980.665);
      if (!std::isnan(ym) && !std::isnan(ycm)) break;
    }
    EXPECT_FALSE(std::isnan(ym) || std::isnan(ycm)) << "no exact sample near " << a;
    std::snprintf(line, sizeof line, "%.17g %.17g\n", t, y);
    g << line;
    std::snprintf(line, sizeof line, "%.17g %.17g\n", t, ym);
    m << line;
    std::snprintf(line, sizeof line, "%.17g %.17g\n", t, ycm);
    cm << line;
  }
  return {dir / "in_g.txt", dir / "in_m_s2.txt", dir / "in_cm_s2.txt"};
}

struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::size_t column(const std::string& name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    return header.size();
  }
};

Csv parse(const std::string& text) {
  Csv out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    if (out.header.empty()) {
      out.header = fields;
    } else {
      out.rows.push_back(fields);
    }
  }
  return out;
}

// The rows without the columns that name the file: record and input_unit.
std::vector<std::vector<std::string>> motion_rows(const Csv& t) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : t.rows) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < row.size(); ++i)
      if (t.header[i] != "record" && t.header[i] != "input_unit") kept.push_back(row[i]);
    out.push_back(kept);
  }
  return out;
}

class TableUnits : public torvek::testing::ProgramTest {
 protected:
  Outcome run(std::vector<std::string> args) { return run_program(kProgram, args); }
};

TEST_F(TableUnits, SameMotionInThreeUnitsGivesTheSameRowsInEveryTable) {
  const Motion motion = same_motion_in_three_units(dir_);
  struct Case {
    std::vector<std::string> args;  // the command and its options, before the file
    std::string unit_column;        // the column that names the table's strength or acceleration unit
    std::string unit;               // what it holds in every row
  };
  const std::vector<Case> cases = {
      {{"elastic", "--periods", "0.1,0.5,1,2"}, "unit", "g"},
      {{"ductility", "--cy", "0.1,0.3", "--periods", "0.2,0.5,1", "--extras"}, "unit", "m/s2"},
      {{"ductility", "--strength", "1,3", "--periods", "0.2,0.5,1"}, "unit", "m/s2"},
      {{"ductility", "--R", "2,4", "--periods", "0.2,0.5,1", "--model", "bilinear", "--alpha",
        "0.05"},
       "unit",
       "m/s2"},
      {{"response", "-T", "0.5", "--strength", "2"}, "unit", "m/s2"},
      {{"response", "-T", "0.3", "--cy", "0.2", "--model", "clough", "--alpha", "0.05"},
       "unit",
       "m/s2"},
      {{"spectrum", "-m", "2,4", "--nsub", "2", "--periods", "0.2,0.5,1"}, "unit", "m/s2"},
      {{"spectrum", "-m", "2,4", "--nsub", "2", "--search", "routine"}, "unit", "m/s2"},
      {{"collapse", "--periods", "0.2,0.5,1", "--model", "imk", "--alpha", "0.05", "--law-param",
        "cap_ductility=3", "--pdelta", "0.05", "--nsub", "2"},
       "unit",
       "m/s2"},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    std::vector<std::vector<std::string>> first;
    for (const auto& [file, unit] : {std::pair{motion.g, "g"}, std::pair{motion.m_s2, "m/s2"},
                                     std::pair{motion.cm_s2, "cm/s2"}}) {
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {file.string(), "--units", unit, "-q"});
      const Outcome r = run(args);
      ASSERT_EQ(r.status, 0) << unit << ": " << r.err;
      const Csv table = parse(r.out);
      ASSERT_GT(table.rows.size(), 2u) << r.out;
      const std::size_t given = table.column("input_unit"), named = table.column(c.unit_column);
      ASSERT_LT(given, table.header.size());
      ASSERT_LT(named, table.header.size());
      for (const auto& row : table.rows) {
        ASSERT_EQ(row.size(), table.header.size());
        EXPECT_EQ(row[given], unit);
        EXPECT_EQ(row[named], c.unit);
      }
      if (first.empty()) {
        first = motion_rows(table);
      } else {
        EXPECT_EQ(motion_rows(table), first) << "read in " << unit;
      }
    }
  }
}

// Three files of one motion in three units, each stating its unit, make a suite whose tables hold
// one unit per column and whose statistics are those of the motion in g three times over.
TEST_F(TableUnits, MixedUnitSuiteGivesOneUnitTablesAndMeaningfulStatistics) {
  const Motion motion = same_motion_in_three_units(dir_);
  const auto stating = [&](const fs::path& from, const std::string& name, const std::string& unit) {
    return write(name, "# units: " + unit + "\n" + torvek::testing::slurp(from)).string();
  };
  const std::vector<std::string> mixed_files = {stating(motion.g, "mixed/a.txt", "g"),
                                                stating(motion.m_s2, "mixed/b.txt", "m/s2"),
                                                stating(motion.cm_s2, "mixed/c.txt", "cm/s2")};
  const std::vector<std::string> same_files = {stating(motion.g, "same/a.txt", "g"),
                                               stating(motion.g, "same/b.txt", "g"),
                                               stating(motion.g, "same/c.txt", "g")};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> unit_columns;  // each holds one value over the whole table
  };
  const std::vector<Case> cases = {
      {{"elastic", "--periods", "0.1,0.5,1,2"}, {"unit", "disp_unit", "vel_unit"}},
      {{"ductility", "--cy", "0.1,0.3", "--periods", "0.2,0.5,1"}, {"unit", "disp_unit"}},
      {{"spectrum", "-m", "2", "--nsub", "2", "--periods", "0.2,0.5,1"}, {"unit", "disp_unit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> mixed = c.args, same = c.args;
    mixed.insert(mixed.end(), {"--summary", "mixed.csv", "-q", "-o", "mixed_table.csv"});
    mixed.insert(mixed.end(), mixed_files.begin(), mixed_files.end());
    same.insert(same.end(), {"--summary", "same.csv", "-q", "-o", "same_table.csv"});
    same.insert(same.end(), same_files.begin(), same_files.end());
    const Outcome m = run(mixed), s = run(same);
    ASSERT_EQ(m.status, 0) << m.err;
    ASSERT_EQ(s.status, 0) << s.err;
    const Csv table = parse(torvek::testing::slurp(path("mixed_table.csv")));
    ASSERT_GT(table.rows.size(), 2u);
    std::set<std::string> inputs;
    for (const auto& row : table.rows) inputs.insert(row[table.column("input_unit")]);
    EXPECT_EQ(inputs, (std::set<std::string>{"g", "m/s2", "cm/s2"}));
    for (const std::string& name : c.unit_columns) {
      std::set<std::string> seen;
      for (const auto& row : table.rows) seen.insert(row[table.column(name)]);
      EXPECT_EQ(seen.size(), 1u) << name;
    }
    const std::string summary = torvek::testing::slurp(path("mixed.csv"));
    EXPECT_GT(std::count(summary.begin(), summary.end(), '\n'), 2);
    EXPECT_EQ(summary, torvek::testing::slurp(path("same.csv")));
  }
}

}  // namespace
