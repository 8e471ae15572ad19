// libFuzzer harness for the record readers. Built once per format entry point (TORVEK_FUZZ_FORMAT
// names the format as the registry does; "auto" also exercises detection). Any outcome other than a well-formed
// record or a ReadError is a bug: a crash, a sanitizer report, another exception (which aborts
// here as uncaught), or a record that breaks the invariants checked below.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "torvek/records.hpp"

#ifndef TORVEK_FUZZ_FORMAT
#define TORVEK_FUZZ_FORMAT "auto"
#endif

namespace {

using torvek::records::ReadError;
using torvek::records::ReadOptions;
using torvek::records::Record;
using torvek::records::Unit;

void require(bool ok) {
  if (!ok) std::abort();
}

// What every reader promises of a record it returns: as many times as values, at least one of
// each and never more than the input has bytes (every value takes at least one), finite times and
// values, times strictly increasing, a known unit, the format asked for, the name given.
void check(const Record& r, const std::string& forced, std::size_t input_bytes) {
  require(!r.accel.empty());
  require(r.time.size() == r.accel.size());
  require(r.accel.size() <= input_bytes);
  require(r.path == "fuzz-input" && r.name == "fuzz-input");
  require(r.unit != Unit::unknown);
  require(!r.format.empty() && r.format != torvek::records::kAutomaticFormat);
  require(forced == torvek::records::kAutomaticFormat || r.format == forced);
  for (std::size_t i = 0; i < r.accel.size(); ++i) {
    require(std::isfinite(r.accel[i]) && std::isfinite(r.time[i]));
    require(i == 0 || r.time[i] > r.time[i - 1]);
  }
}

void run(std::string_view content, const ReadOptions& options, std::size_t max_line) {
  try {
    check(torvek::records::parse_record(content, "fuzz-input", options), options.format,
          content.size());
  } catch (const ReadError& e) {
    // A refusal names the input and a line that exists in it, and says what is wrong.
    require(e.line() <= max_line);
    require(e.file() == "fuzz-input");
    require(!e.message().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  std::size_t max_line = 1;
  for (char c : content) max_line += (c == '\n' || c == '\r');

  ReadOptions options;
  options.format = TORVEK_FUZZ_FORMAT;
  if (options.format == torvek::records::kAutomaticFormat) {
    const auto detected = torvek::records::detect_format(content);
    require(!detected || *detected != torvek::records::kAutomaticFormat);
  }
  run(content, options, max_line);

  // The same input with every option set: a second column or channel, a caller's unit and step.
  options.column = 1;
  options.channel = 1;
  options.units = Unit::cm_s2;
  options.dt = 0.01;
  run(content, options, max_line);
  return 0;
}
