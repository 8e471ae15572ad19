/*
 * Defines the options that say how a record is read, and reads records by them, singly or from a
 * suite list. Option values stay in the user's terms, such as unit names and columns counted from
 * 1, until read_input_record translates them for the reader. That function then settles the unit,
 * checks the samples, applies any processing steps and prints notes. Suite records go through the
 * same path after the entry's own values have replaced the command's. Failures travel as
 * exceptions, which read_error_message turns into text naming the file.
 */
#include "record_input.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "choice_check.hpp"
#include "diagnostics.hpp"
#include "registry_choices.hpp"
#include "strict_options.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/parameters.hpp"
#include "torvek/processing.hpp"
#include "torvek/suite_list.hpp"
#include "torvek/units_policy.hpp"

namespace torvek::cli {

CLI::Option* add_units_option(CLI::App& cmd, std::string& units) {
  // The names and spellings the record readers know, refused in the words every front end uses.
  const CLI::Validator known([](std::string& text) { return records::unit_problem(text); }, "");
  return cmd
      .add_option(
          "--units", units,
          "Acceleration unit of records that do not state one (default g); a unit stated in "
          "the file wins")
      ->check(known)
      ->type_name("g|m/s2|cm/s2|in/s2");
}

// The offer decides which options a command shows. An option left out keeps its initial value in
// o, and read_input_record still uses that value.
void add_record_input_options(CLI::App& cmd, RecordInputOptions& o, const RecordInputOffer& offer) {
  add_units_option(cmd, o.units);
  cmd.add_option("--input-format", o.input_format,
                 "Format of the records read; auto detects it from the content")
      ->check(CLI::Validator(
          [](std::string& text) {
            // Every spelling the readers know (any case, the formats' other names such as AT2), as
            // Python's read_record takes them; any other name refused in the shared words.
            return records::parse_format(text)
                       ? std::string()
                       : parameters::check_choice(text, records::format_choices());
          },
          ""))
      ->type_name(choice_type_name(records::format_choices()))
      ->capture_default_str();
  add_positive_decimal_option(cmd, "--dt", o.dt, offer.dt_help)->type_name("DT");
  // Counted from 1 for the user; read_input_record converts the number to an index.
  add_whole_option(
      cmd, "--column", o.column, parameters::check_column,
      "Which acceleration column of a plain column file, counting from 1 = the first after "
      "the time column")
      ->type_name("N")
      ->default_str("1");
  if (offer.processing) add_processing_options(cmd, o.processing);
  add_whole_option(
      cmd, "--channel", o.channel, parameters::check_channel,
      "Which channel of a file holding several (COSMOS, CSMIP), counting from 1")
      ->type_name("N")
      ->default_str("1");
  cmd.add_flag("--strict", o.strict,
               "Refuse a record whose peak acceleration or sample interval looks read in the wrong "
               "unit (by default a warning)");
  // Commands without the limit options still read under the initial size and waiting limits held
  // in o.
  if (!offer.limits) return;
  add_whole_option(
      cmd, "--max-input-size", o.max_input_mib, parameters::check_max_input_size,
      "Largest record file read, in MiB; a larger file (or an endless device) is refused")
      ->type_name("MIB")
      ->default_str(std::to_string(o.max_input_mib));
  add_positive_decimal_option(
      cmd, "--input-wait", o.input_wait,
      "Seconds a FIFO or device may give no data before its read is given up")
      ->type_name("SECONDS")
      ->default_str(parameters::number_text(o.input_wait));
}

void add_spring_options(CLI::App& cmd, std::string& model, double& alpha, std::int32_t& nsub) {
  cmd.add_option("--model", model, "Spring law")
      ->check(choice_check(spring_law_choices()))
      ->type_name(choice_type_name(spring_law_choices()))
      ->capture_default_str();
  cmd.add_option("--alpha", alpha,
                 "Post-yield stiffness over elastic stiffness, " + laws_taking_alpha())
      ->type_name("ALPHA")
      ->capture_default_str();
  // The default is shown from the caller's variable, so each command can start with its own number
  // of sub-steps.
  add_whole_option(cmd, "--nsub,-n", nsub, parameters::check_nsub,
                   "Integration sub-steps per sample interval, 1 or more (as for spectra)")
      ->type_name("N")
      ->default_str(std::to_string(nsub));
}

void add_law_options(CLI::App& cmd, LawOptions& o) {
  // With take_all a repeated option collects all its values instead of being refused;
  // apply_law_options splits the comma-separated ones later.
  cmd.add_option("--law-param", o.law_params,
                 "Parameters of the spring law as name=value, e.g. cap_ductility=4,residual=0.2 "
                 "(comma-separated or repeated; the others take their defaults): " + law_parameters_help())
      ->type_name("PARAM")
      ->take_all();
  cmd.add_option("--pdelta", o.pdelta,
                 "P-Delta stability coefficient theta, 0 <= theta < 1: the spring force loses "
                 "theta k u, so the post-yield slope is (alpha - theta) k (every law but " +
                     std::string(spring_laws().front().name) + ")")
      ->type_name("THETA")
      ->capture_default_str();
}

void apply_law_options(const LawOptions& o, SpringParameters& spring) {
  spring.pdelta = o.pdelta;
  // Cleared first so that applying the options again replaces the parameters instead of adding
  // them twice.
  spring.law_parameters.clear();
  // Each value may hold several, comma-separated: --law-param cap_ductility=4,residual=0.2.
  for (const std::string& text : o.law_params) {
    std::size_t start = 0;
    // Cuts the text at each comma. For "cap_ductility=4,residual=0.2" the comma is at 15, so the
    // first piece is characters 0 to 14 and the next search starts at 16; finding no comma, it
    // takes the rest and stops. An empty piece, as after a trailing comma, also goes to
    // parse_law_parameter.
    for (;;) {
      const std::size_t comma = text.find(',', start);
      spring.law_parameters.push_back(parse_law_parameter(
          std::string_view(text).substr(start, comma == std::string::npos ? comma : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
}

// Rewrites a parameter message so that it names the option typed: "law parameter residual: ..."
// becomes "--law-param residual: ...", and a message starting with "alpha" starts with "--alpha"
// instead.
std::string option_message(const std::string& message) {
  const std::string law = "law parameter ";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (message.rfind(law, 0) == 0) return "--law-param " + message.substr(law.size());
  return "--" + message;
}

records::Record read_input_record(const std::string& file, const RecordInputOptions& o,
                                  bool quiet) {
  records::ReadOptions read;
  // When the text names no particular format, read.format keeps its default.
  if (const auto f = records::parse_format(o.input_format)) read.format = std::string(*f);
  const bool units_given = !o.units.empty();
  // Set even when no unit was given, because the fallback further down dereferences read.units.
  read.units = records::Unit::g;
  if (units_given) {
    const auto u = records::parse_unit(o.units);
    if (!u) throw std::invalid_argument(fmt::format("--units: unknown unit {}", o.units));
    read.units = *u;
  }
  // Zero or less means that no interval was given, and the reader's default then stands.
  if (o.dt > 0) read.dt = o.dt;
  read.column = parameters::column_index(o.column);
  read.channel = parameters::column_index(o.channel);
  // Shifting by 20 turns MiB into bytes, so 64 becomes 67108864. A value above UINT64_MAX >> 20
  // would lose its top bits in the shift and give a far smaller limit, so it is held at the
  // maximum instead.
  read.max_bytes = o.max_input_mib > (UINT64_MAX >> 20) ? UINT64_MAX : o.max_input_mib << 20;
  read.wait_seconds = o.input_wait;
  records::Record rec = records::read_record(file, read);
  // Only a missing unit is filled in, so a unit stated in the file wins. This has to come before
  // the plausibility test, which judges the values by their unit.
  if (rec.unit == records::Unit::unknown) rec.unit = *read.units;
  // The same record checks as every front end: samples, spacing and some motion.
  if (const std::string problem = parameters::check_record(rec.time, rec.accel); !problem.empty()) {
    throw std::invalid_argument(problem);
  }
  // What real motions reach (torvek/units_policy.hpp): outside it, most likely a unit slip.
  if (const std::string problem = records::plausibility_problem(rec, rec.unit); !problem.empty()) {
    if (o.strict) throw records::ReadError(file, 0, problem + " (refused by --strict)");
    diagnose(fmt::format("warning: {}: {}", file, problem));
  }
  // Processing comes after the plausibility test, so that test sees the motion as recorded. The
  // result is checked again because the steps replace both time and acceleration.
  if (any_processing(o.processing.steps)) {
    ProcessedRecord processed = process_record(rec.time, rec.accel, o.processing.steps);
    rec.time = std::move(processed.time);
    rec.accel = std::move(processed.accel);
    if (const std::string problem = parameters::check_record(rec.time, rec.accel);
        !problem.empty()) {
      throw std::invalid_argument("after processing: " + problem);
    }
  }
  if (!quiet) {
    // A note appears when the unit had to be assumed, or when --units disagrees with the file. If
    // both name the same unit there is nothing to say.
    if (!rec.unit_from_file && !units_given) {
      diagnose(fmt::format(
          "note: {} does not state its unit; read as g (give --units if it is not)", file));
    } else if (rec.unit_from_file && units_given && rec.unit != *read.units) {
      diagnose(fmt::format("note: {} states its unit as {}; --units {} does not apply to it", file,
                           records::unit_name(rec.unit), o.units));
    }
  }
  return rec;
}

records::Record read_suite_record(const std::string& list, const records::SuiteEntry& entry,
                                  const RecordInputOptions& options, bool quiet) {
  // Works on a copy, so the values of one entry do not carry over to the next.
  RecordInputOptions row = options;
  if (entry.unit) row.units = std::string(records::unit_name(*entry.unit));
  if (entry.dt) row.dt = *entry.dt;
  // Entries hold an index from 0 while the options count from 1, so index 0 is passed on as 1 and
  // converted back in read_input_record.
  if (entry.column) row.column = *entry.column + 1;
  if (entry.channel) row.channel = *entry.channel + 1;
  try {
    records::Record rec = read_input_record(entry.file, row, quiet);
    // The entry is applied after read_input_record has made its checks, hence the second check of
    // the samples.
    records::apply_suite_entry(entry, rec);
    if (const std::string problem = parameters::check_record(rec.time, rec.accel);
        !problem.empty()) {
      throw std::invalid_argument(problem);
    }
    return rec;
  } catch (const std::exception& e) {
    // Whatever was thrown leaves as a runtime_error that starts with the list and its line, the
    // type read_suite_records catches to go on with the next entry.
    throw std::runtime_error(
        fmt::format("{}:{}: {}", list, entry.line, read_error_message(entry.file, e)));
  }
}

std::vector<std::string> suite_list_inputs(const std::string& list) {
  // The list itself counts as an input and comes first, followed by the files it names in list
  // order.
  std::vector<std::string> files{list};
  for (const records::SuiteEntry& entry : records::read_suite_list(list)) files.push_back(entry.file);
  return files;
}

std::vector<records::Record> read_suite_records(const std::string& list,
                                                const RecordInputOptions& options, bool quiet,
                                                std::vector<std::string>& unread_paths,
                                                std::vector<std::string>& unread_messages) {
  std::vector<records::Record> out;
  // The list is read outside the try block, so an error in the list itself ends the call, while a
  // record that cannot be read is only reported and skipped.
  for (const records::SuiteEntry& entry : records::read_suite_list(list)) {
    try {
      out.push_back(read_suite_record(list, entry, options, quiet));
    } catch (const std::runtime_error& e) {
      diagnose(e.what());
      // The two vectors are appended to in step, so the same index gives a file and its message;
      // entries already there are kept.
      unread_paths.push_back(entry.file);
      unread_messages.push_back(e.what());
    }
  }
  return out;
}

// A ReadError already knows its file, so it is not prefixed again. Other exceptions carry only the
// reason and get the name here, as in "rec.txt: after processing: ...".
std::string read_error_message(const std::string& file, const std::exception& error) {
  if (const auto* e = dynamic_cast<const records::ReadError*>(&error)) {
    return e->line() == 0 ? fmt::format("{}: {}", e->file(), e->message()) : std::string(e->what());
  }
  return fmt::format("{}: {}", file, error.what());
}

}  // namespace torvek::cli
