// What a plain column file's header says about its samples: the time step of a one-column file
// ("Time Step: 0.005"), and files that are no format the readers know.
#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

struct TimeStepCase {
  const char* name;
  const char* header;
  double dt;  // expected interval, seconds
};

class OneColumnTimeStep : public ::testing::TestWithParam<TimeStepCase> {};

TEST_P(OneColumnTimeStep, IsReadFromTheHeader) {
  const std::string content = std::string(GetParam().header) + "\n0.1\n-0.2\n0.3\n";
  const Record r = parse_record(content, "one.txt");
  EXPECT_EQ(r.format, "columns");
  ASSERT_EQ(r.time.size(), 3u);
  EXPECT_EQ(r.time[0], 0.0);
  EXPECT_DOUBLE_EQ(r.time[1], GetParam().dt);
  EXPECT_DOUBLE_EQ(r.time[2], 2 * GetParam().dt);
  EXPECT_EQ(r.accel, (std::vector<double>{0.1, -0.2, 0.3}));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OneColumnTimeStep,
    ::testing::Values(TimeStepCase{"colon", "Time Step: 0.005", 0.005},
                      TimeStepCase{"equals_with_unit", "dt = 0.01 s", 0.01},
                      TimeStepCase{"comment_upper", "# DT= 0.02 SEC", 0.02},
                      TimeStepCase{"bracketed_unit", "Sampling interval [s]: 0.004", 0.004},
                      TimeStepCase{"milliseconds", "time step: 5 ms", 0.005},
                      TimeStepCase{"bracketed_milliseconds", "Sample interval (ms) = 10", 0.01},
                      TimeStepCase{"among_other_lines", "Station ABC\nUnits: g\nTimestep: 0.0125",
                                   0.0125},
                      TimeStepCase{"hyphenated", "TIME-STEP = .02", 0.02}),
    [](const ::testing::TestParamInfo<TimeStepCase>& info) {
      return std::string(info.param.name);
    });

TEST(OneColumnTimeStep, TheCallersStepWinsAndWordsAroundDtDoNotCount) {
  ReadOptions options;
  options.dt = 0.01;
  const Record given = parse_record("Time Step: 0.005\n0.1\n0.2\n", "one.txt", options);
  EXPECT_DOUBLE_EQ(given.time[1], 0.01);
  // "width", "Dtype" are not "dt"; a phrase without a separator states nothing.
  for (const char* header : {"width: 0.5", "Dtype: 0.5", "dt 0.5"}) {
    try {
      parse_record(std::string(header) + "\n0.1\n0.2\n", "one.txt");
      ADD_FAILURE() << header << ": read without a time step";
    } catch (const ReadError& e) {
      EXPECT_NE(e.message().find("give dt"), std::string::npos) << header << ": " << e.what();
    }
  }
  // A stated step that is no positive number is an error on its own line.
  try {
    parse_record("title\nTime Step: -0.01\n0.1\n0.2\n", "one.txt");
    ADD_FAILURE() << "a negative time step was accepted";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.line(), 2u);
    EXPECT_NE(e.message().find("not a positive"), std::string::npos) << e.what();
  }
  // A two-column file has its own time base; a stated step does not replace it.
  const Record two = parse_record("dt = 0.5\n0 0.1\n0.02 0.2\n", "two.txt");
  EXPECT_EQ(two.time, (std::vector<double>{0, 0.02}));
}

// A hand-written column file's comment lines ('#', '%', '!') are comments whatever they say: one
// that quotes another format's header line, or uses its words, neither makes the file that format
// nor is refused as a damaged header.
struct CommentCase {
  const char* name;
  const char* comment;
};

class ColumnComments : public ::testing::TestWithParam<CommentCase> {};

