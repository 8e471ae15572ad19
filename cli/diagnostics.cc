#include "diagnostics.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>

namespace torvek::cli {
namespace {

std::atomic<bool> lost{false};
std::mutex writing;  // lines from the progress thread and the main thread do not interleave

// write(2) to fd 2, bypassing stdio so no buffer holds a failed line, with SIGPIPE blocked for
// this thread while it writes: a reader that has gone away makes the write fail with EPIPE instead
// of ending the process, and the pending signal is taken back.
bool write_all(std::string_view bytes) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      if (errno == EPIPE && !was_pending) {
        const timespec none{0, 0};
        sigtimedwait(&pipe_only, nullptr, &none);
      }
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

}  // namespace

void write_to_stderr(std::string_view bytes) noexcept {
  std::lock_guard lock(writing);
  if (!write_all(bytes)) lost = true;
}

void diagnose(std::string_view message) noexcept {
  try {
    std::string line = "torvek: ";
    line += message;
    line += '\n';
    write_to_stderr(line);
  } catch (...) {
    lost = true;  // no memory even for the line: it is lost like a failed write
  }
}

bool diagnostics_lost() noexcept { return lost; }

}  // namespace torvek::cli
