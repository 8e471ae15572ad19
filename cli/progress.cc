#include "progress.hpp"

#include <unistd.h>

#include <fmt/format.h>

namespace torvek::cli {

using namespace std::chrono_literals;

Progress::Progress(bool enabled)
    : enabled_(enabled && ::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() { finish(); }

void Progress::update(std::size_t done, std::size_t total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < 500ms) return;
  if (drawn_ && done != total && now - last_ < 100ms) return;
  last_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = fmt::format("\rtorvek: {}/{} spectra, {:.1f} s", done, total, elapsed);
  if (done > 0 && done < total) {
    line += fmt::format(", about {:.0f} s left", elapsed / static_cast<double>(done) *
                                                    static_cast<double>(total - done));
  }
  fmt::print(stderr, "{}\x1b[K", line);
  std::fflush(stderr);
}

void Progress::finish() {
  if (enabled_ && drawn_) {
    fmt::print(stderr, "\r\x1b[K");
    std::fflush(stderr);
  }
  drawn_ = false;
}

}  // namespace torvek::cli
