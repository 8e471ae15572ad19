// The parameter rows of the golden spectra. Adding a row needs a regenerated golden file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace torvek::testing {

struct GoldenCase {
  std::int32_t nsub;
  double damping;
  double ductility;
};

// Undamped and damped, elastic and strongly inelastic, the record as sampled and sub-divided.
inline constexpr std::array<GoldenCase, 6> kGoldenCases{{
    {1, 0.05, 1.0},
    {1, 0.0, 2.0},
    {1, 0.05, 4.0},
    {2, 0.02, 8.0},
    {5, 0.05, 1.5},
    {10, 0.05, 4.0},
}};

inline std::string golden_file_name(const std::string& record, const GoldenCase& c) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s_nsub%d_xi%g_mu%g.txt", record.c_str(), c.nsub, c.damping,
                c.ductility);
  return buf;
}

}  // namespace torvek::testing
