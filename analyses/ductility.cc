// Constant-strength spectra: Fe at every period from the elastic integrator the strength searches
// use, then one inelastic integration per period and strength. Periods are independent and are
// shared out over threads.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/prepare_record.hpp"
#include "analyses/hysteresis/analysis_checks.hpp"
#include "analyses/hysteresis/analysis_oscillator.hpp"
#include "analyses/hysteresis/response_account.hpp"
#include "analyses/hysteresis/spring_model.hpp"
#include "torvek/ductility.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/periods.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

// Runs before any integration, so a bad argument is reported before the costly work and outside
// the threads.
void check_parameters(std::span<const double> time, std::span<const double> accel,
                      const DuctilityParameters& p) {
  hysteresis::check_record_and_damping(time, accel, p.damping_ratio);
  check_spring(p.spring);
  if (p.measure == StrengthMeasure::target_ductility) {
    throw std::invalid_argument(
        "a constant-strength spectrum takes strengths (R, cy or Fy), not target ductilities");
  }
  if (p.values.empty())
    throw std::invalid_argument(std::string(measure_name(p.measure)) + " needs at least one value");
  // The result is dropped: the call is made so that a bad value is rejected now. Fe is not known
  // yet, so 1.0 takes its place.
  for (double v : p.values) resolve_strength(p.measure, v, 1.0, p.gravity);
  for (double t : p.periods) {
    if (!(std::isfinite(t) && t > 0.0)) {
      throw std::invalid_argument("periods: " + hysteresis::decimal(t) +
                                  " s is not a positive number of seconds");
    }
  }
}

