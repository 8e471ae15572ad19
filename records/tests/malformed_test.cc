// Damaged inputs: each must fail with a ReadError naming the file and the line of the fault.
#include <gtest/gtest.h>

#include <utility>

#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

// A valid PEER NGA file of 7 samples, the base of the PEER cases.
const char* const kPeer =
    "PEER NGA STRONG MOTION DATABASE RECORD\n"
    "Test, 1/1/2020, Station, 90\n"
    "ACCELERATION TIME SERIES IN UNITS OF G\n"
    "NPTS=      7, DT=   .0100 SEC\n"
    "   .1000000E-02   .2000000E-02  -.3000000E-02   .4000000E-02   .5000000E-02\n"
    "   .6000000E-02  -.7000000E-02\n";

const char* const kColumns =
    "Time[s] Accel[g]\n"
    "0.00 0.1\n"
    "0.01 0.2\n"
    "0.02 -0.3\n";

// One row of the table: a base, the edits that damage it and the error to expect. The base is
// `text` or, when that is null, the content of `file`, so one of the two must be set. A row
// without edits is either faulty as it stands or becomes so through its options, as with a channel
// that is not in the file.
struct Malformed {
  const char* label;
  const char* text;  // the base content, or nullptr to read `file`
  const char* file;  // relative to data/records/original or records/tests/data
  std::vector<std::pair<std::string, std::string>> edits;  // first occurrence of each is replaced
  // Passed to parse_record along with the damaged content. Most rows leave it at {}; those whose
  // fault lies in the request and not in the bytes set one member through the helpers below.
  ReadOptions options;
  // For too many values this is the line holding the first one left over. For too few it is the
  // last data line if the file ends there, as in the SMC and ESM cases, or the line after the data
  // if more text follows, as in the COSMOS and CSMIP ones.
  std::size_t line;  // expected 1-based line, 0 for the whole file
  // A substring of the message, so the wording around it may change without breaking the case.
  const char* message_part;
};

// Makes GoogleTest name a failing case by its label; otherwise it would print the raw bytes of the
// struct, pointers included.
std::ostream& operator<<(std::ostream& os, const Malformed& m) { return os << m.label; }

// This helper and the two after it build options with a single member set, so that a table row can
// give them in one expression. Acceleration columns count from 0 and leave out the time column:
// kColumns has just column 0, so column(1) is the smallest index that must be refused.
ReadOptions column(std::size_t c) {
  ReadOptions o;
  o.column = c;
  return o;
}
// Gives the sample step for text without a time column. With 1e308 and three samples the last time
// would be 2e308, above the largest double, about 1.797e308.
ReadOptions step(double dt) {
  ReadOptions o;
  o.dt = dt;
  return o;
}
// Channels count from 0 as well, so channel(2) is one past the end of the two-channel fixture.
ReadOptions channel(std::size_t c) {
  ReadOptions o;
  o.channel = c;
  return o;
}

// Returns a fresh copy of the base for each case, so the edits of one case cannot reach another.
// `file` is used when `text` is null and must then be set.
std::string base_of(const Malformed& m) {
  if (m.text) return m.text;
  const auto original = kDataDir / "original" / m.file;
  // The real files are looked up first, so a fixture with the same name as one of them would be
  // passed over.
  return slurp(std::filesystem::exists(original) ? original : kFixtureDir / m.file);
}

