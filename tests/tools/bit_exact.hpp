// What the bit-for-bit kernel tests share: the bits of a double and a record held as two arrays.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace torvek::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct Record {
  std::vector<double> time, accel;
  std::int32_t npts() const { return static_cast<std::int32_t>(time.size()); }
};

}  // namespace torvek::testing
