// Readers for the ground-motion record formats engineers have: PEER NGA .AT2, COSMOS V2, the
// California (CSMIP/CDMG) V2 format, USGS SMC, K-NET/KiK-net ASCII, ESM ASCII and plain columns.
//
// These are front-end helpers beside the core: the spectrum routines take plain arrays and never
// depend on this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvek::records {

// A record format is named by its entry in record_formats() ("peer", "cosmos", "csmip", "smc",
// "knet", "esm", "columns"), or "auto" for detection from the content: names rather than an
// enumeration, so that a new format is one registry entry and callers speak the names the command
// line and Python speak.
inline constexpr std::string_view kAutomaticFormat = "auto";

enum class Unit { unknown, g, m_s2, cm_s2, in_s2 };

// Standard gravity in each unit, for the strength coefficient Cy = Fy / g: 1, 9.80665, 980.665 and
// 9.80665 / 0.0254. Throws std::invalid_argument for Unit::unknown.
double standard_gravity(Unit unit);
std::string_view unit_name(Unit unit);             // "g", "m/s2", "cm/s2", "in/s2"
std::optional<Unit> parse_unit(std::string_view);  // those names and common spellings: G, gal,
                                                   // cm/sec/sec, cm/s^2, m/s**2, in/sec2, ...
// "" when parse_unit knows the text, else why not: the reason every front end gives for a unit it
// is handed.
std::string unit_problem(std::string_view text);
// The canonical name of a format from its name or another common spelling, case-insensitive ("AT2"
// -> "peer", "automatic" -> "auto"), or nullopt.
std::optional<std::string_view> parse_format(std::string_view);

// One record format the readers know: its name and a description for messages ("PEER NGA .AT2").
struct FormatInfo {
  std::string_view name;
  std::string_view description;
};

// Every format the readers know, in listing order (the order of messages and choices).
std::span<const FormatInfo> record_formats();

// The names a front end takes for the format of the records it reads: "auto" (detect it from the
// content), then the name of every format of record_formats(), in the same order.
std::span<const std::string_view> format_choices();

// The largest file read_record takes by default: 256 MiB. A record file is some megabytes at most
// (a million samples of text is about 20 MB); the limit keeps a wrong file or an endless device
// from taking the machine's memory. ReadOptions::max_bytes raises it.
inline constexpr std::uint64_t kDefaultMaxInputBytes = std::uint64_t{256} << 20;

// How long read_record waits for data from a FIFO, a device or a socket that gives none, by
// default.
inline constexpr double kDefaultInputWaitSeconds = 30.0;

struct ReadOptions {
  // A name parse_format takes; read_record refuses (ReadError) one it does not.
  std::string format = std::string(kAutomaticFormat);
  // The unit of a file that does not state one (plain columns without a unit in their heading, an
  // ESM file without UNITS). It overrides nothing a file states. Plain columns default to g.
  std::optional<Unit> units;
  std::optional<double>
      dt;  // time step of a one-column file (ignored where the file has a time base)
  std::size_t column = 0;  // plain columns: which acceleration column (0 = the first after time)
  std::size_t channel =
      0;  // COSMOS and CSMIP files holding several channels: which one (0 = first)
  std::uint64_t max_bytes = kDefaultMaxInputBytes;  // read_record refuses a larger file
  // read_record on a FIFO, a character device or a socket: give up when no byte arrives (or no
  // writer opens a FIFO) for this many seconds. Regular files are never waited on.
  double wait_seconds = kDefaultInputWaitSeconds;
};

struct Record {
  std::string name;  // file stem, for legends and tables
  std::string path;  // as given
  std::string format;  // the canonical name of the format it was read as ("peer", "columns", ...)
  Unit unit = Unit::unknown;    // of `accel`, as read (not converted); always set by the readers
  bool unit_from_file = false;  // true where the header stated the unit (or the format fixes it:
                                // SMC and CSMIP V2 are cm/s/s, K-NET's scale factor is in gal)
  std::vector<double> time;     // seconds; i * DT where the file gives only NPTS and DT
  std::vector<double> accel;    // in `unit`
  std::string description;      // event / station / component where the header gives them
};

// A read failure, with the file and the 1-based line it happened on (0 when it concerns the whole
// file). what() reads "FILE:LINE: MESSAGE", or "FILE: MESSAGE" for line 0. Every parser failure is
// a ReadError: bad numbers, truncated data, a sample count that disagrees with the header, a
// missing time step, an unknown unit, an empty file, a format that cannot be told.
class ReadError : public std::runtime_error {
 public:
  ReadError(std::string file, std::size_t line, std::string message);
  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  std::size_t line_;
  std::string message_;
};

// Reads a record file. The file's bytes are taken as they are: LF or CR LF line ends (CR alone in a
// file without LF), a missing final newline and DOS end-of-file bytes (0x1A) at the very end are
// all fine. Refused with a message saying what the file is: a directory, a file beyond max_bytes, a
// compressed file (gzip, bzip2, xz, zstd), a zip archive, UTF-16 or UTF-32 text, a NUL byte, an
// end-of-file byte followed by more text, a lone CR line break in a file of LF lines, decimal
// commas or thousands separators in plain columns. FIFOs and devices are read as streams, up to
// max_bytes and for as long as data keep coming (wait_seconds).
Record read_record(const std::filesystem::path& path, const ReadOptions& options = {});

// Parses a record held in memory; `name` stands for the file in messages. The content checks of
// read_record apply, except the size limit.
Record parse_record(std::string_view content, std::string_view name,
                    const ReadOptions& options = {});

// The name of the format the content looks like, or nullopt.
std::optional<std::string_view> detect_format(std::string_view content);

}  // namespace torvek::records
