// Helpers shared by the record reader tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "torvek/records.hpp"

namespace torvek::records::testing {

inline const std::filesystem::path kDataDir = TORVEK_DATA_DIR;              // data/records
inline const std::filesystem::path kFixtureDir = TORVEK_RECORDS_TEST_DATA;  // records/tests/data
inline const std::filesystem::path kSharedDir = TORVEK_SHARED_DATA;  // optional full data set

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A canonical twin: two columns "time accel", time printed %.6f, accel in g printed %.9e. Kept as
// text so that each value can be compared to the precision it was printed with.
struct Twin {
  std::vector<std::string> time;
  std::vector<std::string> accel;
};

inline Twin load_twin(const std::filesystem::path& path) {
  Twin twin;
  std::istringstream in(slurp(path));
  std::string t, a;
  while (in >> t >> a) {
    twin.time.push_back(t);
    twin.accel.push_back(a);
  }
  return twin;
}

// Half a unit in the last printed place of a %.9e value: 0.5e-9 times its power of ten.
inline double half_unit(const std::string& printed) {
  const auto e = printed.find_first_of("eE");
  const int exponent = e == std::string::npos ? 0 : std::atoi(printed.c_str() + e + 1);
  return 0.5e-9 * std::pow(10.0, exponent);
}

// Checks a parsed record against its twin: same count, every time equal as %.6f prints it, every
// acceleration (converted to g) within the rounding of the twin's printed digits. Reports only the
// first few mismatches.
inline void expect_matches_twin(const Record& record, const Twin& twin) {
  ASSERT_EQ(record.time.size(), record.accel.size());
  ASSERT_EQ(record.accel.size(), twin.accel.size());
  const double g = standard_gravity(record.unit);
  int reported = 0;
  for (std::size_t i = 0; i < twin.accel.size() && reported < 5; ++i) {
    char t[64];
    std::snprintf(t, sizeof t, "%.6f", record.time[i]);
    if (twin.time[i] != t) {
      ADD_FAILURE() << "sample " << i << ": time " << t << ", twin " << twin.time[i];
      ++reported;
    }
    const double expected = std::strtod(twin.accel[i].c_str(), nullptr);
    const double got = record.accel[i] / g;
    // The slack beyond half a unit covers the last-bit rounding of the unit conversion.
    const double tolerance = expected == 0.0 ? 0.0 : half_unit(twin.accel[i]) * (1.0 + 1e-6);
    if (!(std::fabs(got - expected) <= tolerance)) {
      ADD_FAILURE() << "sample " << i << ": accel " << got << " g, twin " << twin.accel[i];
      ++reported;
    }
  }
}

}  // namespace torvek::records::testing
