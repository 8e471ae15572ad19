/*
 * Checks the record PREPARE_RECORD builds from caller arrays of time and acceleration: its length,
 * its values and the inputs it refuses. Values are mostly compared through bits, so a result that
 * differs only in rounding or in the sign of zero fails. Tests that index the result first assert
 * rec_npts, which keeps a wrong length from turning into an out-of-range read.
 */
#include "driver/prepare_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/torvek.hpp"

namespace torvek {
namespace {

using testing::bits;

// The braces pick the vector's iterator-range constructor, since pointers do not convert to
// double; the result is a copy of rec_npts values.
std::vector<double> times_of(const PreparedRecord& r) { return {r.time(), r.time() + r.rec_npts}; }

TEST(PrepareRecord, SubdividesEachIntervalByLinearInterpolation) {
  const double time[] = {0.0, 0.5, 1.0};
  const double accel[] = {0.0, 2.0, -2.0};
  const PreparedRecord r = PREPARE_RECORD(time, accel, 3, 2);
  ASSERT_EQ(r.rec_npts, 4);
  // Each half step is 0.25. The second interval has slope (-2 - 2) / 0.5 = -8, so its midpoint is
  // 2 - 8 * 0.25 = 0. All these values are exact in binary, so literals can be compared bit for
  // bit.
  const std::vector<double> want_t = {0.25, 0.5, 0.75, 1.0};
  const std::vector<double> want_a = {1.0, 2.0, 0.0, -2.0};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(bits(r.time()[m]), bits(want_t[m])) << "entry " << m + 1;
    EXPECT_EQ(bits(r.accel()[m]), bits(want_a[m])) << "entry " << m + 1;
  }
}

// Lengths for every degenerate combination of npts and nsub.
struct LengthCase {
  std::int32_t npts;
  std::int32_t nsub;
  // Factor 1 expects max(npts, 0) and factor 0 expects 0. Other factors expect nsub * (npts - 1),
  // floored at 0, with a negative nsub counting as 10: npts 3 and nsub -3 give 10 * 2 = 20.
  std::int32_t rec_npts;
  // Whether both arrays are non-null. This is separate from the length: npts 1 with nsub 2 gives
  // arrays holding no entries, while nsub 0 gives null pointers.
  bool created;
};

class PrepareRecordLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PrepareRecordLength, MatchesTheSubdivisionRule) {
  const LengthCase c = GetParam();
  const double time[] = {0.0, 0.5, 1.0};
  const double accel[] = {0.0, 2.0, -2.0};
  const PreparedRecord r = PREPARE_RECORD(time, accel, c.npts, c.nsub);
  EXPECT_EQ(r.rec_npts, c.rec_npts);
  EXPECT_EQ(r.rec_time != nullptr, c.created);
  EXPECT_EQ(r.rec_accel != nullptr, c.created);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrepareRecordLength,
                         ::testing::Values(LengthCase{3, 1, 3, true}, LengthCase{3, 0, 0, false},
                                           LengthCase{3, -3, 20, true}, LengthCase{3, -1, 20, true},
                                           LengthCase{3, -1000, 20, true},
                                           LengthCase{3, 10, 20, true}, LengthCase{1, 1, 1, true},
                                           LengthCase{1, 2, 0, true}, LengthCase{1, -1, 0, true},
                                           LengthCase{1, 0, 0, false}, LengthCase{0, 1, 0, true},
                                           LengthCase{0, 5, 0, true}, LengthCase{-4, 1, 0, true},
                                           LengthCase{-4, 3, 0, true},
                                           LengthCase{-4, 0, 0, false}));

TEST(PrepareRecord, FactorOneCopiesTheRecordIncludingItsFirstSample) {
  const std::vector<double> time = {0.0, 0.013, 0.031, 0.07};
  // The -0.0 needs the bitwise check below, because == would also accept +0.0.
  const std::vector<double> accel = {0.1, -0.25, 1e-300, -0.0};
  const PreparedRecord r = PREPARE_RECORD(time.data(), accel.data(), 4, 1);
  EXPECT_EQ(times_of(r), time);
  for (int m = 0; m < 4; ++m) EXPECT_EQ(bits(r.accel()[m]), bits(accel[m]));
}

TEST(PrepareRecord, DropsTheFirstSampleAndEndsOnTheCallersLastSample) {
  // Uneven intervals whose sub-steps do not add up exactly in floating point.
  const std::vector<double> time = {0.1, 0.3, 0.37, 1.1};
  const std::vector<double> accel = {0.3, -0.7, 0.11, 0.9};
  const int e = 3;
  const PreparedRecord r = PREPARE_RECORD(time.data(), accel.data(), 4, e);
  ASSERT_EQ(r.rec_npts, 9);
  for (int k = 0; k < 3; ++k) {
    const double d = time[k + 1] - time[k];
    const double h = d / 3.0;
    // The slope is formed before scaling by h; another grouping can round differently and fail the
    // bitwise checks.
    const double s = ((accel[k + 1] - accel[k]) / d) * h;
    for (int j = 1; j < e; ++j) {
      // Output has no entry for the very first sample, hence the - 1: interval 1, j 1 lands at
      // index 3.
      EXPECT_EQ(bits(r.time()[k * e + j - 1]), bits((h * j) + time[k]))
          << "interval " << k << " j " << j;
      EXPECT_EQ(bits(r.accel()[k * e + j - 1]), bits((j * s) + accel[k]))
          << "interval " << k << " j " << j;
    }
    // The interval's end is the caller's sample itself, not time[k] + 3 h.
    EXPECT_EQ(bits(r.time()[k * e + e - 1]), bits(time[k + 1]));
    EXPECT_EQ(bits(r.accel()[k * e + e - 1]), bits(accel[k + 1]));
  }
}

// With d = 0 the slope is 1 / 0 = infinity and h is 0, so their product is NaN, while the times
// stay at 0 + h * j = 0. Index 3 holds the copied end sample, so it escapes the NaN.
TEST(PrepareRecord, ZeroLengthIntervalGivesNotANumberInsideAndKeepsItsEnd) {
  const double time[] = {0.0, 0.0, 0.5};
  const double accel[] = {1.0, 2.0, 3.0};
  const PreparedRecord r = PREPARE_RECORD(time, accel, 3, 4);
  ASSERT_EQ(r.rec_npts, 8);
  for (int m = 0; m < 3; ++m) {
    EXPECT_TRUE(std::isnan(r.accel()[m]));
    EXPECT_EQ(r.time()[m], 0.0);
  }
  EXPECT_EQ(r.accel()[3], 2.0);
  EXPECT_EQ(r.time()[3], 0.0);
}

// In 32 bits the first size would wrap to 0, and the second product, 2 * (2^31 - 1), would wrap to
// -2.
TEST(PrepareRecord, RefusesArraysWhoseByteSizeDoesNotFit32Bits) {
  const double time[] = {0.0, 1.0, 2.0};
  const double accel[] = {0.0, 1.0, 0.0};
  // 2^29 points of 8 bytes is exactly 2^32 bytes: one byte too many.
  EXPECT_THROW(PREPARE_RECORD(time, accel, 2, 1 << 29), PreparedRecordTooLarge);
  // A product e (npts - 1) that leaves the 32-bit range is refused rather than wrapped.
  EXPECT_THROW(PREPARE_RECORD(time, accel, 3, INT32_MAX), PreparedRecordTooLarge);
}

}  // namespace
}  // namespace torvek
