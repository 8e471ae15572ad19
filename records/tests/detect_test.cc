// Format detection, line-end and end-of-file conventions, and the unit and format helpers.
#include <set>

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

// The header promises 7 samples and the two data lines hold five and two, so a reader has to carry
// on past a line end to reach the count. Detection and the line-end test both use this text; keep
// NPTS in step with the values when editing either.
const char* const kPeer =
    "PEER NGA STRONG MOTION DATABASE RECORD\n"
    "Test, 1/1/2020, Station, 90\n"
    "ACCELERATION TIME SERIES IN UNITS OF G\n"
    "NPTS=      7, DT=   .0100 SEC\n"
    "   .1000000E-02   .2000000E-02  -.3000000E-02   .4000000E-02   .5000000E-02\n"
    "   .6000000E-02  -.7000000E-02\n";

TEST(DetectFormat, SmallInputs) {
  struct Case {
    const char* label;
    std::string content;
    std::optional<std::string_view> expected;
  } cases[] = {
      {"peer", kPeer, "peer"},
      {"peer count-first", "title\n3 0.01 NPTS, DT\n0.1 0.2 0.3\n", "peer"},
      {"peer lower-case dt", "a\nb\nc\nNPTS=   3, dt=  .02000\n0.1 0.2 0.3\n", "peer"},
      {"columns with heading", "Time[s] Accel[g]\n0.0 0.1\n0.01 0.2\n", "columns"},
      {"one column", "0.1\n0.2\n", "columns"},
      {"comma separated", "0.0,0.1\n0.01,0.2\n", "columns"},
      {"esm", "EVENT_NAME: X\nNDATA: 1\nSAMPLING_INTERVAL_S: 0.01\nUNITS: g\n0.5\n", "esm"},
      {"knet",
       "Origin Time       2020/01/01 00:00:00\nSampling Freq(Hz) 100Hz\nScale Factor      "
       "1(gal)/1\nMemo.\n 1 2\n",
       "knet"},
      {"csmip",
       " 2 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM/SEC/SEC)\n  1.0  2.0\n",
       "csmip"},
      {"prose", "no numbers in here\nat all\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"blank", "\n \r\n\t\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_format(c.content), c.expected) << c.label;
}

TEST(DetectFormat, HandMadeFixtures) {
  const std::pair<const char*, std::string_view> cases[] = {
      {"cosmos_two_channels.V2c", "cosmos"},
      {"csmip_mixed_case_two_channels.V2", "csmip"},
      {"knet_small.EW", "knet"},
      {"esm_small.ASC", "esm"},
  };
  for (const auto& [file, format] : cases)
    EXPECT_EQ(detect_format(slurp(kFixtureDir / file)), format) << file;
}

// The same content with LF, CR LF, CR alone, without a final newline, and with a DOS end-of-file
// byte (one, or a padded block of them) must read to identical records.
TEST(LineEnds, VariantsReadAlike) {
  std::vector<std::pair<std::string, std::string>> bases = {
      {"peer", kPeer}, {"columns", "Time[s] Accel[g]\n0.0 0.1\n0.01 0.2\n0.02 -0.3\n"}};
  for (const char* file : {"cosmos_two_channels.V2c", "csmip_mixed_case_two_channels.V2",
                           "knet_small.EW", "esm_small.ASC"}) {
    bases.emplace_back(file, slurp(kFixtureDir / file));
  }
  bases.emplace_back("elCentro.AT2",
                     slurp(kDataDir / "original" / "elCentro.AT2"));  // has no final newline
  for (const auto& [label, lf] : bases) {
    ASSERT_EQ(lf.find('\r'), std::string::npos) << label;
    std::string crlf, cr;
    for (char c : lf) {
      if (c == '\n') {
        crlf += "\r\n";
        cr += '\r';
      } else {
        crlf += c;
        cr += c;
      }
    }
    std::string no_final = lf;
    while (!no_final.empty() && no_final.back() == '\n') no_final.pop_back();
    std::string crlf_no_final = crlf;
    while (!crlf_no_final.empty() && (crlf_no_final.back() == '\n' || crlf_no_final.back() == '\r'))
      crlf_no_final.pop_back();
    const std::pair<const char*, std::string> variants[] = {
        {"crlf", crlf},
        {"cr", cr},
        {"no final newline", no_final},
        {"eof byte", lf + "\x1a"},
        {"eof block after crlf", crlf + std::string(128, '\x1a')},
        {"eof byte without final newline", crlf_no_final + "\x1a"},
        {"byte-order mark", "\xEF\xBB\xBF" + lf},
    };
    const Record reference = parse_record(lf, label);
    ASSERT_FALSE(reference.accel.empty());
    for (const auto& [variant, content] : variants) {
      const Record r = parse_record(content, label);
      EXPECT_EQ(r.accel, reference.accel) << label << ", " << variant;
      EXPECT_EQ(r.time, reference.time) << label << ", " << variant;
      EXPECT_EQ(r.unit, reference.unit) << label << ", " << variant;
    }
  }
}

// The real files that carry these conventions: CR LF and a Ctrl-Z block (Coalinga V2), CR LF (SMC,
// Meloland), no final newline (Castaic, Meloland). Their values are checked against the twins
// elsewhere; here the byte conventions are confirmed to be present, so those checks exercise them.
TEST(LineEnds, BundledFilesCarryTheConventions) {
  const std::string v2 = slurp(kDataDir / "original" / "ce36456p_CE36456.V2");
  EXPECT_NE(v2.find("\r\n"), std::string::npos);
  EXPECT_EQ(v2.back(), '\x1a');
  const std::string oak = slurp(kDataDir / "original" / "Oak_2_50_5_FN.AT2");
  EXPECT_NE(oak.find("\r\n"), std::string::npos);
  // The file has CR LF between its lines but does not end in LF, so it covers both conventions at
  // once.
  EXPECT_NE(oak.back(), '\n');
  EXPECT_NE(slurp(kDataDir / "original" / "Northridge.dat").back(), '\n');
  EXPECT_NE(slurp(kDataDir / "original" / "0111a.smc").find("\r\n"), std::string::npos);
}

TEST(Units, StandardGravity) {
  EXPECT_EQ(standard_gravity(Unit::g), 1.0);
  EXPECT_EQ(standard_gravity(Unit::m_s2), 9.80665);
  EXPECT_EQ(standard_gravity(Unit::cm_s2), 980.665);
  // This is 9.80665 m/s2 divided by 0.0254 m per inch. The quotient is rounded, hence the
  // comparison with a small tolerance, while the other units are compared exactly.
  EXPECT_DOUBLE_EQ(standard_gravity(Unit::in_s2), 386.08858267716535);
  // An unknown unit has no factor, so it must throw; returning some number would let samples be
  // scaled wrongly without notice.
  EXPECT_THROW(standard_gravity(Unit::unknown), std::invalid_argument);
}

TEST(Units, NamesAndSpellings) {
  for (Unit u : {Unit::g, Unit::m_s2, Unit::cm_s2, Unit::in_s2})
    EXPECT_EQ(parse_unit(unit_name(u)), u);
  const std::pair<const char*, std::optional<Unit>> spellings[] = {
      {"G", Unit::g},           {"gal", Unit::cm_s2},      {"CM/SEC/SEC", Unit::cm_s2},
      {"cm/sec2", Unit::cm_s2}, {"cm/s^2", Unit::cm_s2},   {"cm/s\xC2\xB2", Unit::cm_s2},
      {"m/s**2", Unit::m_s2},   {"M/SEC/SEC", Unit::m_s2}, {"in/sec2", Unit::in_s2},
      {"IN/S/S", Unit::in_s2},  {"cm/s", std::nullopt},    {"kine", std::nullopt},
      {"", std::nullopt},       {"mg", std::nullopt},
  };
  for (const auto& [text, unit] : spellings) EXPECT_EQ(parse_unit(text), unit) << text;
}

TEST(Formats, NamesRoundTrip) {
  for (std::string_view f : {"auto", "peer", "cosmos", "csmip",
                   "smc", "knet", "esm", "columns"}) {
    EXPECT_EQ(parse_format(f), f) << f;
  }
  EXPECT_EQ(parse_format("AT2"), "peer");
  EXPECT_EQ(parse_format("K-NET"), "knet");
  EXPECT_EQ(parse_format("sac"), std::nullopt);
}

// The spellings parse_format takes besides the names, each for its format, in any case.
TEST(Formats, OtherSpellings) {
  const std::pair<const char*, std::string_view> spellings[] = {
      {"automatic", "auto"}, {"Detect", "auto"},
      {"peer_at2", "peer"},   {"NGA", "peer"},
      {"cosmos_v2", "cosmos"}, {"V2C", "cosmos"},
      {"csmip_v2", "csmip"},   {"CDMG", "csmip"},
      {"dmg", "csmip"},        {"usgs_smc", "smc"},
      {"USGS", "smc"},       {"KiK-net", "knet"},
      {"kiknet", "knet"},         {"esm_ascii", "esm"},
      {"Column", "columns"},      {"txt", "columns"},
      {"plain", "columns"},
  };
  for (const auto& [text, format] : spellings) EXPECT_EQ(parse_format(text), format) << text;
  for (const char* text : {"", "k", "peer-at2", "at", "smcx", "knet2"})
    EXPECT_EQ(parse_format(text), std::nullopt) << text;
}

// The public list is every format once, in the listing order (PEER first, plain columns last), each
// name its own canonical spelling; a file of no format is refused with a message that lists every
// one.
TEST(Formats, PublicListIsEveryFormatOnce) {
  const std::span<const FormatInfo> formats = record_formats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.front().name, "peer");
  EXPECT_EQ(formats.back().name, "columns");
  std::string message;
  try {
    parse_record("no numbers in here\nat all\n", "prose.txt", {});
  } catch (const ReadError& e) {
    message = e.what();
  }
  ASSERT_FALSE(message.empty()) << "prose must be refused";
  std::set<std::string_view> names;
  std::size_t last_place = 0;
  for (const FormatInfo& f : formats) {
    EXPECT_NE(f.name, "auto");
    EXPECT_TRUE(names.insert(f.name).second) << f.name << " is listed twice";
    EXPECT_EQ(parse_format(f.name), f.name) << f.name;
    const std::size_t place = message.find(std::string(f.description));
    EXPECT_NE(place, std::string::npos) << f.name << " missing from: " << message;
    if (place != std::string::npos) {
      EXPECT_GE(place, last_place) << f.name << ": the message lists in the listing order";
      last_place = place;
    }
  }
}

