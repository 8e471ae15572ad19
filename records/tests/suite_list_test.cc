// Suite lists: the columns a row may state, relative files taken against the list's folder, and
// every problem a ReadError naming the list's line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvek/suite_list.hpp"

namespace torvek::records {
namespace {

// One list exercises the lenient side of the parser: headings match whatever their case or
// surrounding blanks ("File", " unit "), a quoted cell may hold a comma, and empty or absent cells
// leave defaults standing.
TEST(SuiteList, RowsStateTheirOwnReadOptions) {
  const std::vector<SuiteEntry> rows = parse_suite_list(
      "# a suite\n"
      "File, unit ,dt,column,channel,scale,component,station\n"
      "\n"
      "a.txt,gal,0.005,2,,9.80665,a_ns,\"ST, 1\"\n"
      "/abs/b.V2,,,,3\n"
      "c.txt\n",
      "lists/suite.csv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].file, "lists/a.txt");  // relative to the list's folder
  EXPECT_EQ(rows[0].line, 4u);
  EXPECT_EQ(rows[0].unit, Unit::cm_s2);
  EXPECT_EQ(rows[0].dt, 0.005);
  EXPECT_EQ(rows[0].column, 1u);  // 0-based
  EXPECT_FALSE(rows[0].channel);
  EXPECT_EQ(rows[0].scale, 9.80665);
  EXPECT_EQ(rows[0].component, "a_ns");
  EXPECT_EQ(rows[0].station, "ST, 1");
  EXPECT_EQ(rows[1].file, "/abs/b.V2");
  // The list counts channels and columns from 1, SuiteEntry from 0: the cell "3" becomes 2.
  EXPECT_EQ(rows[1].channel, 2u);
  EXPECT_EQ(rows[1].scale, 1.0);
  EXPECT_FALSE(rows[1].unit);
  // This row ends after its first cell; cells missing at the end are no error, whereas a cell
  // beyond the headings is one.
  EXPECT_EQ(rows[2].file, "lists/c.txt");

  // The row states a channel but no unit, so the result mixes both sources: channel 2 from the
  // row, g from the options passed in.
  const ReadOptions read = suite_read_options(rows[1], ReadOptions{.units = Unit::g});
  EXPECT_EQ(read.channel, 2u);
  EXPECT_EQ(read.units, Unit::g);  // what the row leaves empty keeps the command's own
  Record r{.name = "stem", .accel = {1.0, -2.0}};
  apply_suite_entry(rows[0], r);
  EXPECT_EQ(r.name, "a_ns");
  EXPECT_EQ(r.accel, (std::vector<double>{9.80665, -2.0 * 9.80665}));
}

TEST(SuiteList, ProblemsNameTheListsLine) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* says;
  };
  // Each text has one problem, and c.says is a fragment of the message, so the wording around it
  // may change without breaking the test.
  for (const Case& c : {
           Case{"file,chanel\na.txt,1\n", 1, "'chanel'"},
           Case{"unit\ng\n", 1, "no 'file' column"},
           Case{"file,file\na\n", 1, "twice"},
           Case{"file,unit\na.txt,g\nb.txt,furlong\n", 3, "furlong"},
           Case{"file,dt\na.txt,0\n", 2, "not above 0"},
           Case{"file,dt\na.txt,fast\n", 2, "not a number"},
           Case{"file,channel\na.txt,0\n", 2, "from 1 on"},
           Case{"file,column\na.txt,1.5\n", 2, "from 1 on"},
           Case{"file,scale\na.txt,0\n", 2, "no motion"},
           Case{"file\na.txt,extra\n", 2, "2 cells"},
           Case{"file,unit\n,g\n", 2, "no file"},
           Case{"file\n\"a.txt\n", 2, "not closed"},
           Case{"# only a comment\n", 0, "no heading"},
           Case{"file\n", 0, "names no record"},
       }) {
    SCOPED_TRACE(c.text);
    try {
      parse_suite_list(c.text, "s.csv");
      ADD_FAILURE() << "accepted";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.file(), "s.csv");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
    }
  }
}

// Pairs are the two rows of each station, in the order the stations first come, whatever rows lie
// between them; H1 is the row met first.
TEST(SuiteList, RowsSharingAStationFormItsPair) {
  const std::vector<SuiteEntry> rows = parse_suite_list(
      "file,station\n"
      "a_ns.txt,A\n"
      "b_ew.txt,B\n"
      "# a comment between the rows\n"
      "b_ns.txt,B\n"
      "a_ew.txt,A\n",
      "s.csv");
  // Pairs hold indices into rows, not copies: A is met at row 0 and completed at row 3, B at 1 and
  // 2, giving {0, 3} then {1, 2}.
  const std::vector<SuitePair> pairs = suite_pairs(rows, "s.csv");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(rows[pairs[0].h1].file, "a_ns.txt");
  EXPECT_EQ(rows[pairs[0].h2].file, "a_ew.txt");
  EXPECT_EQ(rows[pairs[1].h1].file, "b_ew.txt");
  EXPECT_EQ(rows[pairs[1].h2].file, "b_ns.txt");
}

TEST(SuiteList, AStationWithoutExactlyTwoRowsIsRefusedAtItsLine) {
  struct Case {
    const char* text;
    std::size_t line;
    const char* says;
  };
  for (const Case& c : {
           // The lonely row is named, even when it comes before complete pairs.
           Case{"file,station\na.txt,A\nb.txt,B\nc.txt,B\n", 2, "'A' has one record"},
           Case{"file,station\na.txt,A\nb.txt,A\nc.txt,A\n", 4, "lines 2 and 3"},
           Case{"file,station\na.txt,A\nb.txt\nc.txt,A\n", 3, "names no station"},
           Case{"file\na.txt\nb.txt\n", 2, "names no station"},
       }) {
    SCOPED_TRACE(c.text);
    // Parsing stays outside the try because these lists are valid as such; a ReadError from here
    // must fail the test, not pass for the refusal by suite_pairs.
    const std::vector<SuiteEntry> rows = parse_suite_list(c.text, "s.csv");
    try {
      suite_pairs(rows, "s.csv");
      ADD_FAILURE() << "accepted";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.file(), "s.csv");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
    }
  }
}

}  // namespace
}  // namespace torvek::records
