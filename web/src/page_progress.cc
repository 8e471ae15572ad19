// The command line's progress reporter, for the browser: instead of drawing a line on a terminal,
// each finished spectrum is handed to the page (through the module's onProgress callback), which
// moves its progress bar. The page computes on one thread, so no ticker thread is started.
#include <emscripten.h>

#include "progress.hpp"

// clang-format off
EM_JS(void, torvek_report_progress, (double done, double total), {
  if (Module["onProgress"]) Module["onProgress"](done, total);
});
// clang-format on

namespace torvek::cli {

Progress::Progress(bool enabled, std::size_t total)
    : enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()) {
  // Reported even with --quiet: the page's bar is not the terminal line that option silences.
  torvek_report_progress(0, static_cast<double>(total_));
}

Progress::~Progress() = default;

void Progress::update(std::size_t done) {
  done_ = done;
  draw(std::chrono::steady_clock::now());
}

void Progress::draw(std::chrono::steady_clock::time_point) {
  drawn_ = true;
  torvek_report_progress(static_cast<double>(done_), static_cast<double>(total_));
}

void Progress::finish() { drawn_ = false; }

}  // namespace torvek::cli
