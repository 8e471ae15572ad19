// Constant-strength spectra: one elastic integration per period for Fe, then one inelastic
// integration per strength. Periods are independent and shared out over threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "driver/prepare_record.hpp"
#include "hysteresis/analysis_checks.hpp"
#include "hysteresis/response_account.hpp"
#include "hysteresis/spring_model.hpp"
#include "oscillator/newmark_epp.hpp"
#include "torvek/ductility.hpp"
#include "torvek/response.hpp"

namespace torvek {
namespace {

std::vector<double> routine_grid() {
  std::vector<double> periods;
  periods.reserve(400);
  // Counting in whole milliseconds gives exactly 400 periods with no drift. The division is done
  // in single precision and then widened, so 10 ms becomes the double value of 0.01f, about
  // 0.00999999978.
  for (int ms = 10; ms <= 4000; ms += 10) periods.push_back(static_cast<double>(static_cast<float>(ms) / 1000.0f));
  return periods;
}

void check_parameters(std::span<const double> time, std::span<const double> accel, const DuctilityParameters& p) {
  hysteresis::check_record_and_damping(time, accel, p.damping_ratio);
  check_spring(p.spring);
  const char* name = p.measure == StrengthMeasure::reduction_factor ? "R" : "cy";
  if (p.values.empty()) throw std::invalid_argument(std::string(name) + " needs at least one value");
  for (double v : p.values) {
    // Written as a negated condition so that NaN is refused along with infinity, zero and negative
    // values.
    if (!(std::isfinite(v) && v > 0.0)) {
      throw std::invalid_argument(std::string(name) + ": " + std::to_string(v) + " is not a number above 0");
    }
  }
  // Gravity is checked only for yield coefficients, the one measure that multiplies by it.
  if (p.measure == StrengthMeasure::yield_coefficient && !(std::isfinite(p.gravity) && p.gravity > 0.0)) {
    throw std::invalid_argument("gravity: " + std::to_string(p.gravity) + " is not a positive acceleration");
  }
  // An empty list passes, because ductility_spectrum then takes the routine grid.
  for (double t : p.periods) {
    if (!(std::isfinite(t) && t > 0.0)) {
      throw std::invalid_argument("periods: " + std::to_string(t) + " s is not a positive number of seconds");
    }
  }
}

// Fills p.values.size() consecutive points starting at out. The elastic run is made once and its
// peak serves every strength of the period.
void solve_period(const PreparedRecord& record, const RecordCoefficients& steps, const DuctilityParameters& p,
                  double period,
                  DuctilityPoint* out) {
  const PeriodOscillator o = period_oscillator(period, p.damping_ratio);
  const OscillatorRecord oscillator{o.omega_squared};
  double elastic_peak = 0;
  // An infinite yield strength keeps the spring from ever yielding, so elastic_peak is that of the
  // purely elastic oscillator.
  NEWMARK_EPP(record.rec_npts, record.time(), kNewmarkGamma, kNewmarkBeta, record.accel(), o.damping_coefficient,
              oscillator, elastic_peak, std::numeric_limits<double>::infinity());
  const double fe = o.omega_squared * elastic_peak;

  for (std::size_t j = 0; j < p.values.size(); ++j) {
    DuctilityPoint& d = out[j];
    d.period = period;
    d.value = p.values[j];
    d.elastic_strength = fe;
    // Strengths are per unit mass. With fe = 2.0 a reduction factor of 4 gives 0.5; a yield
    // coefficient of 0.1 with gravity 9.81 gives 0.981 whatever fe is.
    d.strength = p.measure == StrengthMeasure::reduction_factor ? fe / p.values[j] : p.values[j] * p.gravity;
    d.yield_displacement = d.strength / o.omega_squared;
    if (!(d.strength > 0.0)) {
      // No motion, so no strength to speak of: the demand is undefined, not zero.
      d.ductility = std::numeric_limits<double>::quiet_NaN();
      d.inelastic_ratio = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    // A new account for each strength, so peaks and energies do not run on from the previous
    // value.
    hysteresis::ResponseAccount account(o.damping_coefficient);
    hysteresis::with_spring(p.spring, o.omega_squared, d.strength, [&](auto& spring) {
      hysteresis::integrate_hysteretic(steps, record.time(), record.accel(), o.damping_coefficient,
                                       spring, account);
    });
    d.peak_displacement = account.peak_displacement();
    d.ductility = d.peak_displacement / d.yield_displacement;
    d.residual_displacement = account.plastic_displacement();
    d.hysteretic_energy = account.hysteretic_energy();
    d.input_energy = account.input_energy();
    d.yield_excursions = account.yield_excursions();
    // A yield coefficient gives a positive strength even when the record causes no motion, so the
    // elastic peak can still be zero here.
    d.inelastic_ratio = elastic_peak > 0.0 ? d.peak_displacement / elastic_peak
                                           : std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace

// Checks come first because PREPARE_RECORD gets bare pointers and one length. Points are stored
// period by period: with 3 values per period, period 2 and value 1 (both from 0) land at 2 * 3 + 1
// = 7.
DuctilitySpectrum ductility_spectrum(std::span<const double> time, std::span<const double> accel,
                                     const DuctilityParameters& parameters) {
  check_parameters(time, accel, parameters);
  const std::vector<double> periods = parameters.periods.empty() ? routine_grid() : parameters.periods;
  const PreparedRecord record =
      PREPARE_RECORD(time.data(), accel.data(), static_cast<std::int32_t>(time.size()), parameters.nsub);

  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);

  DuctilitySpectrum s;
  s.prepared_points = record.rec_npts;
  const std::size_t per_period = parameters.values.size();
  // Sized before any worker starts, so the storage never moves and each period writes only its own
  // block.
  s.points.resize(periods.size() * per_period);

  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  unsigned threads = parameters.threads != 0 ? parameters.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, periods.size()));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    // The atomic increment hands each index to one worker only, so slow periods do not hold up a
    // fixed share of the others.
    for (std::size_t i = next++; i < periods.size(); i = next++) {
      try {
        solve_period(record, steps, parameters, periods[i], s.points.data() + (i * per_period));
      } catch (...) {
        // An exception that escaped a thread's function would end the program. The first one is
        // kept for the caller, and moving next to the end stops workers from taking further
        // periods; those already being solved run to completion.
        const std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = periods.size();
      }
    }
  };
  if (threads <= 1) {
    work();
  } else {
    // The jthreads join when pool goes out of scope, so failure and the points are read only after
    // every worker has finished.
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  }
  if (failure) std::rethrow_exception(failure);
  return s;
}

}  // namespace torvek
