// The working set of a run, bounded: a budget of bytes, the machine's default for it, and a gate
// that lets a job start only once its planned bytes fit beside those of the jobs already running.
//
// The default budget is three quarters of the machine's physical memory, so that a run on its own
// never drives the machine into swap or the kernel's out-of-memory killer; a front end lowers it
// (torvek --max-memory) to share the machine. A job whose plan alone exceeds the budget is the
// caller's to refuse before anything starts: the gate admits a job when nothing else runs, so that
// it can never wait for ever.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace torvek {

// Bytes of physical memory (0 when the system does not say).
std::uint64_t physical_memory();

// Three quarters of physical_memory(); 4 GiB when that is unknown.
std::uint64_t default_memory_budget();

class MemoryGate {
 public:
  explicit MemoryGate(std::uint64_t budget) : budget_(budget) {}
  MemoryGate(const MemoryGate&) = delete;
  MemoryGate& operator=(const MemoryGate&) = delete;

  // Waits until `bytes` fit within the budget beside the bytes held, or nothing is held, then
  // holds them.
  void acquire(std::uint64_t bytes);
  void release(std::uint64_t bytes);

  std::uint64_t budget() const { return budget_; }
  // The most bytes held at once so far.
  std::uint64_t peak() const;

 private:
  const std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
};

// Holds bytes of a gate for its lifetime.
class MemoryHold {
 public:
  MemoryHold(MemoryGate& gate, std::uint64_t bytes) : gate_(gate), bytes_(bytes) {
    gate_.acquire(bytes_);
  }
  ~MemoryHold() { gate_.release(bytes_); }
  MemoryHold(const MemoryHold&) = delete;
  MemoryHold& operator=(const MemoryHold&) = delete;

 private:
  MemoryGate& gate_;
  std::uint64_t bytes_;
};

}  // namespace torvek