TEST_P(ColumnComments, AreCommentsWhateverTheySay) {
  const std::string rows = "0 0.1\n0.01 -0.2\n0.02 0.3\n";
  for (const std::string& content :
       {std::string(GetParam().comment) + "\n" + rows,
        "Time Accel\n" + std::string(GetParam().comment) + "\n" + rows,
        "0 0.1\n" + std::string(GetParam().comment) + "\n0.01 -0.2\n0.02 0.3\n"}) {
    EXPECT_EQ(detect_format(content), "columns") << content;
    try {
      const Record r = parse_record(content, "hand.txt");
      EXPECT_EQ(r.format, "columns");
      EXPECT_EQ(r.time, (std::vector<double>{0, 0.01, 0.02})) << content;
      EXPECT_EQ(r.accel, (std::vector<double>{0.1, -0.2, 0.3})) << content;
      EXPECT_EQ(r.unit, Unit::g);
      EXPECT_FALSE(r.unit_from_file);
    } catch (const ReadError& e) {
      ADD_FAILURE() << content << "refused: " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ColumnComments,
    ::testing::Values(CommentCase{"peer_count_line",
                                  "# NPTS= 3, DT= .0100 SEC (as in the AT2 it came from)"},
                      CommentCase{"npts_word", "! NPTS and DT as in the source file"},
                      CommentCase{"csmip_block_line",
                                  "% from 3251 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC."},
                      CommentCase{"cosmos_text_line_count",
                                  "# Corrected acceleration (Format v01.20 with 1 text lines)"},
                      CommentCase{"unit_like_prose", "# acceleration (see the notes below)"},
                      CommentCase{"step_like_prose", "# dt = as logged by the recorder"}),
    [](const ::testing::TestParamInfo<CommentCase>& info) { return std::string(info.param.name); });

// A COSMOS look-alike made of comments: line 1 quotes the text-line count, line 2 the integer
// header where COSMOS puts it. Neither counts, so the file is the columns below them.
TEST(ColumnComments, QuotedCosmosHeaderLinesDoNotMakeACosmosFile) {
  const std::string content =
      "# Corrected acceleration (Format v01.20 with 1 text lines)\n"
      "# 10 Integer-header values follow on  1 lines, Format= (10I8)\n"
      "0 0.5\n0.02 0.25\n";
  EXPECT_EQ(detect_format(content), "columns");
  EXPECT_EQ(parse_record(content, "hand.txt").accel, (std::vector<double>{0.5, 0.25}));
}

// A comment states the step or unit when it does so readably, as a heading line would; prose that
// only looks like such a phrase is passed over, so a one-column file without a readable step asks
// for one.
TEST(ColumnComments, StateStepAndUnitOnlyWhenReadable) {
  const Record r = parse_record("# units: cm/s2\n! DT= 0.02 SEC\n0.1\n0.2\n", "one.txt");
  EXPECT_EQ(r.unit, Unit::cm_s2);
  EXPECT_TRUE(r.unit_from_file);
  EXPECT_EQ(r.time, (std::vector<double>{0, 0.02}));
  try {
    parse_record("# dt = as logged\n0.1\n0.2\n", "one.txt");
    ADD_FAILURE() << "read without a time step";
  } catch (const ReadError& e) {
    EXPECT_NE(e.message().find("give dt"), std::string::npos) << e.what();
  }
}

TEST(UnknownFormat, SaysSoAndListsTheSupportedFormats) {
  for (const char* content :
       {"Hello\nworld\n", "CORRECTED ACCELEROGRAM  V3 RESPONSE SPECTRA\nPERIOD  SA\n"}) {
    try {
      parse_record(content, "x.V3");
      ADD_FAILURE() << content << ": read";
    } catch (const ReadError& e) {
      EXPECT_NE(e.message().find("format not recognised"), std::string::npos) << e.what();
      for (const char* format :
           {"PEER", "COSMOS", "CSMIP V2", "SMC", "K-NET", "ESM", "plain columns"}) {
        EXPECT_NE(e.message().find(format), std::string::npos)
            << format << " not listed: " << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace torvek::records::testing
