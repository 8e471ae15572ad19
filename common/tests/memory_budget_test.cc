// The memory gate: jobs on threads never hold more than the budget together, a job larger than the
// budget still runs when it runs alone (its caller refuses it beforehand, the gate never deadlocks
// on it), and the default budget is three quarters of the machine's memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "torvek/memory_budget.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

TEST(MemoryGate, JobsSideBySideStayWithinTheBudget) {
  struct Case {
    std::uint64_t budget;
    std::vector<std::uint64_t> jobs;
    std::uint64_t most_at_once;  // what the held bytes may reach, at most
  };
  const std::vector<Case> cases = {
      {100, {60, 60, 60, 60, 60, 60}, 60},          // one at a time
      {100, {30, 30, 30, 30, 30, 30, 30, 30}, 90},  // three at a time
      {100, {150, 20, 20, 20}, 150},                // too large for the budget: alone
  };
  for (const Case& c : cases) {
    MemoryGate gate(c.budget);
    std::atomic<std::uint64_t> held{0}, most{0};
    parallel_for(c.jobs.size(), 4, [&](std::size_t j) {
      const MemoryHold hold(gate, c.jobs[j]);
      const std::uint64_t now = held.fetch_add(c.jobs[j]) + c.jobs[j];
      std::uint64_t seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      for (volatile int spin = 0; spin < 20000; ++spin) {
      }
      held.fetch_sub(c.jobs[j]);
    });
    EXPECT_LE(most.load(), c.most_at_once) << "budget " << c.budget;
    EXPECT_LE(gate.peak(), c.most_at_once) << "budget " << c.budget;
    EXPECT_GT(gate.peak(), 0u);
  }
}

TEST(MemoryGate, DefaultIsThreeQuartersOfThePhysicalMemory) {
  const std::uint64_t memory = physical_memory();
  if (memory == 0) GTEST_SKIP() << "the system does not state its physical memory";
  EXPECT_EQ(default_memory_budget(), memory / 4 * 3);
}

}  // namespace
}  // namespace torvek
