// Output files that appear whole or not at all, without harming what the name already is.
//
// A spectrum run can take minutes, and a table that was cut short by a full disk, a crash or a
// Ctrl-C looks like a valid table with fewer periods. So a file the command line writes goes to a
// temporary file beside its target (same directory, hence same file system, so the final rename is
// atomic) and is renamed into place only once it is complete. What the name stands for decides how:
//
//   a new name, or a regular file     the temporary file is renamed over it; an existing file's
//                                     permissions (and its owner and group, where the user may set
//                                     them) are kept
//   a symbolic link                   followed (through any chain) to the file it names, which is
//                                     written as above; the link stays a link. A dangling link
//                                     creates the file it points to
//   a regular file with hard links    written through, so that every name keeps seeing the same
//                                     file: the result is first completed in a temporary file and
//                                     then copied into the target in place, after the room for it
//                                     is reserved in the target, so a disk too full for the new
//                                     content leaves the old content whole
//   a FIFO, a character or block      written directly, as a stream, like `cat > name`: opening a
//   device, any other special file    FIFO waits for its reader; nothing is renamed or removed
//   a directory                       refused
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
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

  // Flushes and closes the file and puts it in place (rename, copy in place, or nothing more for a
  // special file). Throws OutputError. The same as commit_together() of this file alone.
  void commit();

  // The file that is written in the end: the target with its symbolic links followed.
  const std::filesystem::path& destination() const { return destination_; }

  enum class Kind { replace, write_through, direct };
  Kind kind() const { return kind_; }

 private:
  friend void commit_together(std::span<AtomicFile* const> files);

  // The steps of commit_together(): finish() completes the data and reserves the room a file
  // written through needs, changing nothing visible; install() puts the file in place;
  // undo_install() puts the old one back where that is possible (false where it is not);
  // settle() drops what is left of the old file.
  void finish();
  void install();
  bool undo_install() noexcept;
  void settle() noexcept;

  void discard() noexcept;
  void release_lock() noexcept;
  void open_temporary(const std::filesystem::path& dir);
  void reserve_destination();
  void copy_into_destination();

  // How install() put the file in place, which says whether undo_install() can take it back.
  enum class Installed { none, exchanged, created, replaced, overwritten };

  std::filesystem::path target_;
  std::filesystem::path destination_;
  Kind kind_ = Kind::replace;
  std::filesystem::path temporary_;
  std::FILE* stream_ = nullptr;
  int slot_ = -1;     // entry in the table the signal handler cleans up
  int lock_fd_ = -1;  // holds the temporary file's lock, which tells later runs it is not stale
  int destination_fd_ = -1;  // a file written through, its room reserved, between the steps
  Installed installed_ = Installed::none;
  bool finished_ = false;
  bool committed_ = false;
};

// Commits the files (nullptr entries are skipped) while holding an exclusive lock (flock) on each
// directory they are put in, so that two runs writing the same table and plot at the same time
// leave both files from the same run: the one that commits last. All or none: every file is
// completed (and the room for a file written through reserved) before any is put in place, and a
// failure while putting them in place puts the old files back. Throws OutputError, whose message
// names any file that is in place all the same (one written as a stream, or one whose old content
// could not be put back), or says that no output was installed.
void commit_together(std::initializer_list<AtomicFile*> files);
void commit_together(std::span<AtomicFile* const> files);  // null entries are skipped

}  // namespace torvek::cli
