// The exported routine's call contract, exercised through the C entry point.
#include "torvek/torvek.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/torvek.hpp"

namespace torvek {
namespace {

using testing::bits;

// Every output slot starts with this value and is compared with it exactly, so a slot that still
// equals it counts as unwritten.
constexpr double kMarker = -12345.678;
// Leaves 19 guard entries, indices 401 to 419, where a write past the end would show.
constexpr int kGuarded = 420;  // result buffers longer than the 401 entries the routine may write

struct Outputs {
  std::vector<double> period = std::vector<double>(kGuarded, kMarker);
  std::vector<double> strength = std::vector<double>(kGuarded, kMarker);
};

struct Synthetic {
  std::vector<double> time, accel;
};

// A short decaying two-tone record: cheap to integrate, yields at every period.
Synthetic synthetic(int n, double dt = 0.01) {
  Synthetic r;
  for (int i = 0; i < n; ++i) {
    // Taken from the index rather than summed, so rounding does not build up along the record.
    const double t = i * dt;
    r.time.push_back(t);
    r.accel.push_back(0.4 * std::exp(-0.5 * t) * (std::sin(7.0 * t) + 0.5 * std::sin(23.0 * t)));
  }
  return r;
}

// npts is passed apart from the vectors' size so that a test can claim fewer samples than rec
// holds, or zero or a negative count. It must not exceed the real size.
void call(const Synthetic& rec, Outputs& out, std::int32_t npts, std::int32_t nsub, double xi,
          double mu) {
  TORVEK(rec.time.data(), rec.accel.data(), out.period.data(), out.strength.data(), npts, nsub, xi,
         mu);
}

// Checks the three regions of the buffers in turn: index 0 and the tail must keep the marker, and
// indices 1 to 400 must match the C++ API bit for bit wherever a period was found.
TEST(TorvekContract, WritesEntriesTwoToFourHundredAndOneOnly) {
  const Synthetic rec = synthetic(300);
  const Synthetic copy = rec;
  Outputs out;
  call(rec, out, 300, 2, 0.05, 2.0);

  EXPECT_EQ(out.period[0], kMarker);
  EXPECT_EQ(out.strength[0], kMarker);
  for (int i = 401; i < kGuarded; ++i) {
    EXPECT_EQ(out.period[i], kMarker) << i;
    EXPECT_EQ(out.strength[i], kMarker) << i;
  }
  // Inputs are read only.
  for (std::size_t i = 0; i < rec.time.size(); ++i) {
    // Compared as bit patterns, so even a change of zero's sign or of a NaN's payload would count
    // as a write.
    ASSERT_EQ(bits(rec.time[i]), bits(copy.time[i]));
    ASSERT_EQ(bits(rec.accel[i]), bits(copy.accel[i]));
  }
  // The same spectrum through the C++ API; found periods written, abandoned ones untouched.
  const Spectrum s = compute_spectrum(rec.time, rec.accel, {2, 0.05, 2.0});
  int found = 0;
  for (int k = 1; k <= 400; ++k) {
    // The C arrays are shifted by one against the vector: periods[0] belongs to index 1 and
    // periods[399] to index 400.
    const PeriodResult& r = s.periods[k - 1];
    if (r.found) {
      ++found;
      EXPECT_EQ(bits(out.period[k]), bits(r.period)) << k;
      EXPECT_EQ(bits(out.strength[k]), bits(r.strength)) << k;
    } else {
      EXPECT_EQ(out.period[k], kMarker) << k;
      EXPECT_EQ(out.strength[k], kMarker) << k;
    }
  }
  // Keeps the loop from passing emptily: if every period were abandoned, untouched markers alone
  // would satisfy it.
  EXPECT_GT(found, 300);
}

TEST(TorvekContract, StoredPeriodsAreTheSinglePrecisionPeriods) {
  const Synthetic rec = synthetic(300);
  Outputs out;
  call(rec, out, 300, 1, 0.05, 1.0);
  const Spectrum s = compute_spectrum(rec.time, rec.accel, {1, 0.05, 1.0});
  // The checks below need written entries, since an abandoned period would leave the marker in its
  // place.
  for (const PeriodResult& r : s.periods) ASSERT_TRUE(r.found);
  // The nearest float to 0.01 widens to about 0.00999999978, which is a different double from
  // 0.01; hence the inequality on the next line.
  EXPECT_EQ(bits(out.period[1]), bits(static_cast<double>(0.01f)));
  EXPECT_NE(out.period[1], 0.01);
  EXPECT_EQ(bits(out.period[10]), bits(static_cast<double>(0.1f)));
  // 1.0, 1.5 and 4.0 have exact binary forms, so single and double precision agree and a plain
  // comparison is enough.
  EXPECT_EQ(out.period[100], 1.0);
  EXPECT_EQ(out.period[150], 1.5);
  EXPECT_EQ(out.period[400], 4.0);
}

TEST(TorvekContract, PeriodsWithoutAResultLeaveTheArraysUntouched) {
  struct Case {
    const char* name;
    std::int32_t npts, nsub;
    double mu;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"nsub 0: empty record", 300, 0, 2.0},
      {"one sample, nsub 2", 1, 2, 2.0},
      {"one sample, nsub 1", 1, 1, 2.0},
      {"no samples", 0, 1, 2.0},
      {"negative npts", -7, 3, 2.0},
      {"negative npts, nsub 1", -7, 1, 2.0},
      {"negative target ductility", 300, 1, -1.0},
  };
  const Synthetic rec = synthetic(300);
  for (const Case& c : cases) {
    Outputs out;
    // A NaN planted by the caller must survive as well. It never equals itself, so this index is
    // tested with isnan and skipped by the marker comparisons.
    out.strength[17] = nan;
    call(rec, out, c.npts, c.nsub, 0.05, c.mu);
    for (int i = 0; i < kGuarded; ++i) {
      if (i == 17) {
        ASSERT_TRUE(std::isnan(out.strength[i])) << c.name;
        continue;
      }
      ASSERT_EQ(out.period[i], kMarker) << c.name << " entry " << i + 1;
      ASSERT_EQ(out.strength[i], kMarker) << c.name << " entry " << i + 1;
    }
  }
}

// Each call has nothing to integrate for a different reason: nsub 0, a single sample, and no
// samples. Reading through a null pointer would normally crash the test, and the intact markers
// show that no strength was stored either.
TEST(TorvekContract, NullArraysAreNotReadWhenNothingIsPrepared) {
  Outputs out;
  TORVEK(nullptr, nullptr, out.period.data(), out.strength.data(), 5, 0, 0.05, 2.0);
  TORVEK(nullptr, nullptr, out.period.data(), out.strength.data(), 1, 4, 0.05, 2.0);
  TORVEK(nullptr, nullptr, out.period.data(), out.strength.data(), 0, 1, 0.05, 2.0);
  for (int i = 0; i < kGuarded; ++i) ASSERT_EQ(out.strength[i], kMarker);
}

// The entry point reuses shared_oscillator() between calls. Running a record of another length,
// spacing, damping and ductility between two identical calls would expose anything left behind in
// it, as the first and third results must agree to the bit.
TEST(TorvekContract, CallsDoNotCarryStateFromOneToTheNext) {
  const Synthetic a = synthetic(300);
  const Synthetic b = synthetic(200, 0.013);
  Outputs first, second, again;
  call(a, first, 300, 2, 0.05, 4.0);
  call(b, second, 200, 3, 0.02, 8.0);
  call(a, again, 300, 2, 0.05, 4.0);
  for (int i = 0; i < kGuarded; ++i) {
    ASSERT_EQ(bits(first.period[i]), bits(again.period[i]));
    ASSERT_EQ(bits(first.strength[i]), bits(again.strength[i]));
  }
}

TEST(CppApi, RejectsArraysOfDifferentLengths) {
  const std::vector<double> t = {0.0, 0.01, 0.02};
  const std::vector<double> a = {0.0, 0.01};
  EXPECT_THROW(compute_spectrum(t, a, {1, 0.05, 2.0}), std::invalid_argument);
}

TEST(CppApi, ReportsDiagnosticsForEveryPeriod) {
  const Synthetic rec = synthetic(300);
  const Spectrum s = compute_spectrum(rec.time, rec.accel, {1, 0.05, 2.0});
  // With nsub 1 the 300 samples stay 300 points.
  EXPECT_EQ(s.prepared_points, 300);
  std::uint64_t total = 0;
  for (const PeriodResult& r : s.periods) {
    total += r.integrations;
    EXPECT_GE(r.integrations, 5);
    EXPECT_LE(r.integrations, 362);
    if (r.found) {
      // A found period's demand lies within 1 % of the target, here from 1.98 to 2.02.
      EXPECT_GE(r.centre_demand, 0.99 * 2.0);
      EXPECT_LE(r.centre_demand, 1.01 * 2.0);
      EXPECT_EQ(r.final_centre, r.strength);
    } else {
      EXPECT_EQ(r.centre_moves, 21);
    }
  }
  // The sweep's total has to equal the sum over periods, abandoned ones included.
  EXPECT_EQ(s.stats.integrations_requested, total);
}

}  // namespace
}  // namespace torvek
