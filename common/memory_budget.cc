/*
 * Sizes a memory budget from the machine's RAM and makes callers wait until their share of it is
 * free.
 */
#include "torvek/memory_budget.hpp"

#include <algorithm>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace torvek {

std::uint64_t physical_memory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGE_SIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page > 0)
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
#endif
  return 0;
}

std::uint64_t default_memory_budget() {
  const std::uint64_t memory = physical_memory();
  // Three quarters of the memory, 12 GiB of 16, or 4 GiB when it is unknown.
  return memory > 0 ? memory / 4 * 3 : std::uint64_t{4} << 30;
}

void MemoryGate::acquire(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // A request above the whole budget would never fit, so it is let in once nothing is held.
  freed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= budget_; });
  held_ += bytes;
  peak_ = std::max(peak_, held_);
}

void MemoryGate::release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    held_ -= std::min(held_, bytes);
  }
  freed_.notify_all();
}

std::uint64_t MemoryGate::peak() const {
  const std::lock_guard lock(mutex_);
  return peak_;
}

}  // namespace torvek