// A step of 3E307 with 7 samples puts the last time at 6 x 3e307 = 1.8e308, just beyond a double,
// while the one before it, 1.5e308, still fits; checking the step or the early times alone would
// miss it. The K-NET fixture has 16 counts at 8 Hz, which is 2 s: a duration of 9 s would mean 72
// samples, and 2e300 s would mean 1.6e301, which fits no integer type yet must give the ordinary
// message. In multi-channel files an edit changes the first match, so the first channel is the one
// damaged.
const Malformed kCases[] = {
    // PEER .AT2
    {"peer_bad_number", kPeer, nullptr, {{".2000000E-02", ".20000x0E-02"}}, {}, 5, "bad number"},
    {"peer_fewer_values_than_npts",
     kPeer,
     nullptr,
     {{"NPTS=      7", "NPTS=      9"}},
     {},
     6,
     "truncated"},
    {"peer_more_values_than_npts",
     kPeer,
     nullptr,
     {{"NPTS=      7", "NPTS=      6"}},
     {},
     6,
     "more"},
    {"peer_more_values_on_next_line",
     kPeer,
     nullptr,
     {{"-.7000000E-02\n", "-.7000000E-02\n .8E-02\n"}},
     {},
     7,
     "more"},
    {"peer_text_inside_data",
     kPeer,
     nullptr,
     {{"   .6000000E-02  -.7000000E-02", "*** End Data ***"}},
     {},
     6,
     "truncated"},
    {"peer_missing_dt", kPeer, nullptr, {{", DT=   .0100 SEC", ""}}, {}, 4, "missing"},
    {"peer_zero_dt", kPeer, nullptr, {{".0100 SEC", "0.0 SEC"}}, {}, 4, "positive"},
    {"peer_negative_npts", kPeer, nullptr, {{"NPTS=      7", "NPTS=     -7"}}, {}, 4, "NPTS"},
    {"peer_unknown_unit",
     kPeer,
     nullptr,
     {{"UNITS OF G", "UNITS OF FURLONGS/FORTNIGHT"}},
     {},
     3,
     "unknown unit"},
    {"peer_velocity_file",
     kPeer,
     nullptr,
     {{"ACCELERATION TIME", "VELOCITY TIME"}},
     {},
     3,
     "not an acceleration"},
    // A step so large that the clock of the last samples overflows to infinity.
    {"peer_time_overflows", "NPTS= 3, DT= 1e308\n1 2 3\n", nullptr, {}, {}, 1, "largest number"},
    {"peer_time_overflows_late",
     kPeer,
     nullptr,
     {{".0100 SEC", "3E307 SEC"}},
     {},
     4,
     "largest number"},
    {"columns_caller_step_overflows",
     "0.1\n0.2\n0.3\n",
     nullptr,
     {},
     step(1e308),
     1,
     "largest number"},
    {"esm_time_overflows",
     nullptr,
     "esm_small.ASC",
     {{"SAMPLING_INTERVAL_S: 0.010000", "SAMPLING_INTERVAL_S: 1e308"}},
     {},
     5,
     "largest number"},
    {"knet_scaled_counts_overflow",
     nullptr,
     "knet_small.EW",
     {{"2000(gal)/1000", "1e306(gal)/1"}},
     {},
     14,
     "largest number"},
    // Two signs: the second one used to be read alone ("+-0.5" as -0.5).
    {"peer_two_signs", kPeer, nullptr, {{" .2000000E-02", " +-.2000000E-02"}}, {}, 5, "bad number"},
    {"columns_two_signs", kColumns, nullptr, {{"0.2", "+-0.2"}}, {}, 3, "bad number '+-0.2'"},
    // Finite scaled counts and a finite sum, but -1.7e308 less the mean 5.7e307 overflows.
    {"knet_mean_removal_overflows",
     "Origin Time       2020/01/01 00:00:00\n"
     "Sampling Freq(Hz) 100Hz\n"
     "Scale Factor      1.7e308(gal)/1\n"
     "Memo.\n"
     "-1 1 1\n",
     nullptr,
     {},
     {},
     3,
     "largest number"},
    {"peer_nan_value", kPeer, nullptr, {{".2000000E-02", "NaN"}}, {}, 5, "bad number"},
    {"peer_overflowing_value", kPeer, nullptr, {{".2000000E-02", ".2E+999"}}, {}, 5, "bad number"},
    // Plain columns
    {"columns_bad_number", kColumns, nullptr, {{"0.2", "0.2q"}}, {}, 3, "bad number"},
    {"columns_ragged_row", kColumns, nullptr, {{"0.01 0.2", "0.01 0.2 0.5"}}, {}, 3, "columns"},
    {"columns_time_not_increasing",
     kColumns,
     nullptr,
     {{"0.02 -0.3", "0.01 -0.3"}},
     {},
     4,
     "does not increase"},
    {"columns_unknown_unit",
     kColumns,
     nullptr,
     {{"Accel[g]", "Accel[furlongs]"}},
     {},
     1,
     "unknown unit"},
    {"columns_no_such_column", kColumns, nullptr, {}, column(1), 2, "column 1"},
    {"columns_one_column_without_dt", "0.1\n0.2\n", nullptr, {}, {}, 1, "dt"},
    // Whole file
    {"empty_file", "", nullptr, {}, {}, 0, "empty file"},
    {"blank_file_with_eof_byte", "  \r\n\n\x1a", nullptr, {}, {}, 0, "empty file"},
    {"prose", "Hello\nworld\n", nullptr, {}, {}, 0, "cannot tell"},
    {"binary_junk", "\x01\x02\xff\xfe\x7f", nullptr, {}, {}, 0, "cannot tell"},
    // COSMOS V2 (hand-made two-channel fixture: block line 22, data on lines 23-25)
    {"cosmos_unknown_unit_code",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"units=cm/sec2(04)", "units=furlongs(77)"}},
     {},
     22,
     "unknown unit code 77"},
    // A unit name and code that disagree by a factor of 980: neither is taken on trust.
    {"cosmos_unit_name_and_code_disagree",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"units=cm/sec2(04)", "units=g(04)"}},
     {},
     22,
     "the unit name 'g' (g) and the unit code 04 (cm/s2) disagree in 'units=g(04)'"},
    {"cosmos_unit_code_g_named_gal",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"units=cm/sec2(04)", "units=gal(02)"}},
     {},
     22,
     "unit code 02 (g) disagree"},
    // The block line's duration against NPTS x DT (a DT taken from the wrong header value).
    {"cosmos_duration_disagrees",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"approx    0 secs", "approx   20 secs"}},
     {},
     22,
     "5 samples at DT 0.01 s last 0.05 s, but this line says approx 20 secs"},
    {"cosmos_real_record_half_duration",
     nullptr,
     "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c",
     {{"approx  210 secs", "approx  105 secs"}},
     {},
     53,
     "42000 samples at DT 0.005 s last 210 s"},
    {"cosmos_fewer_values",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"       5 acceleration", "       6 acceleration"}},
     {},
     26,
     "truncated"},
    {"cosmos_more_values",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"       5 acceleration", "       4 acceleration"}},
     {},
     25,
     "more"},
    {"cosmos_missing_dt",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"      10.000000", "    -999.000000"}},
     {},
     6,
     "missing DT"},
    {"cosmos_bad_number",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"   3.000000e+00", "   3.0000x0e+00"}},
     {},
     24,
     "bad number"},
    {"cosmos_first_block_not_accel",
     nullptr,
     "cosmos_two_channels.V2c",
     {{"acceleration pts", "displacement pts"}},
     {},
     22,
     "not acceleration"},
    {"cosmos_no_such_channel", nullptr, "cosmos_two_channels.V2c", {}, channel(2), 0, "channel 2"},
    // CSMIP V2 (the real Coalinga file: accel block line 46, data lines 47-453, veloc block line
    // 454)
    {"csmip_fewer_values",
     nullptr,
     "ce36456p_CE36456.V2",
     {{" 3251 POINTS OF ACCEL", " 3252 POINTS OF ACCEL"}},
     {},
     454,
     "truncated"},
    {"csmip_more_values",
     nullptr,
     "ce36456p_CE36456.V2",
     {{" 3251 POINTS OF ACCEL", " 3250 POINTS OF ACCEL"}},
     {},
     453,
     "more"},
    {"csmip_unknown_unit",
     nullptr,
     "ce36456p_CE36456.V2",
     {{"(UNITS: CM/SEC/SEC)", "(UNITS: FURLONGS)"}},
     {},
     46,
     "unknown unit"},
    {"csmip_missing_dt",
     nullptr,
     "ce36456p_CE36456.V2",
     {{"SPACED AT  .020 SEC.  (UNITS: CM/SEC/SEC)", "SPACED AT SEC. (UNITS: CM/SEC/SEC)"}},
     {},
     46,
     "missing DT"},
    {"csmip_bad_number",
     nullptr,
     "ce36456p_CE36456.V2",
     {{"    -3.038     -.787", "    -3.038     -.7x7"}},
     {},
     47,
     "bad number"},
    // USGS SMC (the real Shafter file: NPTS on line 14, rate on line 18, data lines 36-786)
    {"smc_fewer_values",
     nullptr,
     "0111a.smc",
     {{"      6001    -32768", "      6002    -32768"}},
     {},
     786,
     "truncated"},
    {"smc_more_values",
     nullptr,
     "0111a.smc",
     {{"      6001    -32768", "      6000    -32768"}},
     {},
     786,
     "more"},
    {"smc_missing_rate",
     nullptr,
     "0111a.smc",
     {{"0.2000000E+03", "0.1700000E+39"}},
     {},
     18,
     "missing DT"},
    {"smc_missing_npts",
     nullptr,
     "0111a.smc",
     {{"      6001    -32768", "    -32768    -32768"}},
     {},
     14,
     "NPTS"},
    {"smc_comment_count_too_high",
     nullptr,
     "0111a.smc",
     {{"       101         8", "       101         9"}},
     {},
     36,
     "comment"},
    {"smc_bad_number",
     nullptr,
     "0111a.smc",
     {{" 1.5057E+0-2.2223E+0", " 1.5057E+0-2.2x23E+0"}},
     {},
     36,
     "bad number"},
    {"smc_not_accelerogram",
     nullptr,
     "0111a.smc",
     {{"2 CORRECTED ACCELEROGRAM", "3 VELOCITY              "}},
     {},
     1,
     "not an accelerogram"},
    // K-NET (hand-made fixture: header lines 1-17, counts on lines 18-19)
    {"knet_bad_count", nullptr, "knet_small.EW", {{"1010", "10x0"}}, {}, 18, "bad number"},
    {"knet_short_line_before_end",
     nullptr,
     "knet_small.EW",
     {{"    1000     1010      990", "    1000      990"}},
     {},
     18,
     "truncated"},
    {"knet_duration_disagrees",
     nullptr,
     "knet_small.EW",
     {{"Duration Time(s)  2", "Duration Time(s)  9"}},
     {},
     12,
     "samples"},
    {"knet_absurd_duration",
     nullptr,
     "knet_small.EW",
     {{"Duration Time(s)  2", "Duration Time(s)  2e300"}},
     {},
     12,
     "samples"},
    {"knet_bad_frequency",
     nullptr,
     "knet_small.EW",
     {{"Sampling Freq(Hz) 8Hz", "Sampling Freq(Hz) fast"}},
     {},
     11,
     "sampling frequency"},
    {"knet_zero_scale_divisor",
     nullptr,
     "knet_small.EW",
     {{"2000(gal)/1000", "2000(gal)/0"}},
     {},
     14,
     "scale factor"},
    {"knet_unknown_unit", nullptr, "knet_small.EW", {{"(gal)", "(kine)"}}, {}, 14, "unknown unit"},
    // ESM (hand-made fixture: header lines 1-12, values on lines 13-17)
    {"esm_fewer_values", nullptr, "esm_small.ASC", {{"NDATA: 5", "NDATA: 6"}}, {}, 17, "truncated"},
    {"esm_more_values", nullptr, "esm_small.ASC", {{"NDATA: 5", "NDATA: 4"}}, {}, 17, "more"},
    {"esm_missing_interval",
     nullptr,
     "esm_small.ASC",
     {{"SAMPLING_INTERVAL_S: 0.010000\n", ""}},
     {},
     0,
     "missing DT"},
    {"esm_unknown_unit", nullptr, "esm_small.ASC", {{"cm/s^2", "furlongs"}}, {}, 9, "unknown unit"},
    {"esm_not_acceleration",
     nullptr,
     "esm_small.ASC",
     {{"DATA_TYPE: ACCELERATION", "DATA_TYPE: VELOCITY"}},
     {},
     11,
     "not ACCELERATION"},
    {"esm_bad_number", nullptr, "esm_small.ASC", {{"1.500000", "1.5x0000"}}, {}, 14, "bad number"},
};

