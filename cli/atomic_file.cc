#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

namespace torvek::cli {
namespace {

// Temporary files still open, for the signal handler: an interrupted run must not leave them
// behind. Fixed-size buffers, because a signal handler may only call async-signal-safe functions
// (unlink, signal, raise) and must not allocate.
constexpr int kSlots = 8;
constexpr std::size_t kPathMax = 4096;
std::array<char[kPathMax], kSlots> pending_paths{};
std::array<std::atomic<bool>, kSlots> pending_used{};

extern "C" void remove_pending_and_reraise(int signal_number) {
  for (int i = 0; i < kSlots; ++i) {
    if (pending_used[i].load()) ::unlink(pending_paths[i]);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_handlers_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      // Leave alone a signal the parent told us to ignore (nohup, background jobs).
      if (std::signal(sig, remove_pending_and_reraise) == SIG_IGN) std::signal(sig, SIG_IGN);
    }
  });
}

int claim_slot(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (pending_used[i].compare_exchange_strong(expected, true)) {
      // The flag is raised before the name is complete; a handler running in between unlinks a
      // truncated name, which is harmless.
      std::memcpy(pending_paths[i], path.c_str(), path.size() + 1);
      return i;
    }
  }
  return -1;
}

void release_slot(int slot) {
  if (slot >= 0) pending_used[slot].store(false);
}

// The permissions a newly created file gets (0666 less the umask); mkstemp creates 0600.
mode_t default_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  install_handlers_once();
  std::filesystem::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  if (target_.filename().empty()) throw OutputError(fmt::format("{}: not a file name", target_.string()));
  std::error_code ec;
  if (std::filesystem::is_directory(target_, ec)) {
    throw OutputError(fmt::format("{}: is a directory", target_.string()));
  }
  // A hidden name beside the target, so that directory listings and globs do not pick it up.
  std::string name(1, '.');
  name += target_.filename().string();
  name += ".tmp-XXXXXX";
  std::string pattern = (dir / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    throw OutputError(fmt::format("{}: cannot create a file in {}: {}", target_.string(), dir.string(),
                                  std::strerror(errno)));
  }
  temporary_ = pattern;
  slot_ = claim_slot(pattern);
  ::fchmod(fd, default_file_mode());
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int err = errno;
    ::close(fd);
    discard();
    throw OutputError(fmt::format("{}: {}", target_.string(), std::strerror(err)));
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_) discard();
}

void AtomicFile::discard() noexcept {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  release_slot(slot_);
  slot_ = -1;
}

void AtomicFile::commit() {
  if (committed_) return;
  // fflush and fclose both report a write that failed late (ENOSPC is often only seen here);
  // fsync makes the rename below publish data that is on the disk, not only in the page cache.
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int err = ok ? 0 : errno;
  if (ok && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) {
    ok = false;
    err = errno;
  }
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (ok && !closed) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    discard();
    throw OutputError(fmt::format("{}: write failed: {}", target_.string(), std::strerror(err)));
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    err = errno;
    discard();
    throw OutputError(fmt::format("{}: cannot move the finished file into place: {}", target_.string(),
                                  std::strerror(err)));
  }
  committed_ = true;
  release_slot(slot_);
  slot_ = -1;
}

}  // namespace torvek::cli
