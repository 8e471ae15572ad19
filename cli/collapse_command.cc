/*
 * Computes collapse-capacity spectra for a list of records and writes them as one CSV table. The
 * registration function binds the options to a shared struct, and the callback it returns passes
 * that struct to the run, which checks the parameters once and then reads, budgets and searches
 * the records in turn. Rows gather in memory until the last record is done, so a failing record
 * does not stop the others, and no output is opened when none succeeded.
 */
#include "collapse_command.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "atomic_file.hpp"
#include "memory_option.hpp"
#include "diagnostics.hpp"
#include "periods_option.hpp"
#include "result_table.hpp"
#include "strict_options.hpp"
#include "torvek/collapse.hpp"
#include "torvek/periods.hpp"
#include "torvek/units_policy.hpp"

namespace torvek::cli {
namespace {

// The columns and exit statuses listed here restate what run_collapse() writes and returns, so the
// two must change together.
const char* const kCollapseFooter = R"(
Collapse: the spring loses its resistance. For imk and imk-pinching the force reaches zero on the
post-capping branch (--law-param residual=0, the default), the drift passes the ultimate displacement
(ultimate_ductility) or an energy capacity (lambda_*) is spent; under --pdelta on any law, the gravity
load overcomes the yielding spring (the force with P-Delta turns against the law's own). Laws that
cannot lose their strength (bilinear, clough without --pdelta, epp) always stand.

The search, per period: strengths Fe 0.9^j from Fe down to Fe / --highest-R (the verified search's
scan grid), each integrated to the end of the record or to its collapse; the first that collapses
and the one before bracket the capacity, bisected geometrically in R until collapsing_R / R - 1 is at
most --resolution. The scan stops at the first collapse (a weaker oscillator that stands again is not
looked past).

Table columns (CSV): record, damping, model, alpha, pdelta, period (s), elastic_strength (Fe, m/s2),
unit (m/s2), input_unit (the record's), R (the highest standing R found), strength (Fe / R, m/s2),
cy (strength / g), collapsing_R (the
lowest collapsing R found), ductility (peak |u| / dy at R), status (found; standing: no collapse up to
--highest-R; collapses_when_elastic; no_motion), integrations.

Exit status: 0 all done; 1 bad command line; 2 some records failed, the others were written;
3 no record could be computed, nothing written; 4 a file could not be written.

Example:
  torvek collapse elcentro.txt --model imk --alpha 0.05 --law-param cap_ductility=4 --pdelta 0.02 -o c.csv)";

// A NaN or infinite value becomes an empty field, which keeps the row's column count. Finite
// values get the shortest digits that read back to the same double, so 0.05 stays "0.05".
std::string cell(double v) { return std::isfinite(v) ? fmt::format("{}", v) : std::string(); }

// Returns the exit status for bad options and failed records; a failure to write the table leaves
// as an OutputError for the caller to handle.
int run_collapse(const CollapseOptions& o) {
  CollapseParameters base;
  base.spring = SpringParameters{std::string(spring_law(o.model).name), o.alpha};
  base.damping_ratio = o.damping;
  base.nsub = o.nsub;
  base.periods = o.periods;
  base.highest_R = o.highest_R;
  base.resolution = o.resolution;
  base.threads = o.jobs;
  try {
    if (const std::string problem = parameters::check_damping(o.damping); !problem.empty())
      throw std::invalid_argument("damping: " + problem);
    // The law's own parameters go in first, so that check_spring() judges the complete spring.
    apply_law_options(o.law, base.spring);
    check_spring(base.spring);
    // Written as a negated acceptance so that NaN, which fails every comparison, is refused too. R
    // = 1 is refused as well; the resolution test below has the same form and accepts 0.1 but not
    // 0.
    if (!(o.highest_R > 1.0 && std::isfinite(o.highest_R)))
      throw std::invalid_argument("highest-R: " + parameters::number_text(o.highest_R) +
                                  " is not a reduction factor above 1");
    if (!(o.resolution > 0.0 && o.resolution <= 0.1))
      throw std::invalid_argument("resolution: " + parameters::number_text(o.resolution) +
                                  " is not a relative resolution in (0, 0.1]");
  } catch (const std::invalid_argument& e) {
    diagnose(option_message(e.what()));
    return kExitUsage;
  }
  // The sixteen names must stay in the order of the sixteen fields formatted for each point below.
  std::string text =
      "record,damping,model,alpha,pdelta,period,elastic_strength,unit,input_unit,R,strength,cy,"
      "collapsing_R,ductility,status,integrations\n";
  int failures = 0, done = 0;
  for (const std::string& file : o.files) {
    // Scoped to one pass of the loop, so a record's samples are released before the next file is
    // read.
    records::Record rec;
    try {
      rec = read_input_record(file, o.input, o.quiet);
    } catch (const std::exception& e) {
      diagnose(read_error_message(file, e));
      ++failures;
      continue;
    }
    // The budget depends on the sample count, so it can only be checked after reading, but it
    // comes before the converted copy and the search take memory. An empty string means the record
    // fits.
    if (const std::string refused =
            refuse_over_budget(file, rec.time.size(), o.nsub, 0, o.max_memory_mib);
        !refused.empty()) {
      diagnose(refused);
      ++failures;
      continue;
    }
    try {
      // The one units policy: the search runs on the record in g, and strengths are written in
      // m/s2 with cy beside them, whatever the record's unit (torvek/units_policy.hpp).
      const std::vector<double> accel_in_g = records::accelerations_in_g(rec.accel, rec.unit);
      const CollapseSpectrum s = collapse_spectrum(rec.time, accel_in_g, base);
      for (const CollapsePoint& c : s.points) {
        // The search ran in g, so c.strength is already cy and only the strength column is
        // converted: 0.2 gives cy 0.2 and a strength of about 1.96 m/s2.
        text += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", rec.name,
                            cell(o.damping), base.spring.model, cell(o.alpha),
                            cell(base.spring.pdelta), format_period(c.period),
                            cell(records::strength_in_table_unit(c.elastic_strength)),
                            records::kTableStrengthUnitName, records::unit_name(rec.unit), cell(c.R),
                            cell(records::strength_in_table_unit(c.strength)), cell(c.strength),
                            cell(c.collapsing_R), cell(c.ductility), collapse_status_name(c.status),
                            c.integrations);
      }
      ++done;
    } catch (const std::exception& e) {
      diagnose(fmt::format("{}: {}", file, e.what()));
      ++failures;
    }
  }
  if (done == 0) {
    diagnose("no record could be computed; nothing written");
    return kExitNoRecord;
  }
  if (to_standard_output(o.output)) {
    // fwrite() may only fill the buffer, so the flush is what brings out an error such as a full
    // disk.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      throw OutputError("cannot write the table to standard output");
    }
  } else {
    // If the write throws before commit(), the destructor removes the temporary file and an
    // existing regular file of that name keeps its old content.
    AtomicFile out(o.output);
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size())
      throw OutputError("cannot write " + o.output);
    out.commit();
  }
  // With three files of which one is unreadable, done is 2 and failures is 1: the table holds two
  // records and the status is kExitPartial.
  return failures == 0 ? kExitOk : kExitPartial;
}

}  // namespace

