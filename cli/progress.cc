/*
 * Redraws one terminal line from two sides: the caller's updates and a ticker thread that wakes
 * every 250 ms. Both draw under the same mutex, which guards the count and the drawn flag.
 * Finishing stops the ticker, then erases the line.
 */
#include "progress.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "diagnostics.hpp"

namespace torvek::cli {

using namespace std::chrono_literals;

Progress::Progress(bool enabled, std::size_t total)
    : enabled_(enabled && ::isatty(STDERR_FILENO) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()) {
  if (!enabled_) return;
  ticker_ = std::jthread([this](std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The predicate is always false, so only the timeout or a stop request ends the wait.
      wake_.wait_for(lock, stop, 250ms, [] { return false; });
      if (stop.stop_requested()) return;
      draw(std::chrono::steady_clock::now());
    }
  });
}

Progress::~Progress() { finish(); }

void Progress::update(std::size_t done) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  done_ = done;
  draw(std::chrono::steady_clock::now());
}

void Progress::draw(std::chrono::steady_clock::time_point now) {
  if (now - start_ < 500ms) return;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = fmt::format("\rtorvek: {}/{} spectra, {:.0f} s", done_, total_, elapsed);
  // Assumes a steady pace: 10 of 40 done after 5 s gives 5 / 10 * 30 = 15 s left.
  if (done_ > 0 && done_ < total_) {
    line += fmt::format(", about {:.0f} s left",
                        elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_));
  }
  line += "\x1b[K";  // erase what a longer earlier line left
  write_to_stderr(line);
}

void Progress::finish() {
  if (!enabled_) return;
  // Joined before the mutex is taken: the ticker needs it to leave its wait, so joining while
  // holding it would deadlock.
  if (ticker_.joinable()) {
    ticker_.request_stop();
    ticker_.join();
  }
  std::lock_guard lock(mutex_);
  if (drawn_) {
    write_to_stderr("\r\x1b[K");
  }
  drawn_ = false;
}

}  // namespace torvek::cli
