// Argument checks shared by the inelastic analyses, so that every one of them words a bad argument
// the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

namespace torvek::hysteresis {

// A number as people write it in an argument: 0, 2.5, 1e-06.
inline std::string decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

inline void check_record_and_damping(std::span<const double> time, std::span<const double> accel,
                                     double damping_ratio) {
  if (time.size() != accel.size()) throw std::invalid_argument("time and accel differ in length");
  if (time.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("the record has more than 2^31 - 1 samples");
  }
  if (!(damping_ratio >= 0.0 && damping_ratio < 1.0)) {
    throw std::invalid_argument("damping: " + decimal(damping_ratio) +
                                " is not a damping ratio from 0 up to, not including, 1");
  }
}

}  // namespace torvek::hysteresis