class MalformedInput : public ::testing::TestWithParam<Malformed> {};

// Applies the edits to the base, parses the result in memory and checks the error's parts one by
// one, then the text of what() that a user would see. An exception of another type is not caught
// here, and GoogleTest reports it as a failure.
TEST_P(MalformedInput, FailsNamingFileAndLine) {
  const Malformed& m = GetParam();
  std::string content = base_of(m);
  // Edits run in order and each searches the text left by those before it. A replacement may
  // differ in length, and one that adds or removes a newline shifts the lines after it, which the
  // expected line has to allow for.
  for (const auto& [from, to] : m.edits) {
    const auto at = content.find(from);
    // Without this stop, a pattern that is not in the base would reach replace() with npos, which
    // throws std::out_of_range and hides the real cause: a table row that does not match its base.
    ASSERT_NE(at, std::string::npos) << "the edit '" << from << "' does not apply";
    content.replace(at, from.size(), to);
  }
  // No such file exists: the name just labels the errors. Its extension is the same for every
  // format, so it gives the reader no hint of which one to expect.
  const std::string name = std::string("damaged/") + m.label + ".rec";
  try {
    const Record r = parse_record(content, name, m.options);
    // Reached when the damage goes unnoticed. The sample count helps to tell whether data was
    // dropped or the edit was simply ignored.
    FAIL() << "read " << r.accel.size() << " samples without complaint";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.file(), name);
    EXPECT_EQ(e.line(), m.line) << e.what();
    EXPECT_NE(e.message().find(m.message_part), std::string::npos) << e.what();
    // The line number is left out when it is 0. Case peer_bad_number gives
    // "damaged/peer_bad_number.rec:5: ", while esm_missing_interval gives
    // "damaged/esm_missing_interval.rec: ".
    const std::string prefix =
        m.line == 0 ? name + ": " : name + ":" + std::to_string(m.line) + ": ";
    // rfind with position 0 can match at the very start and nowhere else, so this tests that
    // what() begins with the prefix.
    EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
  }
}

