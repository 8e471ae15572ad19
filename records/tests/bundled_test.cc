// Every bundled original file must read to the same samples as its canonical twin (time, accel in
// g).
#include <gtest/gtest.h>

#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

struct Bundled {
  const char* original;  // under data/records/original
  const char* twin;      // under data/records
  const char* format;    // what detection must find
  Unit unit;             // the unit the values are in, as read
  bool unit_from_file;
  ReadOptions options;
};

std::ostream& operator<<(std::ostream& os, const Bundled& b) { return os << b.original; }

ReadOptions with_units(Unit u) {
  ReadOptions o;
  o.units = u;
  return o;
}
ReadOptions with_column(std::size_t c) {
  ReadOptions o;
  o.column = c;
  return o;
}

const Bundled kBundled[] = {
    {"elCentro.AT2", "elcentro1940_ns_dt002.txt", "peer", Unit::g, true, {}},
    {"elCentro_verification.at2", "elcentro1940_ns_dt002.txt", "peer", Unit::g, true, {}},
    {"RSN6_IMPVALL.I_I-ELC180.AT2",
     "elcentro1940_ns_rsn6_peer.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"RSN753_LOMAP_CLS000.AT2",
     "lomaprieta1989_corralitos_000.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"RSN808_LOMAP_TRI000.AT2",
     "lomaprieta1989_treasureisland_000.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"RSN8883_14383980_13849360.AT2",
     "chinohills2008_rsn8883_360.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"RSN8883_14383980_13849090.AT2",
     "chinohills2008_rsn8883_090.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"TCU052-N.AT2", "chichi1999_tcu052_n.txt", "peer", Unit::g, true, {}},
    {"AZF225.AT2", "anza1980_anzafirestation_225.txt", "peer", Unit::g, true, {}},
    {"ANLA196.AT2",
     "format_peer_lowercasedt_borahpeak1983_anl767_196.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"Oak_2_50_5_FN.AT2",
     "format_peer_nptsdt_meloland1979_fn_scaled2p4072.txt",
     "peer",
     Unit::g,
     true,
     {}},
    {"0111a.smc", "lomaprieta1989_sf1295shafter_360.txt", "smc", Unit::cm_s2, true, {}},
    {"ce36456p_CE36456.V2",
     "coalinga1983_parkfieldfz14_090.txt",
     "csmip",
     Unit::cm_s2,
     true,
     {}},
    {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c",
     "format_cosmos_v2c_alaska2018_akbmr_bnz.txt",
     "cosmos",
     Unit::cm_s2,
     true,
     {}},
    {"Northridge.dat", "northridge1994_castaic_090.txt", "columns", Unit::g, true, {}},
    // No header: the unit comes from the caller, and the header is not claimed as its source.
    {"Northridge_Sylmar_County.dat", "northridge1994_sylmar_360.txt", "columns", Unit::m_s2,
     false, with_units(Unit::m_s2)},
    // Columns t, N-S, E-W, V: the twin is the E-W component, the second acceleration column.
    {"sct190985.txt", "michoacan1985_sct_ew.txt", "columns", Unit::g, false, with_column(1)},
};

class BundledRecord : public ::testing::TestWithParam<Bundled> {};

TEST_P(BundledRecord, ReadsLikeItsCanonicalTwin) {
  const Bundled& b = GetParam();
  const auto path = kDataDir / "original" / b.original;
  const Record record = read_record(path, b.options);
  EXPECT_EQ(record.format, b.format);
  EXPECT_EQ(record.unit, b.unit);
  EXPECT_EQ(record.unit_from_file, b.unit_from_file);
  EXPECT_EQ(record.path, path.string());
  EXPECT_EQ(record.name, path.stem().string());
  expect_matches_twin(record, load_twin(kDataDir / b.twin));
}

TEST_P(BundledRecord, DetectedFromContent) {
  const Bundled& b = GetParam();
  EXPECT_EQ(detect_format(slurp(kDataDir / "original" / b.original)), b.format);
}

// Forcing the format the file is in gives the same record as detection.
TEST_P(BundledRecord, ForcedFormatAgreesWithDetection) {
  const Bundled& b = GetParam();
  ReadOptions forced = b.options;
  forced.format = b.format;
  const auto path = kDataDir / "original" / b.original;
  const Record a = read_record(path, b.options);
  const Record f = read_record(path, forced);
  EXPECT_EQ(a.accel, f.accel);
  EXPECT_EQ(a.time, f.time);
}

INSTANTIATE_TEST_SUITE_P(Originals, BundledRecord, ::testing::ValuesIn(kBundled),
                         [](const auto& info) {
                           std::string name = info.param.original;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The descriptions carry event and station where the header gives them.
TEST(BundledDescription, NamesEventAndStation) {
  struct Case {
    const char* file;
    const char* expected_part;
  } cases[] = {
      {"RSN6_IMPVALL.I_I-ELC180.AT2", "El Centro Array #9"},
      {"TCU052-N.AT2", "TCU052"},
      {"0111a.smc", "1295 Shafter"},
      {"ce36456p_CE36456.V2", "PARKFIELD FAULT ZONE 14"},
      {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c", "Point MacKenzie"},
      // Runs of padding blanks in fixed-width headers are read as one.
      {"us1000hyfh_akbmrp_AKBMR--n.1000hyfh.BNZ.--.acc.V2c", "Code:AK-BMR UAF Bremner River"},
      {"Oak_2_50_5_FN.AT2", "Scale factor = 2.4072"},
      {"Northridge.dat", "Northridge"},
  };
  for (const auto& c : cases) {
    const Record r = read_record(kDataDir / "original" / c.file);
    EXPECT_NE(r.description.find(c.expected_part), std::string::npos)
        << c.file << ": " << r.description;
  }
}

// The later channels of the three-channel CSMIP file are read when asked for, and they are not
// channel 1 again: channel 2 (UP) and 3 (0 DEG) have 3250 samples.
TEST(BundledChannels, CsmipChannelSelection) {
  const auto path = kDataDir / "original" / "ce36456p_CE36456.V2";
  const Record first = read_record(path);
  ASSERT_EQ(first.accel.size(), 3251u);
  for (std::size_t channel : {1u, 2u}) {
    ReadOptions o;
    o.channel = channel;
    const Record r = read_record(path, o);
    EXPECT_EQ(r.accel.size(), 3250u);
    EXPECT_NE(r.accel, std::vector<double>(first.accel.begin(), first.accel.begin() + 3250));
    EXPECT_NE(r.description.find(channel == 1 ? "UP" : "0 DEG"), std::string::npos)
        << r.description;
  }
  ReadOptions o;
  o.channel = 3;
  EXPECT_THROW(read_record(path, o), ReadError);
}

}  // namespace
}  // namespace torvek::records::testing
