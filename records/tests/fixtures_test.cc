// The hand-made fixtures in formats whose real files cannot be committed (K-NET, ESM) or that show
// what the bundled real files do not (a second COSMOS channel in g, the newer mixed-case CSMIP
// layout with touching 8f10.6 fields). Expected values are worked out by hand from the fixture
// text.
#include <gtest/gtest.h>

#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

void expect_uniform(const Record& r, double dt) {
  for (std::size_t i = 0; i < r.time.size(); ++i)
    EXPECT_DOUBLE_EQ(r.time[i], static_cast<double>(i) * dt) << i;
}

// Counts x 2000/1000 gal, less the mean count (1000 x 2 gal).
TEST(KnetFixture, CountsTimesScaleLessMean) {
  const Record r = read_record(kFixtureDir / "knet_small.EW");
  EXPECT_EQ(r.format, "knet");
  EXPECT_EQ(r.unit, Unit::cm_s2);
  EXPECT_TRUE(r.unit_from_file);
  const std::vector<double> expected = {0, 20, -20, 0, 40, -40, 0, 0, 10, -10, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(r.accel.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(r.accel[i], expected[i], 1e-12) << i;
  ASSERT_EQ(r.time.size(), expected.size());
  expect_uniform(r, 0.125);  // 8 Hz
  EXPECT_NE(r.description.find("TST001"), std::string::npos);
  EXPECT_NE(r.description.find("E-W"), std::string::npos);
}

TEST(EsmFixture, ValuesUnitsAndStep) {
  const Record r = read_record(kFixtureDir / "esm_small.ASC");
  EXPECT_EQ(r.format, "esm");
  EXPECT_EQ(r.unit, Unit::cm_s2);
  EXPECT_TRUE(r.unit_from_file);
  EXPECT_EQ(r.accel, (std::vector<double>{0.0, 1.5, -2.25, 0.125, -0.000001}));
  expect_uniform(r, 0.01);
  EXPECT_NE(r.description.find("TST"), std::string::npos);
}

TEST(CosmosFixture, ChannelsAndUnitCodes) {
  const auto path = kFixtureDir / "cosmos_two_channels.V2c";
  const Record first = read_record(path);
  EXPECT_EQ(first.unit, Unit::cm_s2);  // code 04
  EXPECT_EQ(first.accel, (std::vector<double>{1.0, -2.0, 3.0, 4.5, -0.25}));
  expect_uniform(first, 0.010);  // real value 62 = 10 ms, not value 34 (0.02)
  ReadOptions o;
  o.channel = 1;
  const Record second = read_record(path, o);
  EXPECT_EQ(second.unit, Unit::g);  // code 02
  EXPECT_EQ(second.accel, (std::vector<double>{0.001, -0.002, 0.003}));
  expect_uniform(second, 0.005);
  EXPECT_NE(second.description.find("HNZ"), std::string::npos) << second.description;
}

TEST(CsmipFixture, MixedCaseLayoutWithTouchingFields) {
  const auto path = kFixtureDir / "csmip_mixed_case_two_channels.V2";
  const Record first = read_record(path);
  EXPECT_EQ(first.format, "csmip");
  EXPECT_EQ(first.unit, Unit::cm_s2);
  EXPECT_TRUE(first.unit_from_file);
  EXPECT_EQ(first.accel, (std::vector<double>{1.0, -12.345678, 0.5, 2.0, -99.999999, 3.0, -1.0,
                                              0.25, -0.125, 7.0}));
  expect_uniform(first, 0.010);
  ReadOptions o;
  o.channel = 1;
  const Record second = read_record(path, o);
  EXPECT_EQ(second.unit, Unit::g);
  EXPECT_EQ(second.accel, (std::vector<double>{0.001, -0.002, 0.003}));
  expect_uniform(second, 0.020);
  EXPECT_NE(second.description.find("Up"), std::string::npos) << second.description;
}

// A block line without a unit is still cm/s/s, whatever unit the caller offers for unstated ones.
TEST(CsmipFixture, UnstatedUnitIsTheFormats) {
  std::string content = slurp(kFixtureDir / "csmip_mixed_case_two_channels.V2");
  const std::string stated = " sec, in cm/sec2. (8f10.6)";
  content.replace(content.find(stated), stated.size(), " sec. (8f10.6)");
  ReadOptions o;
  o.units = Unit::g;
  const Record r = parse_record(content, "no-unit.V2", o);
  EXPECT_EQ(r.unit, Unit::cm_s2);
  EXPECT_TRUE(r.unit_from_file);
  EXPECT_EQ(r.accel.size(), 10u);
}

// Plain columns: the unit comes from the heading, else the caller, else g; one column takes dt.
TEST(ColumnsUnits, HeadingThenCallerThenG) {
  ReadOptions cm;
  cm.units = Unit::cm_s2;
  {
    const Record r = parse_record("Time (s)  Acc (m/s2)\n0 1\n0.5 2\n", "heading.txt", cm);
    EXPECT_EQ(r.unit, Unit::m_s2);  // the heading wins over the caller
    EXPECT_TRUE(r.unit_from_file);
  }
  {
    const Record r = parse_record("0 1\n0.5 2\n", "bare.txt", cm);
    EXPECT_EQ(r.unit, Unit::cm_s2);
    EXPECT_FALSE(r.unit_from_file);
  }
  {
    const Record r = parse_record("0 1\n0.5 2\n", "bare.txt");
    EXPECT_EQ(r.unit, Unit::g);
    EXPECT_FALSE(r.unit_from_file);
    EXPECT_EQ(r.time, (std::vector<double>{0.0, 0.5}));
  }
  {
    const Record r = parse_record("# t a\n0 1\n# gap in the log\n0.5 2\n", "commented.txt");
    EXPECT_EQ(r.accel, (std::vector<double>{1, 2}));
  }
  {
    ReadOptions o;
    o.dt = 0.25;
    const Record r = parse_record("1\n-2\n3\n", "one.txt", o);
    EXPECT_EQ(r.accel, (std::vector<double>{1, -2, 3}));
    EXPECT_EQ(r.time, (std::vector<double>{0, 0.25, 0.5}));
  }
}

}  // namespace
}  // namespace torvek::records::testing