// Each base is itself valid, so every case above fails because of its edit alone.
TEST(MalformedInput, BasesAreValid) {
  // Default options are used, so these bases must be readable without a caller's step, column or
  // channel. For the COSMOS fixture that means its first channel.
  for (const auto* text : {kPeer, kColumns}) EXPECT_NO_THROW(parse_record(text, "base"));
  for (const auto* file : {"cosmos_two_channels.V2c", "knet_small.EW", "esm_small.ASC"}) {
    EXPECT_NO_THROW(read_record(kFixtureDir / file)) << file;
  }
}

// The duration is written in whole seconds and rounded either way, so a second off is no fault;
// half or twice the span is.
TEST(CosmosDuration, ASecondOffReadsAFactorOfTwoDoesNot) {
  // This record has 42000 samples at 0.005 s, which is 210 s, the figure its block line states. It
  // is loaded once, and each variant below is an edited copy.
  const std::string base =
      slurp(kDataDir / "original" / "us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c");
  // Returns the record with its stated duration replaced. EXPECT is used because ASSERT cannot
  // return from a lambda that yields a string; the test for npos then keeps replace() from
  // throwing, and the unedited text is returned with the failure already recorded.
  auto with = [&](const char* approx) {
    std::string content = base;
    const auto at = content.find("approx  210 secs");
    EXPECT_NE(at, std::string::npos);
    // 16 is the length of "approx  210 secs". The replacements used below are also 16 characters
    // long, so the rest of the line keeps its columns.
    if (at != std::string::npos) content.replace(at, 16, approx);
    return content;
  };
  for (const char* approx : {"approx  209 secs", "approx  211 secs"})
    EXPECT_EQ(parse_record(with(approx), "akbmr.V2c").time.size(), 42000u) << approx;
  // Twice the true span. The half, 105 secs, is the table's cosmos_real_record_half_duration case.
  EXPECT_THROW(parse_record(with("approx  420 secs"), "akbmr.V2c"), ReadError);
}

