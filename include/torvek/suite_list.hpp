// A suite list: the records of a suite as engineers keep them, one row per record in a CSV file
// with a heading row naming its columns, in any order:
//
//   file        the record file (required); a relative path is taken against the list's folder
//   unit        its acceleration unit where the file states none (g, m/s2, cm/s2, in/s2, gal, ...)
//   dt          the sample interval (s) of a one-column file
//   column      which acceleration column of a plain column file, from 1
//   channel     which channel of a file holding several (COSMOS, CSMIP), from 1
//   scale       a factor every acceleration is multiplied by (default 1)
//   component   the name the tables give the record (default: the file's stem)
//   station     a station or pair id, kept with the record; the two rows sharing one form a pair
//               of horizontal components (suite_pairs)
//
// Empty cells take the default; blank lines and lines starting with '#' are skipped. Every problem
// is a ReadError naming the list and its line. The command line (--suite) and Python
// (torvek.read_suite) read lists with this parser.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/records.hpp"

namespace torvek::records {

inline constexpr std::array<std::string_view, 8> kSuiteColumns = {
    "file", "unit", "dt", "column", "channel", "scale", "component", "station"};

struct SuiteEntry {
  std::string file;      // resolved against the list's folder
  std::size_t line = 0;  // the row's line in the list, from 1
  std::optional<Unit> unit;
  std::optional<double> dt;
  std::optional<std::size_t> column;   // 0-based, as ReadOptions::column
  std::optional<std::size_t> channel;  // 0-based, as ReadOptions::channel
  double scale = 1.0;
  std::string component;
  std::string station;
};

// The rows of a list's text; `list_path` names the list in errors and gives the folder that
// relative files are taken against.
std::vector<SuiteEntry> parse_suite_list(std::string_view text, const std::string& list_path);

// Reads the list at `path` (ReadError when it cannot be read).
std::vector<SuiteEntry> read_suite_list(const std::string& path);

// The read options of a row: `base` with what the row states put over it.
ReadOptions suite_read_options(const SuiteEntry& entry, ReadOptions base);

// A record read by its row: scaled by the row's factor, named by its component when it has one.
void apply_suite_entry(const SuiteEntry& entry, Record& record);

// Two rows of a list taken as the horizontal components of one station: indices into the rows,
// H1 the row that comes first in the list.
struct SuitePair {
  std::size_t h1 = 0, h2 = 0;
};

// The pairs of a list's rows: the rows sharing a station id, in the order their first row comes.
// Every row must name a station, and every station must have exactly two rows; otherwise a
// ReadError names the list and the line of the row at fault (a row without a station, the one row
// of a station, or a station's third row).
std::vector<SuitePair> suite_pairs(const std::vector<SuiteEntry>& entries,
                                   const std::string& list_path);

}  // namespace torvek::records
