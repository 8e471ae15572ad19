/*
 * Computes the response of one inelastic oscillator to one ground-motion record and writes it as a
 * CSV history, an optional picture and a short summary on stderr. run_response settles the
 * strength and the spring law first, then reads the record, checks the memory budget, converts to
 * g, integrates and writes. The analysis runs in g throughout, and results are turned into table
 * units only on output. Bad options and unusable records return an exit status, while failed
 * writes throw OutputError before commit_together has put any file in place.
 */
#include "response_command.hpp"

#include <cmath>
#include <memory>
#include <filesystem>
#include <iterator>
#include <optional>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "atomic_file.hpp"
#include "memory_option.hpp"
#include "diagnostics.hpp"
#include "command.hpp"
#include "history_plot.hpp"
#include "result_table.hpp"
#include "strict_options.hpp"
#include "torvek/parameters.hpp"
#include "torvek/analysis_memory.hpp"
#include "torvek/response.hpp"

namespace torvek::cli {
namespace {

// A value that is not finite leaves its field empty, so the commas and the column count stay
// right. The plain "{}" writes the shortest decimal that reads back as the same double.
void append(std::string& buf, double v) {
  if (std::isfinite(v)) fmt::format_to(std::back_inserter(buf), "{}", v);
}

// The history of the oscillator on the record in g, in the tables' units (torvek/units_policy.hpp):
// accelerations and the spring force (per unit mass) in m/s2, displacements in m, velocities in m/s,
// energies per unit mass in m2/s2; the units and the record's own unit close every row.
bool write_history(const ResponseHistory& h, records::Unit input_unit, std::FILE* out) {
  using records::in_table_unit;
  using records::Quantity;
  // The tail is the same for each row, so it is built once. It brings its own leading comma and
  // the newline that ends the row.
  const std::string units = fmt::format(",{},{},{}\n", records::table_unit_name(Quantity::strength),
                                        records::table_unit_name(Quantity::length),
                                        records::unit_name(input_unit));
  std::string buf =
      "time,ground_acceleration,displacement,velocity,absolute_acceleration,spring_force,plastic_"
      "displacement,"
      "input_energy,kinetic_energy,damping_energy,hysteretic_energy,strain_energy,unit,disp_unit,"
      "input_unit\n";
  for (std::size_t i = 0; i < h.time.size(); ++i) {
    // The order must follow the header above: these twelve numbers, then the three unit names of
    // the tail, fill its fifteen columns. The loop runs over h.time, so the other series must be
    // at least as long.
    const double row[] = {h.time[i],
                          in_table_unit(Quantity::strength, h.ground_acceleration[i]),
                          in_table_unit(Quantity::length, h.displacement[i]),
                          in_table_unit(Quantity::velocity, h.velocity[i]),
                          in_table_unit(Quantity::strength, h.absolute_acceleration[i]),
                          in_table_unit(Quantity::strength, h.spring_force[i]),
                          in_table_unit(Quantity::length, h.plastic_displacement[i]),
                          in_table_unit(Quantity::energy, h.input_energy[i]),
                          in_table_unit(Quantity::energy, h.kinetic_energy[i]),
                          in_table_unit(Quantity::energy, h.damping_energy[i]),
                          in_table_unit(Quantity::energy, h.hysteretic_energy[i]),
                          in_table_unit(Quantity::energy, h.strain_energy[i])};
    for (std::size_t j = 0; j < std::size(row); ++j) {
      if (j) buf.push_back(',');
      append(buf, row[j]);
    }
    buf += units;
    // Handing the text over whenever it passes 65536 bytes keeps the buffer small however long the
    // history is.
    if (buf.size() > (1u << 16)) {
      if (std::fwrite(buf.data(), 1, buf.size(), out) != buf.size()) return false;
      buf.clear();
    }
  }
  // The flush brings out errors that buffering would hide, such as a full disk, while the caller
  // can still give up before the file is moved into place.
  return std::fwrite(buf.data(), 1, buf.size(), out) == buf.size() && std::fflush(out) == 0;
}

}  // namespace

// The column list and the exit statuses restate what write_history and run_response do, so a
// change there needs one here.
const char* const kResponseFooter = R"(
Give the strength one way: --strength Fy (per unit mass, in m/s2), --cy Cy (Fy = Cy g),
--R R (Fy = Fe / R, Fe the strength that keeps the oscillator elastic under the record) or
--ductility MU (Fy = the verified strength search's strength for that ductility, searched with the
same --model).

Models (--model): epp, the strength search's elastic-perfectly-plastic spring (post-yield tangent
0.001 per unit mass, the default); bilinear, kinematic hardening with post-yield stiffness alpha k
(--alpha, default 0: exactly elastic-perfectly-plastic); clough, peak-oriented stiffness-degrading
(modified Clough) on the same bilinear backbone.

