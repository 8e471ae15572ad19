#include "atomic_file.hpp"

#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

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

// The file a name finally stands for: symbolic links followed, each relative to the directory of
// the link, for as many hops as the system allows. A dangling link gives the name it points to.
std::filesystem::path follow_links(const std::filesystem::path& name) {
  std::filesystem::path p = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return p;
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(p, ec);
    if (ec)
      throw OutputError(fmt::format("{}: cannot read the link: {}", name.string(), ec.message()));
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  throw OutputError(fmt::format("{}: too many levels of symbolic links", name.string()));
}

[[noreturn]] void fail_errno(const std::filesystem::path& target, std::string_view what) {
  throw OutputError(fmt::format("{}: {}: {}", target.string(), what, std::strerror(errno)));
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  install_handlers_once();
  if (target_.filename().empty())
    throw OutputError(fmt::format("{}: not a file name", target_.string()));
  destination_ = follow_links(target_);
  struct stat info {};
  const bool exists = ::stat(destination_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) fail_errno(target_, "cannot write");
  if (exists && S_ISDIR(info.st_mode))
    throw OutputError(fmt::format("{}: is a directory", target_.string()));

  if (exists && !S_ISREG(info.st_mode)) {
    // A device, a FIFO or a socket: never replaced by a regular file. Opening a FIFO waits for
    // its reader, as a shell redirection does.
    kind_ = Kind::direct;
    const int fd = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fail_errno(target_, "cannot open for writing");
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const int err = errno;
      ::close(fd);
      throw OutputError(fmt::format("{}: {}", target_.string(), std::strerror(err)));
    }
    return;
  }
  kind_ = exists && info.st_nlink > 1 ? Kind::write_through : Kind::replace;
  std::filesystem::path dir = destination_.parent_path();
  if (dir.empty()) dir = ".";
  if (kind_ == Kind::write_through && ::access(destination_.c_str(), W_OK) != 0) {
    fail_errno(target_, "cannot write");
  }
  open_temporary(dir);
  const int fd = ::fileno(stream_);
  if (exists) {
    // The file that is replaced keeps its owner, group and permissions. Changing the owner needs
    // privileges most users lack; the group can be set to one of the user's own. Whatever cannot
    // be kept is left as created, and the permissions are set last (chown clears set-id bits).
    if (::fchown(fd, info.st_uid, info.st_gid) != 0)
      (void)!::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    ::fchmod(fd, info.st_mode & 07777);
  } else {
    ::fchmod(fd, default_file_mode());
  }
}

void AtomicFile::open_temporary(const std::filesystem::path& dir) {
  // A hidden name beside the destination, so that directory listings and globs do not pick it up.
  std::string name(1, '.');
  name += destination_.filename().string();
  name += ".tmp-XXXXXX";
  std::string pattern = (dir / name).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    throw OutputError(fmt::format("{}: cannot create a file in {}: {}", target_.string(),
                                  dir.string(), std::strerror(errno)));
  }
  temporary_ = pattern;
  slot_ = claim_slot(pattern);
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
  temporary_.clear();
  release_slot(slot_);
  slot_ = -1;
}

// The completed temporary file copied into the hard-linked destination, which keeps its inode
// (every link sees the new content) and its owner and permissions.
//
// The destination is not truncated first: the blocks the new content needs are reserved
// (posix_fallocate) while the old bytes are still there, so a disk too full for the new content
// refuses it with the old content intact. Once reserved, the copy overwrites blocks the file owns,
// which needs no further room, and the file is cut to the new length last.
void AtomicFile::copy_into_destination() {
  const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail_errno(target_, "cannot read the finished file");
  const int out = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC);
  struct stat in_info {}, out_info {};
  if (out < 0 || ::fstat(in, &in_info) != 0 || ::fstat(out, &out_info) != 0) {
    const int err = errno;
    if (out >= 0) ::close(out);
    ::close(in);
    errno = err;
    fail_errno(target_, "cannot write");
  }
  const off_t new_size = in_info.st_size;
  if (new_size > 0) {
    if (const int rc = ::posix_fallocate(out, 0, new_size); rc != 0) {
      // A reservation that failed part way may have lengthened the file with zeros.
      (void)!::ftruncate(out, out_info.st_size);
      ::close(out);
      ::close(in);
      throw OutputError(fmt::format("{}: no room for the new content, the old content is kept: {}",
                                    target_.string(), std::strerror(rc)));
    }
  }
  char buffer[1 << 16];
  bool ok = true;
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) ok = false, err = errno;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        err = errno;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok && ::ftruncate(out, new_size) != 0) ok = false, err = errno;
  if (ok && ::fsync(out) != 0 && errno != EINVAL) ok = false, err = errno;
  if (::close(out) != 0 && ok) ok = false, err = errno;
  ::close(in);
  if (!ok)
    throw OutputError(fmt::format("{}: write failed: {}", target_.string(), std::strerror(err)));
}

void AtomicFile::commit() {
  if (committed_) return;
  // fflush and fclose both report a write that failed late (ENOSPC is often only seen here);
  // fsync makes the rename below publish data that is on the disk, not only in the page cache.
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int err = ok ? 0 : errno;
  if (ok && kind_ != Kind::direct && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) {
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
  if (kind_ == Kind::replace && ::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    err = errno;
    discard();
    throw OutputError(fmt::format("{}: cannot move the finished file into place: {}",
                                  target_.string(), std::strerror(err)));
  }
  if (kind_ == Kind::write_through) {
    try {
      copy_into_destination();
    } catch (...) {
      discard();
      throw;
    }
    ::unlink(temporary_.c_str());
  }
  committed_ = true;
  release_slot(slot_);
  slot_ = -1;
}

void commit_together(std::initializer_list<AtomicFile*> files) {
  commit_together(std::span<AtomicFile* const>(files.begin(), files.size()));
}

void commit_together(std::span<AtomicFile* const> files) {
  // One lock per directory, taken in a fixed order (device, inode) so that two runs never wait
  // on each other crosswise.
  std::vector<std::pair<std::pair<dev_t, ino_t>, int>> locks;
  for (AtomicFile* f : files) {
    if (f == nullptr || f->kind() == AtomicFile::Kind::direct) continue;
    std::filesystem::path dir = f->destination().parent_path();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
      if (fd >= 0) ::close(fd);
      continue;  // no lock to be had (the rename below reports a real problem)
    }
    const auto key = std::make_pair(info.st_dev, info.st_ino);
    if (std::any_of(locks.begin(), locks.end(), [&](const auto& l) { return l.first == key; })) {
      ::close(fd);
      continue;
    }
    locks.emplace_back(key, fd);
  }
  std::sort(locks.begin(), locks.end());
  for (const auto& l : locks) {
    while (::flock(l.second, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  struct Release {
    std::vector<std::pair<std::pair<dev_t, ino_t>, int>>& locks;
    ~Release() {
      for (const auto& l : locks) ::close(l.second);  // closing releases the lock
    }
  } release{locks};
  for (AtomicFile* f : files) {
    if (f != nullptr) f->commit();
  }
}

}  // namespace torvek::cli
