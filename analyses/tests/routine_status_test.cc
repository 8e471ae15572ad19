// The routine search's per-period status: the band's ends belong to it, anything past them (or a
// demand not measured) leaves an accepted strength off target, and a period without a strength is
// abandoned whatever demand is passed.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "torvek/parameters.hpp"
#include "torvek/routine_status.hpp"

namespace torvek {
namespace {

// Serves as the demand that was not measured. NaN makes every ordered comparison false, so a band
// test written as "outside if below low or above high" would let it through as found.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct StatusCase {
  bool accepted;
  double achieved;
  double mu;
  RoutineStatus expected;
};

TEST(RoutineStatus, BandEndsAndWhatLiesPastThem) {
  for (const double mu : {1.0, 4.0, 0.7}) {
    // The ends must come out as found and their neighbours must not, so these products have to
    // round to the same doubles as the limits routine_status applies. An algebraically equal form
    // such as mu - mu * tolerance may differ in the last bit.
    const double low = mu * (1.0 - parameters::kRoutineTolerance);
    const double high = mu * (1.0 + parameters::kRoutineTolerance);
    // nextafter gives the adjacent double, the smallest possible step out of the band. The last
    // two rows show that acceptance is decided first: even a demand exactly on target stays
    // abandoned.
    const StatusCase cases[] = {
        {true, mu, mu, RoutineStatus::found},
        {true, low, mu, RoutineStatus::found},
        {true, high, mu, RoutineStatus::found},
        {true, std::nextafter(low, 0.0), mu, RoutineStatus::off_target},
        {true, std::nextafter(high, kInf), mu, RoutineStatus::off_target},
        {true, 2 * mu, mu, RoutineStatus::off_target},
        {true, 0.0, mu, RoutineStatus::off_target},
        {true, kNaN, mu, RoutineStatus::off_target},
        {true, kInf, mu, RoutineStatus::off_target},
        {false, mu, mu, RoutineStatus::abandoned},
        {false, kNaN, mu, RoutineStatus::abandoned},
    };
    for (const StatusCase& c : cases) {
      EXPECT_EQ(routine_status(c.accepted, c.achieved, c.mu), c.expected)
          << "mu " << c.mu << ", achieved " << c.achieved << ", accepted " << c.accepted;
    }
  }
}

TEST(RoutineStatus, NamesAreTheTables) {
  EXPECT_EQ(routine_status_name(RoutineStatus::found), "found");
  EXPECT_EQ(routine_status_name(RoutineStatus::off_target), "off_target");
  EXPECT_EQ(routine_status_name(RoutineStatus::abandoned), "abandoned");
}

TEST(RoutineStatus, EveryPeriodOfASpectrumWithItsOwnDemand) {
  Spectrum s;
  std::vector<double> achieved(kPeriodCount, kNaN);
  for (int k = 0; k < kPeriodCount; ++k) {
    // Cycles of 3 and 2 meet every pairing within six periods: k = 0 is abandoned with 4.0, k = 3
    // abandoned with 4.5, k = 2 found, k = 1 off target.
    s.periods[k].found = k % 3 != 0;
    achieved[k] = k % 2 == 0 ? 4.0 : 4.5;
  }
  const std::vector<RoutineStatus> st = routine_statuses(s, achieved, 4.0);
  // Fatal on a mismatch, because the loop below indexes st up to kPeriodCount.
  ASSERT_EQ(st.size(), static_cast<std::size_t>(kPeriodCount));
  for (int k = 0; k < kPeriodCount; ++k) {
    const RoutineStatus expected = k % 3 == 0   ? RoutineStatus::abandoned
                                   : k % 2 == 0 ? RoutineStatus::found
                                                : RoutineStatus::off_target;
    EXPECT_EQ(st[k], expected) << k;
  }
  // One demand too few must be refused, since the last period would have none to be judged by.
  EXPECT_THROW(routine_statuses(s, std::vector<double>(kPeriodCount - 1, 4.0), 4.0),
               std::invalid_argument);
}

}  // namespace
}  // namespace torvek
