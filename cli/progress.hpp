// A progress line on stderr for long runs at a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace torvek::cli {

class Progress {
 public:
  // Shown only when `enabled` and stderr is a terminal: a log file or a pipe gets no carriage
  // returns. Nothing is drawn for the first half second, so quick runs stay silent.
  explicit Progress(bool enabled);
  ~Progress();

  void update(std::size_t done, std::size_t total);  // called serialised from worker threads
  void finish();                                     // clears the line

 private:
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace torvek::cli
