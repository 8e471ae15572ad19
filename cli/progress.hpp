// A progress line on stderr for long runs at a terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace torvek::cli {

class Progress {
 public:
  // Shown only when `enabled` and stderr is a terminal: a log file or a pipe gets no carriage
  // returns. Nothing is drawn for the first half second, so quick runs stay silent. A ticker keeps
  // the elapsed time moving while long spectra are still running, since a job reports only when
  // it ends.
  Progress(bool enabled, std::size_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(std::size_t done);  // called serialised from worker threads
  void finish();                  // stops the ticker and clears the line

 private:
  void draw(std::chrono::steady_clock::time_point now);  // with mutex_ held

  bool enabled_;
  bool drawn_ = false;
  std::size_t done_ = 0;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread ticker_;
};

}  // namespace torvek::cli
