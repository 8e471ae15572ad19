// Prints std::to_chars and std::from_chars results for a table of floats and doubles: edge cases
// and a fixed pseudo-random sample of bit patterns. Built natively (the host's C++ library) and
// for WebAssembly (where web/compat supplies these functions); the two outputs must be the same.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The state moves by a fixed step and a copy of it is mixed, in unsigned arithmetic that wraps
// modulo 2^64, so one seed gives one sequence on every platform.
std::uint64_t next(std::uint64_t& state) {  // splitmix64
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

template <typename T, typename... Args>
std::string text(T value, Args... args) {
  // Room for the longest texts asked for here: the fixed forms of the largest and smallest doubles
  // stay under 350 characters.
  char buffer[512];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, args...);
  // to_chars writes no terminating null, so the string is built from the returned end pointer.
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("<error>");
}

// T is named by the caller, as the same text can read differently as a float and as a double.
template <typename T>
std::string read_back(const std::string& s) {
  T value{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (r.ec == std::errc::invalid_argument) return "<invalid_argument>";
  if (r.ec == std::errc::result_out_of_range) return "<result_out_of_range>";
  if (r.ec != std::errc()) return "<other error>";
  // Printing the bits tells -0.0 from 0.0. A float fills only four of the eight bytes, so the rest
  // must start at zero; on a little-endian machine 1.0f prints as 1065353216.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  // Reading may stop before the end and still succeed: "1d3" gives the bits of 1 and is marked
  // partial.
  return std::to_string(bits) + (r.ptr == s.data() + s.size() ? "" : " (partial)");
}

// Prints one row per value. The last column reads the plain text back, and as that is the shortest
// text that round-trips, it should show the value's own bits; infinities get a dash.
template <typename T>
void probe(T value) {
  const std::string plain = text(value);
  std::printf("%s | %s | %s | %s | %s | %s | %s\n", plain.c_str(),
              text(value, std::chars_format::fixed).c_str(),
              text(value, std::chars_format::scientific).c_str(),
              text(value, std::chars_format::general, 6).c_str(),
              text(value, std::chars_format::fixed, 3).c_str(),
              text(value, std::chars_format::scientific, 10).c_str(),
              std::isfinite(value) ? read_back<T>(plain).c_str() : "-");
}

}  // namespace

int main() {
  const std::vector<double> edges = {0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     0.1,
                                     100.0,
                                     1e8,
                                     123456789.0,
                                     1e15,
                                     1e16,
                                     1e21,
                                     1e22,
                                     1e23,
                                     1e-4,
                                     1e-5,
                                     1.5e-5,
                                     5e-324,
                                     2.2250738585072014e-308,
                                     std::numeric_limits<double>::max(),
                                     1.0 / 3.0,
                                     0.009999999776482582,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity()};
  for (double d : edges) probe(d);
  // Narrowing makes new cases: 5e-324 becomes zero, and 0.009999999776482582 becomes the float
  // whose shortest text is 0.01.
  for (double d : edges) probe(static_cast<float>(d));
  for (int ms = 1; ms <= 4000; ms += 37) probe(static_cast<float>(ms) / 1000.0f);  // periods
  std::uint64_t state = 20261223;
  for (int i = 0; i < 4000; ++i) {
    std::uint64_t bits = next(state);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Skips the whole draw, its float and scaled number included.
    if (std::isnan(d)) continue;
    probe(d);
    const std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 32);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    // Needs a test of its own: the upper half 0x7f800001 is a NaN as a float, though the double it
    // starts is finite.
    if (!std::isnan(f)) probe(f);
    // Numbers of the size records and periods have.
    probe(static_cast<double>(static_cast<std::int64_t>(bits % 2000001) - 1000000) / 1e4);
  }
  // Text the readers meet: signs, exponents, partial numbers, out of range.
  for (const char* s :
       {"1.5e3",  "-0.25",    "+1",       " 1",
        "1e",     "1e+",      "0x10",     "1e400",
        "-1e400", "1e-400",   "inf",      "nan",
        ".5",     "5.",       "1d3",      "0.000000000000000000000000000001234567890123456789",
        "3e38",   "4e38",     "1e-45",    "1e-46",
        "0e999",  "0.0e-999", "infinity", "-inf",
        "1e-320"}) {
    // Reading each text as both types shows their different ranges: 4e38 and 1e-46 fit a double
    // but are out of range for a float.
    std::printf("read %s: %s %s\n", s, read_back<double>(s).c_str(), read_back<float>(s).c_str());
  }
  return 0;
}
