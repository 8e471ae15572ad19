// What the bit-for-bit kernel tests share: the bits of a double, a record held as two arrays, and
// the damaged samples every integrator must carry through exactly as the literal one does.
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

// A way to damage a record of at least 101 points, named for the messages.
struct RecordDamage {
  const char* what;
  void (*damage)(Record&);
};

// Samples that make the oscillator's state not finite from some step on.
inline constexpr RecordDamage kNonFiniteDamages[] = {
    {"a NaN acceleration", [](Record& r) { r.accel[90] = kNaN; }},
    {"an infinite acceleration", [](Record& r) { r.accel[60] = kInf; }},
    {"a NaN time", [](Record& r) { r.time[100] = kNaN; }},
    {"a repeated time", [](Record& r) { r.time[50] = r.time[49]; }},
};

}  // namespace torvek::testing