// A format name no entry has is refused by the reader, naming the names there are.
TEST(Formats, UnknownFormatNameIsRefused) {
  ReadOptions o;
  o.format = "sac";
  try {
    parse_record("0 1\n0.01 2\n", "r.txt", o);
    ADD_FAILURE() << "an unknown format name must be refused";
  } catch (const ReadError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("'sac'"), std::string::npos) << what;
    EXPECT_NE(what.find("peer"), std::string::npos) << what;
  }
  o.format = "AT2";  // another spelling of a format is its name
  EXPECT_THROW(parse_record("0 1\n0.01 2\n", "r.txt", o), ReadError) << "not a PEER file";
}

TEST(ReadError, WhatNamesFileAndLine) {
  EXPECT_STREQ(ReadError("a.at2", 12, "bad number 'x'").what(), "a.at2:12: bad number 'x'");
  EXPECT_STREQ(ReadError("a.at2", 0, "empty file").what(), "a.at2: empty file");
}

// The names a front end takes for a format: "auto" first, then the public list's names in its
// order, each one parse_format knows as that format, so that a name offered is a name read.
TEST(Formats, ChoicesAreAutoThenEveryFormat) {
  const std::span<const std::string_view> choices = format_choices();
  const std::span<const FormatInfo> formats = record_formats();
  ASSERT_EQ(choices.size(), formats.size() + 1);
  EXPECT_EQ(choices.front(), "auto");
  EXPECT_EQ(parse_format(choices.front()), "auto");
  for (std::size_t i = 0; i < formats.size(); ++i) {
    EXPECT_EQ(choices[i + 1], formats[i].name);
    EXPECT_EQ(parse_format(choices[i + 1]), formats[i].name) << choices[i + 1];
  }
}

}  // namespace
}  // namespace torvek::records::testing
