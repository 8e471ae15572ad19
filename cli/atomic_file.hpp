// Output files that appear whole or not at all.
//
// A spectrum run can take minutes, and a table that was cut short by a full disk, a crash or a
// Ctrl-C looks like a valid table with fewer periods. So every file the command line writes goes
// to a temporary file beside its target (same directory, hence same file system, so the final
// rename is atomic) and is renamed into place only once it is complete.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace torvek::cli {

// A file could not be created, written or moved into place. what() names the file.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AtomicFile {
 public:
  // Creates the temporary file now, so that an unwritable target is reported before any work.
  explicit AtomicFile(std::filesystem::path target);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // removes the temporary file unless commit() succeeded

  std::FILE* stream() { return stream_; }
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

  // Flushes, closes and renames the temporary file onto the target. Throws OutputError.
  void commit();

 private:
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::FILE* stream_ = nullptr;
  int slot_ = -1;  // entry in the table the signal handler cleans up
  bool committed_ = false;
};

}  // namespace torvek::cli
