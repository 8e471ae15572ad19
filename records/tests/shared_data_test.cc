// The full data set beside the repository, when present: the real K-NET and ESM files (which are
// not committed) and every original there, each against its canonical twin.
#include <gtest/gtest.h>

#include "test_util.hpp"

namespace torvek::records::testing {
namespace {

bool have_shared() {
  return std::filesystem::is_directory(kSharedDir / "records" / "formats" / "original");
}

TEST(SharedData, KnetMatchesTwin) {
  if (!have_shared()) GTEST_SKIP() << "no " << kSharedDir;
  const auto dir = kSharedDir / "records" / "formats";
  const std::string content = slurp(dir / "original" / "CHB0021412312349.NS");
  EXPECT_EQ(detect_format(content), "knet");
  const Record r = parse_record(content, "CHB0021412312349.NS");
  EXPECT_EQ(r.unit, Unit::cm_s2);
  expect_matches_twin(r, load_twin(dir / "format_knet_chb002_2014_ns.txt"));
}

TEST(SharedData, EsmMatchesTwin) {
  if (!have_shared()) GTEST_SKIP() << "no " << kSharedDir;
  const auto dir = kSharedDir / "records" / "formats";
  const std::string content = slurp(dir / "original" / "HI.ARS1..HNE.D.20190728.160908.C.ACC.ASC");
  EXPECT_EQ(detect_format(content), "esm");
  const Record r = parse_record(content, "HI.ARS1..HNE.D.20190728.160908.C.ACC.ASC");
  EXPECT_EQ(r.unit, Unit::cm_s2);
  EXPECT_TRUE(r.unit_from_file);
  expect_matches_twin(r, load_twin(dir / "format_esm_hi_ars1_2019_hne.txt"));
}

// The repository's copies must be the shared originals byte for byte (git must not have touched
// their line ends).
TEST(SharedData, RepositoryCopiesAreByteIdentical) {
  if (!have_shared()) GTEST_SKIP() << "no " << kSharedDir;
  std::size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDataDir / "original")) {
    for (const auto& dir :
         {kSharedDir / "records" / "original", kSharedDir / "records" / "formats" / "original"}) {
      const auto shared = dir / entry.path().filename();
      if (!std::filesystem::exists(shared)) continue;
      EXPECT_EQ(slurp(entry.path()), slurp(shared)) << entry.path().filename();
      ++compared;
    }
  }
  EXPECT_GE(compared, 17u);
}

}  // namespace
}  // namespace torvek::records::testing
