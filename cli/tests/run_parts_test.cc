// The shares of a run's periods that --part hands each process.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "command.hpp"
#include "run_parts.hpp"

namespace torvek::cli {
namespace {

// For every count of periods and shares, the shares in order are the periods exactly once, in
// their order, and no share is more than one period longer than another.
TEST(RunParts, SharesCoverThePeriodsInOrderEvenly) {
  for (const std::size_t periods : {1u, 2u, 5u, 23u, 400u}) {
    std::vector<double> values(periods);
    std::iota(values.begin(), values.end(), 1.0);
    for (const std::size_t count : {1u, 2u, 3u, 4u, 7u, 401u}) {
      std::vector<double> joined;
      std::size_t shortest = periods, longest = 0;
      for (std::size_t k = 1; k <= count; ++k) {
        const auto share = part_periods(values, {k, count});
        joined.insert(joined.end(), share.begin(), share.end());
        shortest = std::min(shortest, share.size());
        longest = std::max(longest, share.size());
      }
      EXPECT_EQ(joined, values) << periods << " periods in " << count << " shares";
      EXPECT_LE(longest - shortest, 1u) << periods << " periods in " << count << " shares";
    }
  }
}

TEST(RunParts, PartIsKOfN) {
  const PartChoice p = parse_part("3/4");
  EXPECT_EQ(p.index, 3u);
  EXPECT_EQ(p.count, 4u);
  for (const char* bad : {"0/4", "5/4", "4", "/4", "1/", "a/4", "1/4x", "-1/4", "1/0", ""}) {
    EXPECT_THROW(parse_part(bad), UsageError) << bad;
  }
}

}  // namespace
}  // namespace torvek::cli
