#include "atomic_file.hpp"

#include <span>

#include <dirent.h>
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

// Every signal whose default action ends the process and that a handler may catch: each removes
// the temporary files before the process ends by it, as the shell expects. The faults a handler
// cannot sensibly continue from (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are left to the sanitizers and
// debuggers that want them.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGABRT,
#ifdef SIGPOLL
                                  SIGPOLL,
#endif
                                  SIGSYS};

void install_handlers_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kEndingSignals) {
      // Leave alone a signal the parent told us to ignore (nohup, background jobs).
      if (std::signal(sig, remove_pending_and_reraise) == SIG_IGN) std::signal(sig, SIG_IGN);
    }
    // A file size limit (ulimit -f) is an output error like a full disk: with SIGXFSZ ignored the
    // write that passes the limit fails with EFBIG, which the writer reports, and the temporary
    // file is removed as after any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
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

namespace {

// Temporary files are named `.NAME.tmp-torvek-PID-XXXXXX`: hidden, so that listings and globs
// pass them by, and marked with the program and the process, so that a later run writing the same
// NAME recognises one left behind by a run that could not clean up (kill -9, a power cut). Each
// is locked (flock) by its run for as long as the run lives; the kernel drops the lock when the
// process ends, however it ends, so a file nobody holds a lock on is a dead run's, whatever its
// pid has become since (pids are reused, and mean nothing across containers or NFS clients).
std::string temporary_prefix(const std::filesystem::path& destination) {
  return fmt::format(".{}.tmp-torvek-", destination.filename().string());
}

bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return false;
  return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dash),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of dead runs that were writing the same destination. Anything that
// cannot be examined or locked is left alone: a file is removed only when it is certainly stale.
void remove_stale_temporaries(const std::filesystem::path& dir, const std::string& prefix) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const struct dirent* entry = ::readdir(listing)) {
    if (!is_temporary_name(entry->d_name, prefix)) continue;
    const std::filesystem::path path = dir / entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && same_inode(held, named)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace

void AtomicFile::open_temporary(const std::filesystem::path& dir) {
  const std::string prefix = temporary_prefix(destination_);
  remove_stale_temporaries(dir, prefix);
  int fd = -1;
  std::string pattern;
  // The name goes into a signal handler's slot before the file exists: mkstemp fills in the slot's
  // own copy of the template, so a signal at any moment (on any thread) finds the name it must
  // remove. Without a slot (a name too long for one) the window stays, as it must.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    pattern = (dir / fmt::format("{}{}-XXXXXX", prefix, ::getpid())).string();
    if (slot_ < 0) slot_ = claim_slot(pattern);
    if (slot_ >= 0) {
      std::memcpy(pending_paths[slot_], pattern.c_str(), pattern.size() + 1);
      fd = ::mkstemp(pending_paths[slot_]);
      pattern = pending_paths[slot_];
    } else {
      fd = ::mkstemp(pattern.data());
    }
    if (fd < 0) {
      const int error = errno;
      release_slot(slot_);
      slot_ = -1;
      throw OutputError(fmt::format("{}: cannot create a file in {}: {}", target_.string(),
                                    dir.string(), std::strerror(error)));
    }
    // Between mkstemp and flock another run may take the new file for a stale one and remove it;
    // then the name no longer leads to this file, and a fresh one is made.
    struct stat held {
    }, named{};
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::fstat(fd, &held) != 0 || ::lstat(pattern.c_str(), &named) != 0 ||
        !same_inode(held, named)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    release_slot(slot_);
    slot_ = -1;
    throw OutputError(
        fmt::format("{}: cannot keep a temporary file in {}", target_.string(), dir.string()));
  }
  temporary_ = pattern;
  // The lock lives as long as any descriptor of the open file: this one keeps it after the stream
  // is closed in commit(), until the file has been moved into place.
  lock_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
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
  if (destination_fd_ >= 0) ::close(destination_fd_);
  destination_fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  release_lock();
  release_slot(slot_);
  slot_ = -1;
}

void AtomicFile::release_lock() noexcept {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

// The room the new content needs, reserved in the hard-linked destination while its old bytes
// are still there, so that a disk too full for the new content refuses it with the old content
// intact (and before any other file of the set is installed). Once reserved, the copy overwrites
// blocks the file owns, which needs no further room.
void AtomicFile::reserve_destination() {
  struct stat in_info {
  }, out_info{};
  if (::stat(temporary_.c_str(), &in_info) != 0)
    fail_errno(target_, "cannot read the finished file");
  destination_fd_ = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC);
  if (destination_fd_ < 0 || ::fstat(destination_fd_, &out_info) != 0)
    fail_errno(target_, "cannot write");
  if (in_info.st_size == 0) return;
  if (const int rc = ::posix_fallocate(destination_fd_, 0, in_info.st_size); rc != 0) {
    // A reservation that failed part way may have lengthened the file with zeros.
    (void)!::ftruncate(destination_fd_, out_info.st_size);
    throw OutputError(fmt::format("{}: no room for the new content, the old content is kept: {}",
                                  target_.string(), std::strerror(rc)));
  }
}

