// The geometric mean of two components' strengths: formed only where both are found, and the
// status of every other combination naming the component without one.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "torvek/pair_strength.hpp"

namespace torvek {
namespace {

TEST(PairStrengthMean, FormedOnlyWhereBothStrengthsAreFound) {
  struct Case {
    double s1;
    bool found1;
    double s2;
    bool found2;
    PairMeanStatus status;
  };
  // An off-target strength is a number but not a found one: it must not enter the mean.
  for (const Case& c : {Case{0.3, true, 0.12, true, PairMeanStatus::found},
                        Case{NAN, false, 0.12, true, PairMeanStatus::h1_not_found},
                        Case{0.3, true, 0.5, false, PairMeanStatus::h2_not_found},
                        Case{0.3, false, NAN, false, PairMeanStatus::neither_found}}) {
    SCOPED_TRACE(::testing::Message() << c.s1 << " " << c.found1 << " " << c.s2 << " " << c.found2);
    const PairMean m = pair_strength_mean(c.s1, c.found1, c.s2, c.found2);
    EXPECT_EQ(m.status, c.status);
    if (c.status == PairMeanStatus::found) {
      EXPECT_EQ(m.value, std::sqrt(c.s1 * c.s2));
    } else {
      EXPECT_TRUE(std::isnan(m.value));
    }
  }
  std::vector<std::string_view> names;
  for (const PairMeanStatus s : kPairMeanStatuses) names.push_back(pair_mean_status_name(s));
  EXPECT_EQ(names, (std::vector<std::string_view>{"found", "h1_not_found", "h2_not_found",
                                                  "neither_found"}));
}

TEST(PairStrengthMean, SpectraOfDifferentGridsAreRefused) {
  const std::vector<double> s{1, 2};
  const bool yes[] = {true, true};
  EXPECT_THROW(pair_strength_means(s, std::span<const bool>(yes, 2), std::vector<double>{1},
                                   std::span<const bool>(yes, 1)),
               std::invalid_argument);
  const std::vector<PairMean> m =
      pair_strength_means(s, std::span<const bool>(yes, 2), s, std::span<const bool>(yes, 2));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].value, 2.0);
}

}  // namespace
}  // namespace torvek
