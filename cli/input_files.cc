#include "input_files.hpp"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "registry_choices.hpp"
#include "torvek/records.hpp"

namespace torvek::cli {
namespace {

namespace fs = std::filesystem;

// Asked only about names that do not exist, so an existing file called rec[1].txt is taken
// literally.
bool is_pattern(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }

// Files that sit beside records in a suite's directory and are never records themselves (notes,
// tables, pictures, archives); some are text a lenient detector could mistake for a header.
bool is_other_document(const fs::path& path) {
  static const std::set<std::string> kOthers = {
      ".md",   ".rst", ".pdf", ".html", ".htm", ".json", ".xml",  ".png", ".svg", ".jpg",
      ".jpeg", ".zip", ".tar", ".xlsx", ".xls", ".ods",  ".docx", ".py",  ".sh",  ".csv"};
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kOthers.count(ext) != 0;
}

// Why a file in a directory is not taken as a record, or "" when it is: its content (the first
// 16 MiB are plenty to tell) must be detected as one of the readers' formats.
std::string unsupported_reason(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot be opened";
  std::string content(std::size_t{16} << 20, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // A file shorter than the buffer ends the read early; cutting to the count read removes the zero
  // padding before the format is detected.
  content.resize(static_cast<std::size_t>(in.gcount()));
  if (content.empty()) return "empty";
  // Tested before format detection so that the note can name the remedy. The casts matter where
  // char is signed: 0x8b would otherwise compare as a negative number.
  if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0x1f &&
      static_cast<unsigned char>(content[1]) == 0x8b) {
    return "gzip-compressed (decompress it first)";
  }
  if (!records::detect_format(content)) return "format not recognised";
  return {};
}

}  // namespace

std::string file_identity(const std::string& file) {
  // A hard link has a name of its own but the inode of the file it links to: only the device and
  // inode number say that two names are one file.
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    return fmt::format("inode {}:{}", static_cast<std::uintmax_t>(info.st_dev),
                       static_cast<std::uintmax_t>(info.st_ino));
  }
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  return "path " + (ec ? file : canonical.string());
}

ExpandedInputs expand_inputs(const std::vector<std::string>& arguments) {
  ExpandedInputs out;
  std::set<std::string> seen;
  auto add = [&](const std::string& file, bool from_expansion) {
    if (!from_expansion) {
      out.files.push_back(file);  // an explicit repeat is the caller's to refuse
      seen.insert(file_identity(file));
      return;
    }
    if (!seen.insert(file_identity(file)).second) {
      out.notes.push_back(fmt::format("skipped {}: already given", file));
      return;
    }
    out.files.push_back(file);
  };

  for (const std::string& argument : arguments) {
    std::error_code ec;
    if (fs::is_directory(argument, ec)) {
      std::vector<fs::path> entries;
      for (const auto& entry : fs::directory_iterator(argument, ec))
        entries.push_back(entry.path());
      if (ec)
        throw std::invalid_argument(
            fmt::format("{}: cannot list the directory: {}", argument, ec.message()));
      std::sort(entries.begin(), entries.end());
      std::size_t taken = 0;
      for (const fs::path& path : entries) {
        const std::string name = path.filename().string();
        std::string reason;
        if (!name.empty() && name[0] == '.') {
          reason = "hidden file";
        } else if (fs::is_directory(path, ec)) {
          reason = "a directory (directories are not searched recursively)";
        } else if (!fs::is_regular_file(path, ec)) {
          reason = "not a regular file";
        } else if (is_other_document(path)) {
          reason = fmt::format("a {} file, not a record", path.extension().string());
        } else {
          reason = unsupported_reason(path);
        }
        if (!reason.empty()) {
          out.notes.push_back(fmt::format("skipped {}: {}", path.string(), reason));
          continue;
        }
        add(path.string(), true);
        ++taken;
      }
      if (taken == 0) {
        throw std::invalid_argument(
            fmt::format("{}: the directory holds no record file of a supported format "
                        "({})",
                        argument, input_format_names()));
      }
    } else if (!fs::exists(argument, ec) && is_pattern(argument)) {
      glob_t matches{};
      const int status = ::glob(argument.c_str(), GLOB_NOSORT, nullptr, &matches);
      std::vector<std::string> paths(matches.gl_pathv, matches.gl_pathv + matches.gl_pathc);
      ::globfree(&matches);
      if (status == GLOB_NOMATCH || paths.empty()) {
        throw std::invalid_argument(fmt::format("{}: no file matches the pattern", argument));
      }
      if (status != 0)
        throw std::invalid_argument(fmt::format("{}: the pattern could not be expanded", argument));
      std::sort(paths.begin(), paths.end());
      std::size_t taken = 0;
      for (const std::string& path : paths) {
        if (fs::is_directory(path, ec)) {
          out.notes.push_back(
              fmt::format("skipped {}: a directory (patterns take files only)", path));
          continue;
        }
        add(path, true);
        ++taken;
      }
      if (taken == 0)
        throw std::invalid_argument(
            fmt::format("{}: the pattern matches directories only", argument));
    } else {
      add(argument, false);
    }
  }
  return out;
}

}  // namespace torvek::cli
