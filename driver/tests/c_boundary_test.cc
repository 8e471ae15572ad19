// What escapes the exported routine's work: only a memory shortage is reported as one. Each case
// runs in a child process (a death test), since every outcome ends the process.
#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <stdexcept>

#include "driver/c_boundary.hpp"

namespace torvek {
namespace {

TEST(CBoundary, OnlyAMemoryShortageIsReportedAsInsufficientMemory) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(at_c_boundary([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(41),
              "severe \\(41\\): insufficient virtual memory");
  EXPECT_EXIT(at_c_boundary([] { throw PreparedRecordTooLarge("too long"); }),
              ::testing::ExitedWithCode(179), "severe \\(179\\): Cannot allocate array");
}

// Before, every one of these ended with status 41 and "insufficient virtual memory", which sent
// whoever met it looking for memory instead of for the defect.
TEST(CBoundary, AnyOtherExceptionIsAnInternalErrorThatAborts) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(at_c_boundary([] { throw std::logic_error("lane count out of range"); }),
              ::testing::KilledBySignal(SIGABRT), "internal error: lane count out of range");
  EXPECT_EXIT(at_c_boundary([] { throw std::length_error("vector too long"); }),
              ::testing::KilledBySignal(SIGABRT), "internal error: vector too long");
  EXPECT_EXIT(at_c_boundary([] { throw 7; }), ::testing::KilledBySignal(SIGABRT),
              "internal error: an exception of a type that is not a std::exception");
}

TEST(CBoundary, WorkThatSucceedsReturnsNormally) {
  int ran = 0;
  at_c_boundary([&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace torvek
