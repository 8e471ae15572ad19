#include "input_bytes.hpp"

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace torvek::records::detail {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& message) {
  throw ReadError(path.string(), 0, message);
}

std::string megabytes(std::uint64_t bytes) {
  // Below 1 MiB the exact byte count is returned, above it whole MiB: 1000000 gives "1000000
  // bytes", 67108864 gives "64 MiB".
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  char text[64];
  std::snprintf(text, sizeof text, "%.0f MiB", mib < 1 ? 1 : mib);
  return bytes < (1u << 20) ? std::to_string(bytes) + " bytes" : std::string(text);
}

[[noreturn]] void too_large(const std::filesystem::path& path, std::uint64_t limit) {
  fail(path, "larger than the input size limit of " + megabytes(limit) +
                 "; a record file is far smaller (raise the limit if this one is real)");
}

#ifndef _WIN32
// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  // Also runs when fail or too_large throws out of read_input; the -1 of a failed open is skipped.
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISCHR(mode)) return "character device";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISBLK(mode)) return "block device";
  return "file";
}
#endif

// 1 + the number of line breaks before `offset`: the editor's line of that byte.
std::size_t line_of(std::string_view content, std::size_t offset) {
  const bool cr_only = content.find('\n') == std::string_view::npos;
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < content.size(); ++i) {
    if (content[i] == (cr_only ? '\r' : '\n')) ++line;
  }
  return line;
}

bool is_blank_byte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

#ifdef _WIN32
// Windows hosts have no FIFOs or endless character devices to guard against: a record is read as a
// plain file, still under the size limit.
std::string read_input(const std::filesystem::path& path, const ReadOptions& options) {
  std::error_code ignored;
  // If the directory test itself fails it yields false, and the open below reports the problem.
  if (std::filesystem::is_directory(path, ignored)) fail(path, "is a directory, not a record file");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::string content;
  char buffer[1 << 16];
  // The last, short chunk sets the stream's fail state but still has bytes, hence the gcount test:
  // 70000 bytes arrive as 65536, then 4464, then 0, which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    // Tested before appending, so the content cannot outgrow the limit; an input of exactly
    // max_bytes passes.
    if (content.size() + got > options.max_bytes) too_large(path, options.max_bytes);
    content.append(buffer, got);
  }
  if (in.bad()) fail(path, "read failed");
  return content;
}
#else
std::string read_input(const std::filesystem::path& path, const ReadOptions& options) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the wait below is bounded instead.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    if (errno == EISDIR) fail(path, "is a directory, not a record file");
    fail(path, std::string("cannot open: ") + std::strerror(errno));
  }
  // Asking the open descriptor, not the path, describes the very file being read even if the path
  // is replaced meanwhile.
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(path, std::string("cannot read: ") + std::strerror(errno));
  // Linux lets a directory be opened read-only, so EISDIR above does not cover this case.
  if (S_ISDIR(info.st_mode)) fail(path, "is a directory, not a record file");
  const bool regular = S_ISREG(info.st_mode);
  // Refuses early, before memory is reserved for the stated size. The loop checks again, because a
  // file can grow and a pipe has no size to state.
  if (regular && static_cast<std::uint64_t>(info.st_size) > options.max_bytes)
    too_large(path, options.max_bytes);

  // A negative or NaN wait is no wait; an enormous one is capped at a day.
  const double wait = std::isnan(options.wait_seconds)
                          ? 0.0
                          : std::min(std::max(options.wait_seconds, 0.0), 86400.0);
  // The cap keeps this in int range: 86400 s is 86400000 ms. NaN had to be replaced first, as it
  // passes through min and max and converting it to int is undefined.
  const int wait_ms = static_cast<int>(wait * 1000.0);
  std::string content;
  if (regular) content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    // The wait must come before the read: reading a FIFO that nobody has opened for writing
    // returns 0 at once, which would be taken for the end of the input.
    if (!regular) {
      pollfd ready{file.fd, POLLIN, 0};
      // The limit applies to each silence, not to the whole transfer; every new chunk starts a
      // fresh wait.
      const int n = ::poll(&ready, 1, wait_ms);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(path, std::string("cannot read: ") + std::strerror(errno));
      if (n == 0) {
        const bool fifo = S_ISFIFO(info.st_mode);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g s", wait);
        std::string message = kind_of(info.st_mode);
        message += " gave no data for ";
        message += seconds;
        // Once some data has arrived there was a writer, so the hint is given only for an empty
        // result.
        if (fifo && content.empty()) message += " (no program is writing to it)";
        message += "; allow a longer wait if the data are still coming";
        fail(path, message);
      }
    }
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    // The descriptor is non-blocking, so a read may find nothing even after poll reported it
    // ready; going round again returns to the wait.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) fail(path, std::string("read failed: ") + std::strerror(errno));
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > options.max_bytes)
      too_large(path, options.max_bytes);
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}
#endif

