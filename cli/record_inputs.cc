#include "record_inputs.hpp"

#include <map>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace torvek::cli {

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
  cmd.add_option("--dt", o.dt, "Sample interval (s) of a plain file with one column, accelerations only")
      ->check(CLI::Validator(CLI::PositiveNumber).description(""))
      ->type_name("DT");
  cmd.add_option("--column", o.column,
                 "Which acceleration column of a plain column file, counting from 1 = the first after "
                 "the time column")
      ->check(CLI::Validator(CLI::PositiveNumber).description(""))
      ->type_name("N")
      ->capture_default_str();
}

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
    read.units = *u;
  } else {
    // A file that states no unit (plain columns, most often) is taken to be in g; a note says so.
    read.units = records::Unit::g;
  }
  if (o.dt > 0) read.dt = o.dt;
  read.column = o.column - 1;
  return read;
}

std::vector<records::Record> read_records(const RecordInputOptions& o, const records::ReadOptions& read,
                                          std::vector<UnreadFile>& unread) {
  const bool units_given = !o.units.empty();
  std::vector<records::Record> out;
  for (const std::string& file : o.files) {
    try {
      records::Record rec = records::read_record(file, read);
      if (rec.unit == records::Unit::unknown) rec.unit = *read.units;
      if (!o.quiet) {
        if (!rec.unit_from_file && !units_given) {
          fmt::print(stderr, "torvek: note: {} does not state its unit; read as g (give --units if it is not)\n",
                     file);
        } else if (rec.unit_from_file && units_given && rec.unit != *read.units) {
          fmt::print(stderr, "torvek: note: {} states its unit as {}; --units {} does not apply to it\n", file,
                     records::unit_name(rec.unit), o.units);
        }
      }
      out.push_back(std::move(rec));
    } catch (const records::ReadError& e) {
      // "FILE:LINE: MESSAGE", the form editors jump to; line 0 is about the whole file.
      const std::string message =
          e.line() == 0 ? fmt::format("{}: {}", e.file(), e.message()) : std::string(e.what());
      fmt::print(stderr, "torvek: {}\n", message);
      unread.push_back({file, message});
    } catch (const std::exception& e) {
      fmt::print(stderr, "torvek: {}: {}\n", file, e.what());
      unread.push_back({file, fmt::format("{}: {}", file, e.what())});
    }
  }
  return out;
}

std::vector<RecordInfo> describe_records(const std::vector<records::Record>& recs) {
  std::map<std::string, int> stems;
  for (const auto& r : recs) ++stems[r.name];
  std::vector<RecordInfo> out;
  for (const auto& r : recs) {
    RecordInfo info;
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
