// check_choice: the one sentence every front end gives for a name that is not on a fixed list, and
// the front ends' fixed lists themselves.
#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "torvek/parameters.hpp"

namespace torvek::parameters {
namespace {

constexpr std::array<std::string_view, 3> kLaws{"epp", "bilinear", "clough"};

struct ChoiceCase {
  std::string_view value;
  std::span<const std::string_view> choices;
  std::string_view problem;  // "" when accepted
};

TEST(CheckChoice, AcceptsExactlyTheNamesListed) {
  const ChoiceCase cases[] = {
      {"fast", kEngineNames, ""},
      {"reference", kEngineNames, ""},
      {"clough", kLaws, ""},
      {"R", kPlotQuantities, ""},
      // Exact names only: no other case, no prefix, no blank, no list of names.
      {"slow", kEngineNames, "'slow' is not one of: fast, reference"},
      {"Fast", kEngineNames, "'Fast' is not one of: fast, reference"},
      {"fas", kEngineNames, "'fas' is not one of: fast, reference"},
      {"fast ", kEngineNames, "'fast ' is not one of: fast, reference"},
      {"fast,reference", kEngineNames, "'fast,reference' is not one of: fast, reference"},
      {"r", kPlotQuantities, "'r' is not one of: cy, strength, R, dy, psa"},
      {"", kLaws, "'' is not one of: epp, bilinear, clough"},
      {"epp", {}, "'epp' is not one of: "},
  };
  for (const ChoiceCase& c : cases)
    EXPECT_EQ(check_choice(c.value, c.choices), c.problem) << "'" << c.value << "'";
}

// Each list holds a name once, none blank (a blank name could never be given on the command line),
// and its first name is the default the front ends offer.
TEST(CheckChoice, ListsHoldEachNameOnceDefaultFirst) {
  const std::span<const std::string_view> lists[] = {kEngineNames, kSearchNames, kTableFormats,
                                                     kPlotQuantities, kBatchErrorPolicies};
  for (const std::span<const std::string_view> names : lists) {
    const std::set<std::string_view> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size()) << names.front();
    EXPECT_FALSE(distinct.contains("")) << names.front();
  }
  EXPECT_EQ(kEngineNames.front(), "fast");
  EXPECT_EQ(kSearchNames.front(), "verified");
  EXPECT_EQ(kBatchErrorPolicies.front(), "raise");
}

}  // namespace
}  // namespace torvek::parameters