// One integration per value at this period. A value that is not a number (a period where a strength
// search found nothing) gives a point without a demand.
void solve_period(const RecordCoefficients& steps, const PreparedRecord& record,
                  const DuctilityParameters& p, std::span<const double> values,
                  const OscillatorProperties& o, double fe, DuctilityPoint* out) {
  // Fe is omega squared times the elastic peak, so dividing gives that peak back without another
  // integration.
  const double elastic_peak = fe / o.omega_squared;
  for (std::size_t j = 0; j < values.size(); ++j) {
    // The caller provides room for values.size() points at out.
    DuctilityPoint& d = out[j];
    d.period = o.period;
    d.value = values[j];
    d.elastic_strength = fe;
    // A NaN goes straight through without being resolved, and is then caught by the test on the
    // strength below.
    d.strength =
        std::isnan(values[j]) ? values[j] : resolve_strength(p.measure, values[j], fe, p.gravity);
    d.yield_displacement = d.strength / o.omega_squared;
    // The negated comparison catches NaN as well as zero. The peak, residual, energies and
    // excursions are left as they were in the point.
    if (!(d.strength > 0.0)) {
      // No motion, so no strength to speak of: the demand is undefined, not zero.
      d.ductility = std::numeric_limits<double>::quiet_NaN();
      d.inelastic_ratio = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    // A new account for each strength, so that peaks, energies and excursions do not carry over
    // from the previous one.
    hysteresis::ResponseAccount account(o.damping_coefficient);
    hysteresis::with_spring(p.spring, o.omega_squared, d.strength, [&](auto& spring) {
      hysteresis::integrate_hysteretic(steps, record.time(), record.accel(), o.damping_coefficient,
                                       spring, account);
    });
    d.peak_displacement = account.peak_displacement();
    // With omega squared 100 and strength 2 the yield displacement is 0.02, so a peak of 0.05 is a
    // ductility of 2.5. If Fe is 4 the elastic peak is 0.04 and the inelastic ratio 1.25.
    d.ductility = d.peak_displacement / d.yield_displacement;
    d.residual_displacement = account.plastic_displacement();
    d.hysteretic_energy = account.hysteretic_energy();
    d.input_energy = account.input_energy();
    d.yield_excursions = account.yield_excursions();
    // A strength given directly can be positive even where the elastic peak is zero, and the ratio
    // would then divide by zero.
    d.inelastic_ratio = elastic_peak > 0.0 ? d.peak_displacement / elastic_peak
                                           : std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace

namespace {

// Every period on the threads; values_at(i) gives the values of period i, all of one count.
template <class Values>
DuctilitySpectrum run_periods(std::span<const double> time, std::span<const double> accel,
                              const DuctilityParameters& parameters,
                              const std::vector<double>& periods, std::size_t per_period,
                              Values&& values_at) {
  std::vector<OscillatorProperties> oscillators;
  oscillators.reserve(periods.size());
  for (double t : periods)
    oscillators.push_back(hysteresis::analysis_oscillator(t, parameters.damping_ratio));
  // Comes back in the order of the oscillators, so fe[i], oscillators[i] and periods[i] belong
  // together.
  const std::vector<double> fe = elastic_strengths(time, accel, parameters.nsub, oscillators);
  const PreparedRecord record = PREPARE_RECORD(
      time.data(), accel.data(), static_cast<std::int32_t>(time.size()), parameters.nsub);
  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);

  DuctilitySpectrum s;
  s.prepared_points = record.rec_npts;
  // Points are stored period by period: value j of period i is at i * per_period + j, so with
  // three values per period, value 1 of period 2 is point 7.
  s.points.resize(periods.size() * per_period);

  // Each period writes its own block of per_period points and only reads the shared record and
  // steps, so the threads need no lock. The span from values_at must hold exactly per_period
  // values, or blocks would overlap or keep unset points.
  parallel_for(periods.size(), parameters.threads, [&](std::size_t i) {
    solve_period(steps, record, parameters, values_at(i), oscillators[i], fe[i],
                 s.points.data() + (i * per_period));
  });
  return s;
}

}  // namespace

// Applies the same list of values at every period; the span refers to the caller's parameters,
// which outlive the run.
DuctilitySpectrum ductility_spectrum(std::span<const double> time, std::span<const double> accel,
                                     const DuctilityParameters& parameters) {
  check_parameters(time, accel, parameters);
  const std::vector<double> periods =
      parameters.periods.empty() ? routine_periods() : parameters.periods;
  const std::span<const double> values(parameters.values);
  return run_periods(time, accel, parameters, periods, values.size(),
                     [&](std::size_t) { return values; });
}

// Unlike ductility_spectrum, each period has its own strengths, laid out period by period in the
// order of the periods. They are taken as yield strengths whatever measure the parameters name.
DuctilitySpectrum demands_at_strengths(std::span<const double> time, std::span<const double> accel,
                                       const DuctilityParameters& parameters,
                                       std::span<const double> strengths, std::size_t per_period) {
  DuctilityParameters p = parameters;
  p.measure = StrengthMeasure::yield_strength;
  // Only there to pass the check for at least one value; the integrations take their values from
  // strengths instead.
  p.values = {1.0};
  check_parameters(time, accel, p);
  const std::vector<double> periods = p.periods.empty() ? routine_periods() : p.periods;
  // Zero is tested separately because an empty strengths list would otherwise match zero per
  // period.
  if (per_period == 0 || strengths.size() != periods.size() * per_period) {
    throw std::invalid_argument("strengths: " + std::to_string(per_period) +
                                " strength(s) per period are needed (" +
                                std::to_string(periods.size()) + " periods, " +
                                std::to_string(strengths.size()) + " strengths)");
  }
  // NaN is let through, as it marks a period without a strength and yields a point without a
  // demand; other values are checked before any integration.
  for (double fy : strengths) {
    if (!std::isnan(fy)) resolve_strength(StrengthMeasure::yield_strength, fy, 1.0, 1.0);
  }
  // With two strengths per period, period 3 gets entries 6 and 7.
  return run_periods(time, accel, p, periods, per_period,
                     [&](std::size_t i) { return strengths.subspan(i * per_period, per_period); });
}

}  // namespace torvek