// The completed temporary file copied into the hard-linked destination, which keeps its inode
// (every link sees the new content) and its owner and permissions. The destination is never
// truncated first; it is cut to the new length last.
void AtomicFile::copy_into_destination() {
  const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail_errno(target_, "cannot read the finished file");
  const int out = destination_fd_;
  destination_fd_ = -1;
  char buffer[1 << 16];
  bool ok = true;
  int err = 0;
  off_t size = 0;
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
    size += n;
  }
  if (ok && ::ftruncate(out, size) != 0) ok = false, err = errno;
  if (ok && ::fsync(out) != 0 && errno != EINVAL) ok = false, err = errno;
  if (::close(out) != 0 && ok) ok = false, err = errno;
  ::close(in);
  if (!ok) {
    throw OutputError(fmt::format("{}: write failed, the file may be partly written: {}",
                                  target_.string(), std::strerror(err)));
  }
}

void AtomicFile::finish() {
  if (finished_) return;
  // fflush and fclose both report a write that failed late (ENOSPC is often only seen here);
  // fsync makes the rename that follows publish data that is on the disk, not only in the page
  // cache.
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
  if (kind_ == Kind::write_through) {
    try {
      reserve_destination();
    } catch (...) {
      discard();
      throw;
    }
  }
  finished_ = true;
}

namespace {
// Swaps two names at once (renameat2's RENAME_EXCHANGE, Linux). A C library without it (the
// WebAssembly build's) answers as a file system that cannot exchange names: ENOSYS, and the caller
// renames instead.
int exchange_names(const char* a, const char* b) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
  (void)a;
  (void)b;
  errno = ENOSYS;
  return -1;
#endif
}
}  // namespace

void AtomicFile::install() {
  if (kind_ == Kind::direct) return;  // the stream is the file, already written
  if (kind_ == Kind::write_through) {
    installed_ = Installed::overwritten;  // from the first byte on there is no way back
    copy_into_destination();
    return;
  }
  struct stat now {};
  if (::lstat(destination_.c_str(), &now) == 0) {
    if (S_ISDIR(now.st_mode))
      throw OutputError(fmt::format("{}: is a directory", target_.string()));
    // Exchanging the names, rather than renaming over the old file, keeps the old file under the
    // temporary name until the whole set is in place, so that a later failure can put it back.
    if (exchange_names(temporary_.c_str(), destination_.c_str()) == 0) {
      installed_ = Installed::exchanged;
      return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      fail_errno(target_, "cannot move the finished file into place");
    }
    // A file system that cannot exchange names (NFS, some FUSE ones): a plain rename.
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
      fail_errno(target_, "cannot move the finished file into place");
    installed_ = Installed::replaced;
    return;
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
    fail_errno(target_, "cannot move the finished file into place");
  installed_ = Installed::created;
}

bool AtomicFile::undo_install() noexcept {
  switch (installed_) {
    case Installed::none:
      return true;
    case Installed::exchanged:
      if (exchange_names(temporary_.c_str(), destination_.c_str()) != 0) return false;
      break;
    case Installed::created:
      if (::unlink(destination_.c_str()) != 0) return false;
      break;
    case Installed::replaced:
    case Installed::overwritten:
      return kind_ == Kind::direct;
  }
  installed_ = Installed::none;
  return true;
}

void AtomicFile::settle() noexcept {
  // After an exchange the temporary name holds the old file; after a copy, the finished one.
  if (installed_ == Installed::exchanged || kind_ == Kind::write_through)
    ::unlink(temporary_.c_str());
  temporary_.clear();
  committed_ = true;
  release_lock();
  release_slot(slot_);
  slot_ = -1;
}

void AtomicFile::commit() {
  if (committed_) return;
  commit_together({this});
}

void commit_together(std::initializer_list<AtomicFile*> files) {
  commit_together(std::span<AtomicFile* const>(files.begin(), files.size()));
}

namespace {

// What an output error says beyond its reason: which files of the set are in place all the same.
std::string with_what_was_installed(std::string reason, const std::vector<std::string>& installed) {
  if (installed.empty()) return reason + " (no output was installed)";
  reason += " (installed all the same: ";
  for (std::size_t i = 0; i < installed.size(); ++i) {
    if (i > 0) reason += ", ";
    reason += installed[i];
  }
  return reason + ")";
}

}  // namespace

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

  // All or none. First every file is completed and every reservation made, which changes nothing
  // that can be seen; then the files are put in place, those that can be taken back first (a
  // replaced file whose old one is kept under the temporary name) and those written through last;
  // a failure takes back what was put in place and names whatever could not be.
  std::vector<AtomicFile*> order;
  for (AtomicFile::Kind kind :
       {AtomicFile::Kind::replace, AtomicFile::Kind::write_through, AtomicFile::Kind::direct}) {
    for (AtomicFile* f : files)
      if (f != nullptr && !f->committed_ && f->kind() == kind) order.push_back(f);
  }
  auto streamed = [&] {  // files written directly are in place whatever happens
    std::vector<std::string> names;
    for (AtomicFile* f : order)
      if (f->kind() == AtomicFile::Kind::direct) names.push_back(f->target().string());
    return names;
  };
  for (AtomicFile* f : order) {
    try {
      f->finish();
    } catch (const OutputError& e) {
      throw OutputError(with_what_was_installed(e.what(), streamed()));
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    try {
      order[i]->install();
    } catch (const OutputError& e) {
      std::vector<std::string> installed;
      for (std::size_t j = i + 1; j-- > 0;) {
        if (!order[j]->undo_install()) installed.push_back(order[j]->target().string());
      }
      for (std::size_t j = i + 1; j < order.size(); ++j)
        if (order[j]->kind() == AtomicFile::Kind::direct)
          installed.push_back(order[j]->target().string());
      throw OutputError(with_what_was_installed(e.what(), installed));
    }
  }
  for (AtomicFile* f : order) f->settle();
}

}  // namespace torvek::cli
