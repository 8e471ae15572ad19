// Test support: the bundled two-column records and golden spectrum files.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvek::testing {

// The two vectors run in parallel: the loader adds to both for each sample.
struct TwoColumnRecord {
  std::vector<double> time;
  std::vector<double> accel;
};

inline TwoColumnRecord load_two_column(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  TwoColumnRecord r;
  double t = 0, a = 0;
  while (in >> t >> a) {
    r.time.push_back(t);
    r.accel.push_back(a);
  }
  // The loop ends at the first failed read; one short of the end, as at a header word, throws.
  if (!in.eof()) throw std::runtime_error("unreadable sample in " + path);
  return r;
}

// Stricter than ==, since 0.0 and -0.0 have different bits.
inline std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

}  // namespace torvek::testing
