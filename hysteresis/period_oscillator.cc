// The oscillator at a period and its elastic strength, shared by the response and constant-strength
// analyses.
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "driver/prepare_record.hpp"
#include "oscillator/newmark_epp.hpp"
#include "oscillator/oscillator_record.hpp"
#include "torvek/response.hpp"

namespace torvek {

PeriodOscillator period_oscillator(double period, double damping_ratio) {
  if (!(std::isfinite(period) && period > 0.0)) {
    throw std::invalid_argument("period: " + std::to_string(period) + " s is not a positive number of seconds");
  }
  PeriodOscillator o;
  o.period = period;
  // The strength search's periods are whole hundredths held in single precision; there omega is
  // formed as the search forms it, so the same oscillator is integrated.
  const double hundredths = std::round(period * 100.0);
  const float single = static_cast<float>(period);
  double omega = 0;
  if (hundredths >= 1.0 && hundredths <= 400.0 && static_cast<double>(single) == period &&
      static_cast<float>(static_cast<float>(hundredths * 10.0) / 1000.0f) == single) {
    omega = 6.283184051513672 * static_cast<double>(1.0f / single);
  } else {
    omega = (2.0 * std::numbers::pi) / period;
  }
  o.damping_coefficient = (damping_ratio + damping_ratio) * omega;
  o.omega_squared = omega * omega;
  return o;
}

double elastic_strength(std::span<const double> time, std::span<const double> accel, std::int32_t nsub,
                        double period, double damping_ratio) {
  if (time.size() != accel.size()) throw std::invalid_argument("time and accel differ in length");
  const PeriodOscillator o = period_oscillator(period, damping_ratio);
  const PreparedRecord record =
      PREPARE_RECORD(time.data(), accel.data(), static_cast<std::int32_t>(time.size()), nsub);
  const OscillatorRecord oscillator{o.omega_squared};
  double peak = 0;
  const double never_yields = std::numeric_limits<double>::infinity();
  NEWMARK_EPP(record.rec_npts, record.time(), kNewmarkGamma, kNewmarkBeta, record.accel(), o.damping_coefficient,
              oscillator, peak, never_yields);
  return o.omega_squared * peak;
}

}  // namespace torvek
