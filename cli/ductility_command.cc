/*
 * Computes the ductility demand of given yield strengths for a set of ground-motion records and
 * writes it as one table, with optional statistics over the records. The subcommand parses into a
 * shared options struct and hands it to the run function, which settles output names, strengths,
 * damping and spring before the first record is read. Each record is then analysed in g once per
 * damping ratio, and a failure there is reported and counted without stopping the rest. One
 * function turns a point into ordered cells, and both the CSV and the JSON writer print those
 * cells, so the two formats carry the same columns. Output files are opened only once at least one
 * analysis has succeeded, and are committed together at the end.
 */
#include "ductility_command.hpp"

#include <cmath>
#include <memory>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <variant>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "atomic_file.hpp"
#include "memory_option.hpp"
#include "choice_check.hpp"
#include "ductility_summary.hpp"
#include "diagnostics.hpp"
#include "command.hpp"
#include "periods_option.hpp"
#include "result_table.hpp"
#include "strict_options.hpp"
#include "table_outputs.hpp"
#include "torvek/parameters.hpp"
#include "torvek/ductility.hpp"
#include "torvek/periods.hpp"

namespace torvek::cli {
namespace {

// One finished analysis: a record at one damping ratio. A record run at two ratios gives two of
// these, each with its own copy of the record.
struct Computed {
  records::Record record;  // in g; `unit` is the unit it was read in
  double damping = 0;
  DuctilitySpectrum spectrum;  // computed on the record in g
};

// A period prints as its shortest decimal in CSV and is a number in JSON.
struct PeriodCell {
  double seconds;
};
using Cell = std::variant<std::string, std::optional<double>, long long, PeriodCell>;

// Turns NaN and infinity into an absent value, which csv_cell prints as an empty field and the
// JSON writer as null, since JSON has no form for either.
std::optional<double> number(double v) {
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A vector of pairs rather than a map, because the order of insertion is the order of the columns.
struct Row {
  std::vector<std::pair<std::string, Cell>> cells;
};

// `asked` is the value given for the row's strength (for --strength in m/s2, not the record's g).
Row make_row(const Computed& c, const DuctilityPoint& d, double asked, const DuctilityOptions& o,
             std::string_view measure) {
  using records::in_table_unit;
  using records::Quantity;
  // Results come from a record in g, so a displacement is in g s2 and an energy per unit mass in
  // g2 s2. They scale differently, hence a separate quantity for each.
  const auto length = [](double v) { return in_table_unit(Quantity::length, v); };
  const auto energy = [](double v) { return in_table_unit(Quantity::energy, v); };
  // One flag blanks the displacement, energy and excursion cells together, so a row without a
  // finite ductility cannot show a stray number in them.
  const bool undefined = !std::isfinite(d.ductility);
  Row r;
  auto add = [&](const std::string& k, Cell v) { r.cells.emplace_back(k, std::move(v)); };
  add("record", c.record.name);
  add("damping", number(c.damping));
  add("model", o.model);
  add("alpha", number(o.alpha));
  add("period", PeriodCell{d.period});
  // The measure's own column holds the value asked for; the other two follow from the strength,
  // which the analysis found on the record in g.
  const bool by_cy = measure == "cy", by_r = measure == "R", by_fy = measure == "strength";
  // For --strength the point's own value was already taken into g, so the number the user typed is
  // passed in separately and printed without a round trip through the conversion.
  add("strength", number(by_fy ? asked : in_table_unit(Quantity::strength, d.strength)));
  add("unit", std::string(records::table_unit_name(Quantity::strength)));
  add("input_unit", std::string(records::unit_name(c.record.unit)));
  // With the record in g, the strength is already Fy / g: 0.2 here is Cy = 0.2. If the elastic
  // strength is 0.8, the R cell below becomes 0.8 / 0.2 = 4.
  add("cy", number(by_cy ? d.value : d.strength));
  add("R", number(by_r ? d.value : d.elastic_strength / d.strength));
  add("dy", number(length(d.yield_displacement)));
  add("ductility", number(d.ductility));
  add("peak_displacement", undefined ? std::nullopt : number(length(d.peak_displacement)));
  add("disp_unit", std::string(records::table_unit_name(Quantity::length)));
  if (o.extras) {
    add("residual_displacement",
        undefined ? std::nullopt : number(length(d.residual_displacement)));
    add("hysteretic_energy", undefined ? std::nullopt : number(energy(d.hysteretic_energy)));
    add("input_energy", undefined ? std::nullopt : number(energy(d.input_energy)));
    if (undefined) {
      // The key is added even without a value. The CSV header is taken from the first row alone,
      // so a row that skipped a cell would shift its later fields under the wrong names.
      add("yield_excursions", std::optional<double>());
    } else {
      add("yield_excursions", static_cast<long long>(d.yield_excursions));
    }
    add("C", number(d.inelastic_ratio));
  }
  return r;
}

// Quotes a text only when it holds a comma, a double quote or a line feed, and doubles the quotes
// inside: a"b becomes "a""b". Numbers go out in fmt's shortest form that reads back to the same
// double.
std::string csv_cell(const Cell& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    if (s->find_first_of(",\"\n") == std::string::npos) return *s;
    std::string q = "\"";
    for (char ch : *s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  }
  if (const auto* i = std::get_if<long long>(&v)) return fmt::format("{}", *i);
  if (const auto* t = std::get_if<PeriodCell>(&v)) return format_period(t->seconds);
  // The only alternative left after the three tests above. A new type added to Cell needs its own
  // branch before this line, or std::get throws.
  const auto& n = std::get<std::optional<double>>(v);
  if (!n) return {};
  return fmt::format("{}", *n);
}

}  // namespace

// A raw string, so line breaks and indentation reach the help text as typed. The column names and
// exit statuses listed here mirror make_row and run_ductility and must change with them. For an
// unwritable output run_ductility throws OutputError rather than returning a status.
const char* const kDuctilityFooter = R"(
Give the strengths one way, as comma-separated lists: --R (Fy = Fe / R at each period, Fe the strength
that keeps the oscillator elastic), --cy (Fy = Cy g) or --strength (Fy per unit mass, in m/s2).
The demand is the peak |u| over dy = Fy / omega^2, from one integration per period and strength.

Models (--model) as for 'torvek response': epp (default, the strength search's spring), bilinear
(--alpha, kinematic hardening), clough (peak-oriented stiffness-degrading).

Table columns (CSV header, or the keys of JSON "rows"): record, damping, model, alpha, period (s),
strength (Fy per unit mass, m/s2), unit (of strength: m/s2), input_unit (the unit the record was
read in), cy (Fy / g), R (Fe / Fy), dy (m), ductility, peak_displacement (m), disp_unit (m); the
value asked for is in its own column (R, cy or strength) exactly as given. With --extras also
residual_displacement (plastic displacement at the end of the record, m), hysteretic_energy and
input_energy (per unit mass, at the end of the record, m2/s2 = J/kg), yield_excursions (times the
spring started to yield) and C (peak inelastic over peak elastic displacement, mu dy / Sd). A record
that does not move the oscillator (Fe = 0) leaves the demand empty (null in JSON). Every record is
divided by the standard gravity in its unit first and analysed in g, so the table has one set of
units and the same motion in any unit gives the same rows.

Exit status: 0 all done; 1 bad command line; 2 some records failed, the others were written;
3 no record could be computed, nothing written; 4 a file could not be written, nothing left behind.

Examples:
  torvek ductility elcentro.txt --R 2,4,6 -o mu.csv
  torvek ductility a.AT2 b.AT2 --cy 0.1,0.2 --model clough --alpha 0.05 --periods 0.1:3:0.1 --extras -o mu.json)";

Command add_ductility_command(CLI::App& program) {
  // The parser keeps references into this struct and fills it after this function has returned.
  // The callback's copy of the shared pointer keeps it alive until the command has run.
  auto options = std::make_shared<DuctilityOptions>();
  CLI::App* command = program.add_subcommand(
      "ductility",
      "Constant-strength spectra: the ductility demand of given strengths, period by period");
  add_ductility_options(*command, *options);
  command->footer(kDuctilityFooter);
  return {command, [options] { return run_ductility(*options); }};
}

void add_ductility_options(CLI::App& cmd, DuctilityOptions& o) {
  cmd.add_option("files", o.files, "Ground-acceleration records")->required()->type_name("FILE");
  auto* r = add_decimal_list_option(cmd, "--R", o.reduction,
                                    "Strength reduction factors R (Fy = Fe / R), comma-separated")
                ->type_name("R,...");
  auto* cy = add_decimal_list_option(cmd, "--cy", o.cy,
                                     "Yield strength coefficients Cy (Fy = Cy g), comma-separated")
                 ->type_name("CY,...");
  auto* fy = add_decimal_list_option(cmd, "--strength", o.strength,
                                     "Yield strengths Fy per unit mass, m/s2, comma-separated")
                 ->type_name("FY,...");
  // Rules out all three pairs of strength options at parse time. It does not require one to be
  // present; run_ductility checks that.
  r->excludes(cy)->excludes(fy);
  cy->excludes(fy);
  add_decimal_list_option(cmd, "--damping,-z", o.damping,
                          "Damping ratios, fractions of critical, comma-separated (default 0.05)")
      ->type_name("XI,...");
  add_periods_option(cmd, o.periods);
  add_spring_options(cmd, o.model, o.alpha, o.nsub);
  add_max_memory_option(cmd, o.max_memory_mib);
  add_law_options(cmd, o.law);
  cmd.add_option("-j,--jobs", o.jobs, "Worker threads (default: every core this process may use)")
      ->type_name("N");
  cmd.add_flag("--extras", o.extras,
               "Add residual displacement, hysteretic and input energy, yield excursions and C");
  add_output_option(cmd, o.output,
                    "Write the table to OUT (default: standard output); -o more than once writes "
                    "the same table to each file, CSV or JSON by its extension");
  cmd.add_option("--format", o.format, "Table format; default from the extension of -o, else csv")
      ->check(choice_check(parameters::kTableFormats))
      ->type_name(choice_type_name(parameters::kTableFormats));
  cmd.add_option("--summary", o.summary,
                 "Also write the suite's statistics per damping, strength and period (mean, "
                 "median, geometric mean, log standard deviation, 16th and 84th percentiles of the "
                 "ductility, cy, R, dy, du and C), CSV or JSON by the extension")
      ->type_name("FILE.csv|FILE.json");
  add_record_input_options(cmd, o.input);
  cmd.add_flag("-q,--quiet", o.quiet, "No notes on stderr (errors still shown)");
}

int run_ductility(const DuctilityOptions& options) {
  // Directories and quoted patterns become the files they stand for (cli/input_files.hpp).
  DuctilityOptions o = options;
  if (!expand_record_arguments(o.files, o.quiet)) return kExitUsage;
  TableOutputs tables;
  bool summary_json = false;
  try {
    // Output names and formats are settled before any analysis, so a bad one ends the run with the
    // usage status instead of after a long computation.
    tables = plan_table_outputs(o.output, o.format, json_table);
    if (!o.summary.empty()) {
      refuse_spreadsheet(o.summary, "--summary");
      check_other_output(tables, "--summary", o.summary);
      summary_json = table_format_of(o.summary, "--summary") == OutputFormat::json;
    }
    check_tables_spare_inputs(o.files, tables, "", o.summary);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  DuctilityParameters base;
  // Points into the local copy o, not into options. The chosen list must stay unchanged until the
  // outputs are written, because the rows and the summary read the values through it.
  const std::vector<double>* values = nullptr;
  int given = 0;
  if (!o.reduction.empty()) {
    base.measure = StrengthMeasure::reduction_factor;
    values = &o.reduction;
    ++given;
  }
  if (!o.cy.empty()) {
    base.measure = StrengthMeasure::yield_coefficient;
    values = &o.cy;
    ++given;
  }
  if (!o.strength.empty()) {
    base.measure = StrengthMeasure::yield_strength;
    values = &o.strength;
    ++given;
  }
  // Catches both no strength list and more than one. An empty list counts as not given.
  if (given != 1) {
    diagnose("give the strengths one way: --R R,..., --cy CY,... or --strength FY,...");
    return kExitUsage;
  }
  // make_row compares this text with "cy", "R" and "strength" to decide which column shows the
  // value asked for, so the names must agree.
  const std::string measure(measure_name(base.measure));
  try {
    std::set<double> seen;
    for (double v : *values) {
      // The result is dropped; the call is made for the exception a bad value raises, with 1.0
      // standing in for the two quantities not known before a record is read.
      resolve_strength(base.measure, v, 1.0, 1.0);
      // Duplicates are found by exact comparison of the parsed numbers, so 2 and 2.0 count as the
      // same value.
      if (!seen.insert(v).second)
        throw std::invalid_argument(fmt::format("{}: {} is given twice", measure, v));
    }
    std::set<double> seen_damping;
    for (double xi : o.damping) {
      if (const std::string problem = parameters::check_damping(xi); !problem.empty()) {
        throw std::invalid_argument(fmt::format("damping: {}", problem));
      }
      if (!seen_damping.insert(xi).second)
        throw std::invalid_argument(fmt::format("damping: {} is given twice", xi));
    }
    base.spring.model = spring_law(o.model).name;
    base.spring.alpha = o.alpha;
    apply_law_options(o.law, base.spring);
    // Comes last because it has to see the complete spring: law, alpha and the law options.
    check_spring(base.spring);
  } catch (const std::invalid_argument& e) {
    diagnose(option_message(e.what()));
    return kExitUsage;
  }
  base.values = *values;
  base.periods = o.periods;
  base.nsub = o.nsub;
  base.threads = o.jobs;


  std::vector<Computed> done;
  // Counts a file that cannot be read or is over budget once, and a failed analysis once per
  // damping ratio. The exit status only asks whether it is zero.
  int failures = 0;
  for (const std::string& file : o.files) {
    records::Record rec;
    try {
      rec = read_input_record(file, o.input, o.quiet);
    } catch (const std::exception& e) {
      diagnose(read_error_message(file, e));
      ++failures;
      continue;
    }
    // Needs the number of samples, so it can only follow the reading. An empty text means the
    // record may go ahead.
    if (const std::string refused =
            refuse_over_budget(file, rec.time.size(), o.nsub, 0, o.max_memory_mib);
        !refused.empty()) {
      diagnose(refused);
      ++failures;
      continue;
    }
    // The one units policy: the analysis runs on the record in g (torvek/units_policy.hpp), with
    // strengths given in m/s2 taken into g.
    rec.accel = records::accelerations_in_g(rec.accel, rec.unit);
    for (double xi : o.damping) {
      // A fresh copy for each ratio, since the strengths are converted in place below. With
      // 9.80665 m/s2 given, each analysis gets 1 g; converting base itself would shrink the value
      // again at the next ratio.
      DuctilityParameters p = base;
      p.damping_ratio = xi;
      // Gravity is 1 in a record expressed in g, so a Cy of 0.2 means a strength of 0.2.
      p.gravity = 1.0;
      if (base.measure == StrengthMeasure::yield_strength)
        for (double& v : p.values) v = records::strength_in_g(v);
      try {
        Computed c{rec, xi, ductility_spectrum(rec.time, rec.accel, p)};
        done.push_back(std::move(c));
      } catch (const std::exception& e) {
        diagnose(fmt::format("{}: {}", file, e.what()));
        ++failures;
      }
    }
  }
  if (done.empty()) {
    diagnose("no record could be computed; nothing written");
    return kExitNoRecord;
  }

  // The points are period-major, one per value given.
  const auto asked = [&](std::size_t k) { return (*values)[k % values->size()]; };
  const auto render = [&](bool json) {
    std::string text;
    if (json) {
      nlohmann::ordered_json doc;
      doc["program"] = fmt::format("torvek {}", program_version());
      doc["analysis"] = "constant-strength ductility demand";
      doc["model"] = o.model;
      doc["alpha"] = o.alpha;
      doc["nsub"] = o.nsub;
      doc["measure"] = measure;
      // The ordered JSON type keeps keys as inserted, so each object lists its fields in the order
      // of the CSV columns.
      nlohmann::ordered_json rows = nlohmann::ordered_json::array();
      for (const Computed& c : done) {
        for (std::size_t k = 0; k < c.spectrum.points.size(); ++k) {
          nlohmann::ordered_json row;
          // The row is a temporary, but binding its cells member directly keeps it alive for the
          // whole loop. Reaching the cells through a function that returns a reference would not.
          for (const auto& [key, cell] :
               make_row(c, c.spectrum.points[k], asked(k), o, measure).cells) {
            if (const auto* s = std::get_if<std::string>(&cell)) {
              row[key] = *s;
            } else if (const auto* i = std::get_if<long long>(&cell)) {
              row[key] = *i;
            } else if (const auto* t = std::get_if<PeriodCell>(&cell)) {
              row[key] = t->seconds;
            } else if (const auto& n = std::get<std::optional<double>>(cell)) {
              row[key] = *n;
            } else {
              row[key] = nullptr;
            }
          }
          rows.push_back(std::move(row));
        }
      }
      doc["rows"] = std::move(rows);
      text = doc.dump(1) + "\n";
    } else {
      bool header = true;
      for (const Computed& c : done) {
        for (std::size_t k = 0; k < c.spectrum.points.size(); ++k) {
          const Row row = make_row(c, c.spectrum.points[k], asked(k), o, measure);
          // The names come from the first row written, whichever record it belongs to, and are
          // printed once for the whole table.
          if (header) {
            for (std::size_t i = 0; i < row.cells.size(); ++i)
              text += (i ? "," : "") + row.cells[i].first;
            text += '\n';
            header = false;
          }
          for (std::size_t i = 0; i < row.cells.size(); ++i) {
            if (i) text += ',';
            text += csv_cell(row.cells[i].second);
          }
          text += '\n';
        }
      }
    }
    return text;
  };

  // The table's files and the summary are installed together: every file of this run, or none.
  std::vector<std::unique_ptr<AtomicFile>> files;
  // Plain pointers to the files owned above. They stay valid as that vector grows, because each
  // file is a separate heap object.
  std::vector<AtomicFile*> written;
  if (tables.to_stdout()) {
    const std::string text = render(tables.stdout_json);
    // The flush is part of the test: fwrite may only have filled the buffer, and a full disk or
    // closed pipe would then show up too late to be reported here.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      throw OutputError("cannot write the table to standard output");
    }
  } else {
    for (const TableFile& f : tables.files) {
      files.push_back(std::make_unique<AtomicFile>(f.path));
      const std::string text = render(f.json);
      if (std::fwrite(text.data(), 1, text.size(), files.back()->stream()) != text.size())
        throw OutputError("cannot write " + f.path);
      written.push_back(files.back().get());
    }
  }
  if (!o.summary.empty()) {
    DuctilitySummaryRequest request;
    // The request holds pointers into done, so done must not grow or shrink until the summary is
    // written.
    for (const Computed& c : done)
      request.spectra.push_back({c.record.name, c.damping, &c.spectrum});
    request.damping = o.damping;
    // The values as typed, in m/s2 for --strength, while the spectra passed along were computed in
    // g.
    request.values = *values;
    request.measure = measure;
    request.json = summary_json;
    files.push_back(std::make_unique<AtomicFile>(o.summary));
    if (!write_ductility_summary(request, program_version(), files.back()->stream()))
      throw OutputError("cannot write " + o.summary);
    written.push_back(files.back().get());
  }
  // Nothing is left to commit when the table went to standard output and no summary was asked for.
  // An exception before this point destroys the files uncommitted.
  if (!written.empty()) commit_together(written);
  return failures == 0 ? kExitOk : kExitPartial;
}

}  // namespace torvek::cli
