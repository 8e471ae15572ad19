// The record arguments of a command: files, directories and glob patterns, expanded to files.
//
//   FILE      taken as it is (a missing or unreadable file is reported when it is read)
//   DIR       the supported record files directly in it, by name; sub-directories, hidden files,
//             documents beside the records (.md, .pdf, .csv, .json, pictures, archives, ...) and
//             files whose format is not recognised are skipped, each with a note saying why
//   PATTERN   a glob pattern (*, ?, [...]) quoted from the shell, for shells and scripts that pass
//   it
//             on unexpanded; every regular file it matches, by name. A pattern that matches
//             nothing is an error.
//
// The order is that of the arguments; within a directory or a pattern, the byte order of the
// names (so the same suite is always computed and tabulated in the same order). A file reached
// twice is taken once, with a note; "twice" compares files, not names: a symbolic link, `./a.txt`
// and a hard link to the same record are the same file.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace torvek::cli {

struct ExpandedInputs {
  std::vector<std::string> files;
  std::vector<std::string> notes;  // what was skipped, and why
};

// Throws std::invalid_argument for a pattern that matches nothing or a directory that holds no
// supported file.
ExpandedInputs expand_inputs(const std::vector<std::string>& arguments);

// What tells two record arguments apart: the device and inode of the file they name (links
// followed), or the name made canonical for a file that cannot be examined.
std::string file_identity(const std::string& file);

}  // namespace torvek::cli
