/*
 * Turns each input record into one processed text file in an output directory. The subcommand's
 * options are bound to a shared options object, which the returned command later hands to the run.
 * A run first settles every output name, then reads and processes all records, and only then
 * creates the directory and writes, so a naming conflict or a run without a usable record leaves
 * nothing behind. A record that fails is reported and skipped, and the exit status tells a partial
 * result from a complete one.
 */
#include "process_command.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "diagnostics.hpp"
#include "processing_options.hpp"
#include "torvek/parameters.hpp"

namespace torvek::cli {
namespace fs = std::filesystem;

namespace {

constexpr const char* kProcessFooter = R"(
Each record is written to DIR/NAME.txt (NAME: the record file's name without its extension) as
plain columns: '#' header lines saying where the record came from and every step done, in order,
then a heading "time[s] accel[UNIT]" (the record's own unit; nothing is converted) and one row
"time accel" per sample. Every torvek command reads the file back as it is (the columns format).
With no processing option the record is only rewritten in that format.
)";

}  // namespace

// Builds the whole file in memory and hands it over in one fwrite, so a short count is the single
// sign of failure to test for. The unit printed is that of the source record, since processing
// leaves it unchanged.
bool write_processed_record(const records::Record& source, const ProcessedRecord& processed,
                            std::FILE* out) {
  std::string text = "# torvek processed record\n";
  text += fmt::format("# source: {}\n", source.path);
  text += fmt::format("# source format: {}; unit: {}\n", source.format,
                      records::unit_name(source.unit));
  if (processed.steps.empty()) text += "# steps: none (the record as read)\n";
  for (std::size_t i = 0; i < processed.steps.size(); ++i) {
    text += fmt::format("# step {}: {}\n", i + 1, processed.steps[i]);
  }
  text += fmt::format("# samples: {}\n", processed.time.size());
  text += fmt::format("time[s] accel[{}]\n", records::unit_name(source.unit));
  for (std::size_t i = 0; i < processed.time.size(); ++i) {
    text += fmt::format("{} {}\n", processed.time[i], processed.accel[i]);
  }
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

Command add_process_command(CLI::App& program) {
  // Shared ownership is needed because the options are filled in during parsing, after this
  // function has returned, and read later still when the command runs. The lambda's copy of the
  // pointer keeps them alive.
  auto o = std::make_shared<ProcessOptions>();
  CLI::App* cmd = program.add_subcommand(
      "process",
      "Process records (resample, baseline, taper, pad, Butterworth filter) and write them");
  cmd->add_option("files", o->files, "Ground-acceleration records, directories or quoted patterns")
      ->required()
      ->type_name("FILE");
  RecordInputOffer offer;
  offer.processing = true;
  add_record_input_options(*cmd, o->input, offer);
  cmd->add_option("-o,--output", o->output_dir,
                  "Directory the processed records are written to (made if missing)")
      ->required()
      ->type_name("DIR");
  cmd->add_flag("-q,--quiet", o->quiet, "No notes on stderr (errors still shown)");
  cmd->footer(std::string(kProcessFooter) + kProcessingHelp);
  return {cmd, [o] { return run_process(*o); }};
}

int run_process(const ProcessOptions& given) {
  // Copied because expand_record_arguments replaces the file arguments in place with the files
  // they stand for.
  ProcessOptions o = given;
  if (!expand_record_arguments(o.files, o.quiet)) return kExitUsage;
  // Where each record goes: one name per record, never an input.
  std::vector<std::string> outputs;
  try {
    check_outputs_spare_inputs(o.files, "", "", "");
    std::map<std::string, std::string> by_name;
    for (const std::string& file : o.files) {
      // The stem drops the directory and the last extension, so a/rec.AT2 and b/rec.AT2 both map
      // to DIR/rec.txt. The emplace then keeps the first file, which lets the error name both.
      const fs::path target = fs::path(o.output_dir) / (fs::path(file).stem().string() + ".txt");
      const auto [it, fresh] = by_name.emplace(target.string(), file);
      if (!fresh) {
        throw UsageError{fmt::format("{} and {} would both be written to {}", it->second, file,
                                     target.string())};
      }
      // Each target is compared with every input, not just its own: with -o out, the input
      // out/b.txt would be replaced by the result of data/b.AT2 as well.
      for (const std::string& input : o.files) {
        if (same_file(input, target)) {
          throw UsageError{fmt::format("-o {}: {} would overwrite an input record", o.output_dir,
                                       target.string())};
        }
      }
      outputs.push_back(target.string());
    }
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  // The records read as they are; the steps are done here, so that their account goes into the
  // header.
  RecordInputOptions read = o.input;
  // Without this reset read_input_record would apply the steps too, and process_record below would
  // apply them a second time.
  read.processing.steps = ProcessingSteps{};
  std::vector<records::Record> recs;
  std::vector<ProcessedRecord> done;
  std::vector<std::string> paths;
  bool any_failed = false;
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    try {
      records::Record rec = read_input_record(o.files[i], read, o.quiet);
      ProcessedRecord p = process_record(rec.time, rec.accel, o.input.processing.steps);
      // The check made while reading covered only the samples as read, so the processed ones are
      // checked before they count as done.
      if (const std::string problem = parameters::check_record(p.time, p.accel); !problem.empty()) {
        throw std::invalid_argument("after processing: " + problem);
      }
      // The three vectors grow together, and only once nothing more can be refused, so one index
      // fits them all. If the second of three files fails, paths holds outputs[0] and outputs[2].
      recs.push_back(std::move(rec));
      done.push_back(std::move(p));
      paths.push_back(outputs[i]);
    } catch (const std::exception& e) {
      say("{}", read_error_message(o.files[i], e));
      any_failed = true;
    }
  }
  if (recs.empty()) {
    say("no record could be read and processed; nothing written");
    return kExitNoRecord;
  }
  // The directory is made only when there is something to put in it.
  std::error_code ec;
  // A directory that already exists is not an error here.
  fs::create_directories(o.output_dir, ec);
  if (ec) {
    say("-o {}: cannot make the directory: {}", o.output_dir, ec.message());
    return kExitOutput;
  }
  CommandOutputs files;
  if (!files.open(paths)) return kExitOutput;
  std::vector<CommandOutputs::Writer> writers;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    // The index is captured by value because the writers run after the loop has ended; recs and
    // done can be taken by reference since they outlive the write and no longer grow.
    writers.push_back(
        [&, i](std::FILE* out) { return write_processed_record(recs[i], done[i], out); });
  }
  const int written = files.write(writers, CommandOutputs::Writer());
  if (written != kExitOk) return written;
  if (!o.quiet) say("note: {} processed record(s) written to {}", recs.size(), o.output_dir);
  // A failed record does not stop the others from being written, but the status still reports it.
  return any_failed ? kExitPartial : kExitOk;
}

}  // namespace torvek::cli
