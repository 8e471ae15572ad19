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