Table columns (CSV): time (s), ground_acceleration, displacement, velocity, absolute_acceleration,
spring_force, plastic_displacement, input_energy, kinetic_energy, damping_energy, hysteretic_energy,
strain_energy, unit (of the accelerations and the spring force per unit mass: m/s2), disp_unit (of
the displacements: m), input_unit (the unit the record was read in); one row per integration step of
the prepared record (--nsub sub-steps per sample). Velocities are in m/s, energies per unit mass in
m2/s2 (J/kg). The record is divided by the standard gravity in its unit first and integrated in g,
so the same motion in any unit gives the same rows. A summary goes to standard error.

Exit status: 0 done; 1 bad command line; 3 the record could not be read or computed; 4 a file could
not be written, nothing left behind.

Example:
  torvek response elcentro.txt --period 0.5 --damping 0.05 --cy 0.2 --model bilinear --alpha 0.05 -o h.csv --plot h.svg)";

Command add_response_command(CLI::App& program) {
  // CLI11 keeps references to the fields and fills them during parsing, after this function has
  // returned. The copy of the shared pointer in the returned callback keeps them alive until then
  // and through the run.
  auto options = std::make_shared<ResponseOptions>();
  CLI::App* command = program.add_subcommand(
      "response",
      "Response history of one inelastic oscillator: motion, spring force and energies");
  add_response_options(*command, *options);
  command->footer(kResponseFooter);
  return {command, [options] { return run_response(*options); }};
}

void add_response_options(CLI::App& cmd, ResponseOptions& o) {
  cmd.add_option("file", o.file, "Ground-acceleration record")->required()->type_name("FILE");
  add_positive_decimal_option(cmd, "--period,-T", o.period, "Natural period of the oscillator (s)")
      ->required()
      ->type_name("T");
  cmd.add_option("--damping,-z", o.damping, "Damping ratio, fraction of critical")
      ->type_name("XI")
      ->capture_default_str();
  auto* fy = add_positive_decimal_option(cmd, "--strength", o.strength,
                                         "Yield strength Fy per unit mass, in m/s2")
                 ->type_name("FY");
  auto* cy = add_positive_decimal_option(cmd, "--cy", o.cy, "Yield strength coefficient: Fy = Cy g")
                 ->type_name("CY");
  auto* r =
      add_positive_decimal_option(cmd, "--R", o.reduction, "Strength reduction factor: Fy = Fe / R")
          ->type_name("R");
  auto* mu = add_positive_decimal_option(
                 cmd, "--ductility,-m", o.ductility,
                 "Target ductility: Fy from the verified strength search, with the same spring law")
                 ->type_name("MU");
  // CLI11 makes an exclusion mutual, so naming each of the six pairs among the four strengths once
  // is enough.
  fy->excludes(cy)->excludes(r)->excludes(mu);
  cy->excludes(r)->excludes(mu);
  r->excludes(mu);
  add_spring_options(cmd, o.model, o.alpha, o.nsub);
  add_max_memory_option(cmd, o.max_memory_mib);
  add_law_options(cmd, o.law);
  cmd.add_option("-o,--output", o.output, "Write the history to OUT.csv (default: standard output)")
      ->type_name("OUT");
  cmd.add_option("--plot", o.plot,
                 "Also draw the displacement history and the force-displacement loop")
      ->type_name("FILE.svg|FILE.png|FILE.pdf");
  add_record_input_options(cmd, o.input);
  cmd.add_flag("-q,--quiet", o.quiet, "No notes or summary on stderr (errors still shown)");
}