// Cuts at the first 0x1A only if nothing but 0x1A and blanks follows: "1 2\n\x1a\x1a\n" becomes "1
// 2\n". Otherwise the content comes back whole, which is how check_content still finds the byte
// and refuses it. The result points into the caller's bytes.
std::string_view without_eof_padding(std::string_view content) {
  const std::size_t eof = content.find('\x1a');
  if (eof == std::string_view::npos) return content;
  for (std::size_t i = eof; i < content.size(); ++i) {
    if (content[i] != '\x1a' && !is_blank_byte(content[i])) return content;
  }
  return content.substr(0, eof);
}

void check_content(std::string_view content, std::string_view name) {
  const std::string file(name);
  auto refuse = [&](const std::string& message) { throw ReadError(file, 0, message); };
  auto starts = [&](std::string_view magic) { return content.starts_with(magic); };
  // The signature tests precede the NUL test because compressed data usually contains NULs and
  // would otherwise be reported merely as damaged text.
  if (starts("\x1f\x8b"))
    refuse("a gzip-compressed file; decompress it first (gunzip -k FILE) and read the result");
  if (starts("PK\x03\x04")) refuse("a zip archive; extract the record files from it first");
  // Three letters could begin ordinary text, so the block signature after the level digit must
  // match too.
  if (starts("BZh") && content.size() >= 10 && content.substr(4, 6) == "1AY&SY")
    refuse("a bzip2-compressed file; decompress it first (bunzip2 -k FILE) and read the result");
  // The explicit length keeps the final NUL in the signature; without it the view would stop
  // before that byte.
  if (starts(std::string_view("\xfd"
                              "7zXZ\0",
                              6)))
    refuse("an xz-compressed file; decompress it first (unxz -k FILE) and read the result");
  if (starts("\x28\xb5\x2f\xfd"))
    refuse("a zstd-compressed file; decompress it first (unzstd FILE) and read the result");
  // Must come before the UTF-16 test: the little-endian UTF-32 mark begins with the same two
  // bytes, FF FE.
  if (starts(std::string_view("\xff\xfe\0\0", 4)) || starts(std::string_view("\0\0\xfe\xff", 4))) {
    refuse("UTF-32 text; save it as ASCII or UTF-8 text");
  }
  if (starts("\xff\xfe") || starts("\xfe\xff"))
    refuse("UTF-16 text; save it as ASCII or UTF-8 text");
  if (const std::size_t nul = content.find('\0'); nul != std::string_view::npos) {
    // Text in UTF-16 without a byte-order mark has a NUL beside nearly every ASCII character.
    const std::size_t n = std::min<std::size_t>(content.size(), 512);
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (content[i] == '\0') ++(i % 2 == 0 ? even : odd);
    }
    // True when NULs at offsets of one parity fill at least a quarter of the sample. "1\0 \0" has
    // two at odd offsets, and 2 * 4 >= 4; a lone NUL in 512 bytes gives 4 < 512 and is reported by
    // line instead.
    if (n >= 4 && std::max(even, odd) * 4 >= n)
      refuse("UTF-16 text; save it as ASCII or UTF-8 text");
    throw ReadError(file, line_of(content, nul),
                    "a NUL byte (offset " + std::to_string(nul) +
                        "): this is not a text record, or it is damaged");
  }
  const std::string_view text = without_eof_padding(content);
  if (const std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) {
    // The view is a prefix of content, so its offsets serve unchanged for line_of.
    throw ReadError(
        file, line_of(content, eof),
        "a DOS end-of-file byte (0x1A) followed by more text: the file is damaged or two "
        "files were joined; only padding at the very end is accepted");
  }
  // Without any LF, lone CRs are the line ends and are accepted.
  if (text.find('\n') != std::string_view::npos) {
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
      // A CR as the very last byte is let through, having no following byte to compare.
      if (cr + 1 < text.size() && text[cr + 1] != '\n') {
        throw ReadError(file, line_of(content, cr),
                        "mixed line endings: this line ends in a CR alone while others end in LF; "
                        "convert the file to one convention (for example with dos2unix)");
      }
    }
  }
}

}  // namespace torvek::records::detail