Command add_collapse_command(CLI::App& program) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The struct is therefore on the heap, and the callback's copy of the pointer keeps it
  // alive.
  auto o = std::make_shared<CollapseOptions>();
  CLI::App* cmd = program.add_subcommand(
      "collapse",
      "Collapse-capacity spectra: per period the highest R at which the oscillator still stands");
  cmd->add_option("files", o->files, "Ground-acceleration records")->required()->type_name("FILE");
  cmd->add_option("--damping,-z", o->damping, "Damping ratio, fraction of critical")
      ->type_name("XI")
      ->capture_default_str();
  add_periods_option(*cmd, o->periods);
  add_spring_options(*cmd, o->model, o->alpha, o->nsub);
  add_max_memory_option(*cmd, o->max_memory_mib);
  add_law_options(*cmd, o->law);
  cmd->add_option("--highest-R", o->highest_R,
                  "The scan's weakest oscillator, Fe / R; above 1")
      ->type_name("R")
      ->capture_default_str();
  cmd->add_option("--resolution", o->resolution,
                  "Relative resolution of the bisection, collapsing_R / R - 1, in (0, 0.1]")
      ->type_name("FRACTION")
      ->capture_default_str();
  cmd->add_option("-j,--jobs", o->jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N");
  cmd->add_option("-o,--output", o->output, "Write the CSV table to OUT (default: standard output)")
      ->type_name("OUT");
  add_record_input_options(*cmd, o->input);
  cmd->add_flag("-q,--quiet", o->quiet, "No notes on stderr (errors still shown)");
  cmd->footer(kCollapseFooter);
  // The options are read when the callback runs, not when it is made, so it must be called after
  // parsing.
  return {cmd, [o] { return run_collapse(*o); }};
}

}  // namespace torvek::cli
