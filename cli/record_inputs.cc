/*
 * Takes a list of record files from the command line to records ready for computing. The options
 * are bound first, make_read_options converts them once for all files, and read_records applies
 * the result to each file in turn. Option errors throw and stop everything, whereas a file that
 * fails is reported, noted in a list and skipped. describe_records then gives the surviving
 * records the names the tables show.
 */
#include "record_inputs.hpp"

#include <cstdint>
#include <map>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "diagnostics.hpp"
#include "strict_options.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {

// The fields of `o` are bound by reference, so it must outlive the parse. Defaults shown in the
// help are taken from `o` as it stands at this call.
void add_record_input_options(CLI::App& cmd, RecordInputOptions& o) {
  cmd.add_option("files", o.files, "Ground-acceleration records (any number; each is computed on its own)")
      ->required()
      ->type_name("FILE");
  cmd.add_option("--units", o.units,
                 "Acceleration unit of records that do not state one (default g); a unit stated in "
                 "the file wins")
      ->check(CLI::IsMember({"g", "m/s2", "cm/s2", "in/s2"}).description(""))
      ->type_name("g|m/s2|cm/s2|in/s2");
  cmd.add_option("--input-format", o.input_format, "Format of the records read; auto detects it from the content")
      ->check(CLI::IsMember({"auto", "peer", "cosmos", "csmip", "smc", "knet", "esm", "columns"}).description(""))
      ->type_name("auto|peer|cosmos|csmip|smc|knet|esm|columns")
      ->capture_default_str();
  add_positive_decimal_option(cmd, "--dt", o.dt, "Sample interval (s) of a plain file with one column, accelerations only")
      ->type_name("DT");
  add_whole_option(cmd, "--column", o.column, parameters::check_column,
                   "Which acceleration column of a plain column file, counting from 1 = the first after "
                   "the time column")
      ->type_name("N")
      ->default_str("1");
  // The check returns an empty string to accept a value and the error text to refuse it, so 0 is
  // turned down here.
  add_whole_option(cmd, "--max-input-size", o.max_input_mib,
                   [](std::int64_t mib) { return mib >= 1 ? std::string() : std::to_string(mib) + " is not a size of 1 MiB or more"; },
                   "Largest record file read, in MiB; a larger file (or an endless device) is refused")
      ->type_name("MIB")
      ->default_str(std::to_string(o.max_input_mib));
  add_positive_decimal_option(cmd, "--input-wait", o.input_wait,
                              "Seconds a FIFO or device may give no data before its read is given up")
      ->type_name("SECONDS")
      ->default_str(parameters::number_text(o.input_wait));
}

// Checks the format and unit names again through the reader's own parsers, so options filled in
// without the command line's checks still fail with a message naming the option.
records::ReadOptions make_read_options(const RecordInputOptions& o) {
  records::ReadOptions read;
  if (o.input_format != "auto") {
    const auto f = records::parse_format(o.input_format);
    if (!f) throw RecordInputError(fmt::format("--input-format: unknown format {}", o.input_format));
    read.format = *f;
  }
  if (!o.units.empty()) {
    const auto u = records::parse_unit(o.units);
    if (!u) throw RecordInputError(fmt::format("--units: unknown unit {}", o.units));
    // Set on both branches; read_records dereferences read.units and relies on it.
    read.units = *u;
  } else {
    // A file that states no unit (plain columns, most often) is taken to be in g; a note says so.
    read.units = records::Unit::g;
  }
  if (o.dt > 0) read.dt = o.dt;
  // Converts the user's count from 1 into the reader's column index.
  read.column = parameters::column_index(static_cast<std::int64_t>(o.column));
  // Shifting by 20 turns MiB into bytes, so 64 becomes 67108864. From 2^44 MiB on the shift would
  // overflow, and 2^44 itself would wrap to 0 bytes, so such sizes are held at the largest value
  // instead.
  read.max_bytes = o.max_input_mib > (UINT64_MAX >> 20) ? UINT64_MAX : o.max_input_mib << 20;
  read.wait_seconds = o.input_wait;
  return read;
}

// `read` should come from make_read_options for the same `o`, since the notes compare the two.
// Records come back in the order of the files, but with failures left out, so positions in the
// result need not match positions in o.files. Entries are appended to `unread`; what it already
// holds stays.
std::vector<records::Record> read_records(const RecordInputOptions& o, const records::ReadOptions& read,
                                          std::vector<UnreadFile>& unread) {
  const bool units_given = !o.units.empty();
  std::vector<records::Record> out;
  for (const std::string& file : o.files) {
    try {
      records::Record rec = records::read_record(file, read);
      // A record the readers accept may still be no record to compute a spectrum of.
      if (const std::string problem = parameters::check_record(rec.time, rec.accel); !problem.empty()) {
        throw records::ReadError(file, 0, problem);
      }
      // Fills in a unit only where the reader found none; one stated by the file is kept.
      if (rec.unit == records::Unit::unknown) rec.unit = *read.units;
      if (!o.quiet) {
        // No note is needed when the file is silent but --units was given, or when both agree.
        if (!rec.unit_from_file && !units_given) {
          diagnose(fmt::format("note: {} does not state its unit; read as g (give --units if it is not)", file));
        } else if (rec.unit_from_file && units_given && rec.unit != *read.units) {
          diagnose(fmt::format("note: {} states its unit as {}; --units {} does not apply to it", file,
                               records::unit_name(rec.unit), o.units));
        }
      }
      // Reached only when reading and checking succeeded, so no partly read record gets into the
      // result.
      out.push_back(std::move(rec));
    } catch (const records::ReadError& e) {
      // "FILE:LINE: MESSAGE", the form editors jump to; line 0 is about the whole file.
      const std::string message =
          e.line() == 0 ? fmt::format("{}: {}", e.file(), e.message()) : std::string(e.what());
      // The same text goes to stderr and into `unread`, so a later listing agrees with what the
      // user saw.
      diagnose(message);
      unread.push_back({file, message});
    } catch (const std::exception& e) {
      // Catches whatever else a single file may raise, so that the remaining files are still read.
      // The file name is added because a general exception need not mention it.
      diagnose(fmt::format("{}: {}", file, e.what()));
      unread.push_back({file, fmt::format("{}: {}", file, e.what())});
    }
  }
  return out;
}

std::vector<RecordInfo> describe_records(const std::vector<records::Record>& recs) {
  // Names are counted over all records before any is described, so that the first of two equal
  // names is also recognised as a duplicate.
  std::map<std::string, int> stems;
  for (const auto& r : recs) ++stems[r.name];
  std::vector<RecordInfo> out;
  for (const auto& r : recs) {
    RecordInfo info;
    // With a/x.txt and b/x.txt both named x, the count is 2 and each shows its path; a single x
    // keeps its short name. An empty name also falls back to the path, so no table row goes
    // unnamed.
    info.name = stems[r.name] > 1 || r.name.empty() ? r.path : r.name;
    info.path = r.path;
    info.format = r.format;
    info.unit = r.unit;
    info.unit_from_file = r.unit_from_file;
    info.samples = r.accel.size();
    info.description = r.description;
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace torvek::cli