int run_response(const ResponseOptions& o) {
  ResponseParameters p;
  p.period = o.period;
  p.damping_ratio = o.damping;
  p.nsub = o.nsub;
  // A strength counts as given when it is above zero. The parser already refuses two of them
  // together, but it lets a command line with none through, and this count catches that.
  int given = 0;
  if (o.strength > 0) {
    p.measure = StrengthMeasure::yield_strength;
    p.value = o.strength;
    ++given;
  }
  if (o.cy > 0) {
    p.measure = StrengthMeasure::yield_coefficient;
    p.value = o.cy;
    ++given;
  }
  if (o.reduction > 0) {
    p.measure = StrengthMeasure::reduction_factor;
    p.value = o.reduction;
    ++given;
  }
  if (o.ductility > 0) {
    p.measure = StrengthMeasure::target_ductility;
    p.value = o.ductility;
    ++given;
  }
  if (given != 1) {
    diagnose("give the strength one way: --strength FY, --cy CY, --R R or --ductility MU");
    return kExitUsage;
  }
  // Unlike the period and the strengths, --damping is added without a check of its own, so its
  // range is tested here.
  if (const std::string problem = parameters::check_damping(o.damping); !problem.empty()) {
    diagnose(fmt::format("--damping: {}", problem));
    return kExitUsage;
  }
  // The model and alpha are set before the law options go in, and check_spring comes last so that
  // it judges the complete spring.
  p.spring.model = spring_law(o.model).name;
  p.spring.alpha = o.alpha;
  try {
    apply_law_options(o.law, p.spring);
    check_spring(p.spring);
  } catch (const std::invalid_argument& e) {
    // The library words its errors by parameter; option_message rewords them by the option the
    // user typed.
    diagnose(option_message(e.what()));
    return kExitUsage;
  }
  const bool to_stdout = to_standard_output(o.output);
  PlotKind plot_kind = PlotKind::none;
  try {
    plot_kind = plot_kind_of(o.plot);
  } catch (const UsageError& e) {
    say("{}", e.message);
    return kExitUsage;
  }
  // Before the record is read and integrated, so that a plot that cannot be drawn is said at once.
  if (!plot_can_be_drawn(plot_kind, o.plot)) return kExitOutput;

  records::Record rec;
  try {
    rec = read_input_record(o.file, o.input, o.quiet);
  } catch (const std::exception& e) {
    diagnose(read_error_message(o.file, e));
    return kExitNoRecord;
  }
  // The size of the history depends on the number of samples, known only once the record is read,
  // and on the sub-steps of each. The test stands before the integration, which is what would use
  // the memory.
  if (const std::string refused = refuse_over_budget(o.file, rec.time.size(), o.nsub,
                                                     kResponseHistoryColumns, o.max_memory_mib);
      !refused.empty()) {
    diagnose(refused);
    return kExitNoRecord;
  }
  // The one units policy: the oscillator is integrated on the record in g, with a strength given in
  // m/s2 taken into g (torvek/units_policy.hpp).
  rec.accel = records::accelerations_in_g(rec.accel, rec.unit);
  // With accelerations in g, gravity is 1 and a yield coefficient of 0.2 is simply a strength of
  // 0.2.
  p.gravity = 1.0;
  // Of the four measures only this one carries a unit: 1.96133 m/s2 becomes 0.2. The coefficient,
  // the reduction factor and the ductility are ratios and pass through as given.
  if (p.measure == StrengthMeasure::yield_strength) p.value = records::strength_in_g(p.value);

  ResponseHistory h;
  try {
    h = response_history(rec.time, rec.accel, p);
  } catch (const std::exception& e) {
    diagnose(fmt::format("{}: {}", o.file, e.what()));
    return kExitNoRecord;
  }

  using records::in_table_unit;
  using records::Quantity;
  const std::string length(records::table_unit_name(Quantity::length));
  const std::string unit(records::table_unit_name(Quantity::strength));
  // Both files are complete before either is moved into place.
  std::optional<AtomicFile> table, picture;
  if (!to_stdout) {
    table.emplace(o.output);
    if (!write_history(h, rec.unit, table->stream()))
      throw OutputError("cannot write " + o.output);
  }
  if (plot_kind != PlotKind::none) {
    picture.emplace(o.plot);
    HistoryPlotLabels labels;
    // The title leaves alpha out for a law whose rule is fixed, where the option's value would say
    // nothing about the curve shown.
    labels.title = fmt::format(
        "{} — T = {:g} s, ξ = {:g} %, {}{}", rec.name, h.period, o.damping * 100, o.model,
        spring_law(p.spring.model).alpha == AlphaRule::fixed ? ""
                                                             : fmt::format(" α = {:g}", o.alpha));
    labels.displacement = length;
    // The loop's force axis is the spring force per unit mass as integrated, on the record in g.
    labels.force = std::string(records::unit_name(records::Unit::g));
    // Converting 1.0 yields the factor that takes displacements from the analysis to the table's
    // unit, so picture and CSV show the same numbers.
    labels.displacement_factor = in_table_unit(Quantity::length, 1.0);
    const Drawing draw = history_drawing(h, labels);
    bool ok = false;
    if (plot_kind == PlotKind::png) {
      ok = write_png(kHistoryPlotWidth, kHistoryPlotHeight, draw, picture->stream());
    } else if (plot_kind == PlotKind::pdf) {
      ok = write_pdf(kHistoryPlotWidth, kHistoryPlotHeight, draw, picture->stream());
    } else {
      const std::string svg = render_svg(kHistoryPlotWidth, kHistoryPlotHeight, labels.title, draw);
      ok = std::fwrite(svg.data(), 1, svg.size(), picture->stream()) == svg.size();
    }
    if (!ok) throw OutputError("cannot write " + o.plot);
  }
  // Standard output cannot be taken back, so it is written after the picture has been drawn and
  // before the commit; if it fails, the picture is not moved into place either.
  if (to_stdout && !write_history(h, rec.unit, stdout))
    throw OutputError("cannot write the history to standard output");
  // Reached only when all the writing has succeeded. A null pointer stands for an output that was
  // not asked for.
  commit_together({table ? &*table : nullptr, picture ? &*picture : nullptr});

  if (!o.quiet) {
    // Fy appears twice on purpose: converted to the table unit as a strength, and as integrated
    // for Cy, because a strength in g is the coefficient itself. A Cy of 0.2 is thus shown beside
    // an Fy of 1.96133 m/s2.
    diagnose(
        fmt::format("{}: T = {:g} s, Fe = {:.6g} {u}, Fy = {:.6g} {u} (Cy = {:.4g}, R = {:.4g}), "
                    "dy = {:.4g} {l}",
                    rec.name, h.period, in_table_unit(Quantity::strength, h.elastic_strength),
                    in_table_unit(Quantity::strength, h.yield_strength), h.yield_strength,
                    h.elastic_strength / h.yield_strength,
                    in_table_unit(Quantity::length, h.yield_displacement), fmt::arg("u", unit),
                    fmt::arg("l", length)));
    // The energies are those of the last step. An empty series prints as 0, since back() on an
    // empty vector is undefined. The text "{l}2/s2" comes out as m2/s2 when the length unit is m.
    diagnose(fmt::format(
        "peak |u| = {:.6g} {l}, ductility {:.4g}, residual displacement {:.4g} {l}, {} yield "
        "excursions, hysteretic energy {:.4g} of input {:.4g} {l}2/s2, energy balance closes to "
        "{:.2g}",
        in_table_unit(Quantity::length, h.peak_displacement), h.ductility,
        in_table_unit(Quantity::length, h.residual_displacement), h.yield_excursions,
        h.hysteretic_energy.empty() ? 0.0
                                    : in_table_unit(Quantity::energy, h.hysteretic_energy.back()),
        h.input_energy.empty() ? 0.0 : in_table_unit(Quantity::energy, h.input_energy.back()),
        h.energy_balance_error, fmt::arg("l", length)));
  }
  return kExitOk;
}

}  // namespace torvek::cli