// Each table row becomes a test of its own, named by its label, so labels must be unique and made
// of letters, digits and underscores. Adding a row to the table is enough to add a test.
INSTANTIATE_TEST_SUITE_P(Table, MalformedInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ReadRecord, MissingFileAndDirectoryAreReadErrors) {
  const auto missing = kFixtureDir / "no_such_record.AT2";
  try {
    read_record(missing);
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_EQ(e.file(), missing.string());
    EXPECT_EQ(e.line(), 0u);
  }
  // The path exists but is a directory, so a check for existence alone would not be enough to
  // raise the error.
  EXPECT_THROW(read_record(kFixtureDir), ReadError);
}

// Forcing a format the content is not in fails cleanly instead of reading something.
TEST(ForcedFormat, WrongFormatIsAReadError) {
  const std::string peer = kPeer;
  // These are the formats other than the content's own. The same text reads without error when no
  // format is forced, so what fails here is the forced choice.
  for (const char* f :
       {"cosmos", "csmip", "smc", "knet", "esm"}) {
    ReadOptions o;
    o.format = f;
    EXPECT_THROW(parse_record(peer, "peer-as-other", o), ReadError) << f;
  }
  ReadOptions o;
  // The reverse case: plain columns are valid by themselves but have no NPTS and DT line, which
  // the PEER cases above show to be required.
  o.format = "peer";
  EXPECT_THROW(parse_record(kColumns, "columns-as-peer", o), ReadError);
}

}  // namespace
}  // namespace torvek::records::testing
