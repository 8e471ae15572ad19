// Intensity measures by exact integrals of the piecewise-linear record, the Fourier spectrum by a
// radix-2 FFT and Housner's intensity from the library's elastic spectrum.
#include "torvek/measures.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>

#include "torvek/elastic.hpp"
#include "torvek/portable_math.hpp"

namespace torvek {
namespace {

// Everything after this check relies on what it establishes: equal lengths, at least two samples,
// finite values and strictly rising times. These make each interval h in
// compute_intensity_measures positive and keep even_interval from dividing by zero.
void check_record(std::span<const double> time, std::span<const double> accel) {
  if (time.size() != accel.size()) {
    throw std::invalid_argument("time and accel differ in length (" + std::to_string(time.size()) +
                                " and " + std::to_string(accel.size()) + ")");
  }
  if (accel.size() < 2) throw std::invalid_argument("the record needs two samples or more");
  for (std::size_t i = 0; i < accel.size(); ++i) {
    if (!std::isfinite(time[i]) || !std::isfinite(accel[i])) {
      throw std::invalid_argument("sample " + std::to_string(i) + " is not finite");
    }
    // Strictly greater is required, so a repeated time is rejected as well as a backward one.
    if (i > 0 && !(time[i] > time[i - 1])) {
      throw std::invalid_argument("times must increase: sample " + std::to_string(i) +
                                  " is not after sample " + std::to_string(i - 1));
    }
  }
}

// Each range test is written as the negation of the accepted range, because a NaN fails every
// comparison and is therefore rejected too. Checking that the upper ends are finite also bounds
// the lower ends, which must be smaller.
void check_options(const IntensityOptions& o) {
  if (!(o.bracket_threshold > 0) || !std::isfinite(o.bracket_threshold))
    throw std::invalid_argument("the bracketed duration's threshold must be above 0 g");
  if (!(o.si_low > 0 && o.si_high > o.si_low && o.si_step > 0 && std::isfinite(o.si_high)))
    throw std::invalid_argument("the spectrum intensity's periods must satisfy 0 < low < high");
  if (!(o.si_damping >= 0 && o.si_damping < 1))
    throw std::invalid_argument("the spectrum intensity's damping must be in [0, 1)");
  if (!(o.mean_period_low > 0 && o.mean_period_high > o.mean_period_low &&
        std::isfinite(o.mean_period_high)))
    throw std::invalid_argument("the mean period's band must satisfy 0 < low < high (Hz)");
  if (!(o.konno_ohmachi_b > 0) || !std::isfinite(o.konno_ohmachi_b))
    throw std::invalid_argument("the Konno-Ohmachi b must be above 0");
  if (!(o.smooth_low > 0) || !std::isfinite(o.smooth_low) || o.smooth_per_decade < 1)
    throw std::invalid_argument(
        "the smoothed spectrum needs a lowest frequency above 0 and at "
        "least one frequency a decade");
}

// The one interval of an evenly sampled record, or 0 with `note` naming the interval that is not.
double even_interval(std::span<const double> time, std::string& note) {
  // The mean interval is taken from the two end times, so rounding in single time stamps does not
  // affect it. It is above 0 for a record that has passed check_record, which leaves 0 free as the
  // signal for uneven sampling.
  const double dt = (time.back() - time.front()) / static_cast<double>(time.size() - 1);
  for (std::size_t i = 1; i < time.size(); ++i) {
    const double h = time[i] - time[i - 1];
    // The tolerance is relative to the mean: with dt = 0.01 s an interval may be off by 1e-8 s.
    // The first interval outside it ends the search and is the one named in the note.
    if (std::abs(h - dt) > 1e-6 * dt) {
      note =
          "no Fourier spectrum or mean period: they need evenly spaced samples, and the "
          "interval before sample " +
          std::to_string(i) + " is " + std::to_string(h) + " s, the mean " + std::to_string(dt) +
          " s";
      return 0;
    }
  }
  return dt;
}

// In-place iterative radix-2 FFT, forward (e^-i), of a power-of-two length.
void fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  // This puts the samples in bit-reversed order, which the butterflies below need to work in
  // place. j is a counter whose carry runs from the top bit downwards: for n = 8, i = 1, 2, 3
  // gives j = 4, 2, 6. Swapping only when i < j exchanges each pair once; without that test the
  // second visit would undo the first.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Each pass joins pairs of transforms of length len / 2 into transforms of length len. The loop
  // over k is outside the loop over blocks, so one twiddle serves all the blocks of a pass. A
  // length of 1 skips both loops, being its own transform.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    // Twiddles from cos and sin of each angle directly, not by repeated multiplication, so that
    // rounding does not build up along a long transform.
    const double step = -2.0 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t k = 0; k < len / 2; ++k) {
      const double angle = step * static_cast<double>(k);
      const std::complex<double> w(torvek::math::cos(angle), torvek::math::sin(angle));
      for (std::size_t i = k; i < n; i += len) {
        // Both inputs are read before either is overwritten, since the results go back into the
        // same two places.
        const std::complex<double> u = x[i], v = x[i + len / 2] * w;
        x[i] = u + v;
        x[i + len / 2] = u - v;
      }
    }
  }
}

// The time at which a non-decreasing cumulative series first reaches `level`, linearly between
// the samples that bracket it.
double time_reaching(std::span<const double> time, std::span<const double> cumulative,
                     double level) {
  // The binary search needs the series to be non-decreasing. It finds the first value at or above
  // the level, so c0 < level <= c1 below and the division is never by zero, even after a flat
  // stretch. For times 0, 1, 2 with values 0, 1, 4 and level 2.5, i is 2 and the result is 1 + 1.5
  // / 3 = 1.5.
  const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), level);
  const std::size_t i = static_cast<std::size_t>(it - cumulative.begin());
  if (i == 0) return time.front();
  if (i >= cumulative.size()) return time.back();
  const double c0 = cumulative[i - 1], c1 = cumulative[i];
  return time[i - 1] + (time[i] - time[i - 1]) * (level - c0) / (c1 - c0);
}

// Each row ties a name, a unit and a description to a pointer to the member holding the value, so
// a reader of the table can fetch any measure from a result without naming it. The order here is
// the order in which callers see the columns.
constexpr MeasureColumn kColumns[] = {
    {"pga", "g", "peak |acceleration|", &IntensityMeasures::pga},
    {"pga_time", "s", "time of the peak acceleration", &IntensityMeasures::pga_time},
    {"pgv", "m/s", "peak |velocity|, the record integrated from rest", &IntensityMeasures::pgv},
    {"pgd", "m", "peak |displacement|, the record integrated twice from rest",
     &IntensityMeasures::pgd},
    {"arias", "m/s", "Arias intensity, pi / (2 g) * integral of a^2 dt", &IntensityMeasures::arias},
    {"d5_75", "s", "significant duration, 5 to 75 % of the Arias intensity",
     &IntensityMeasures::d5_75},
    {"d5_95", "s", "significant duration, 5 to 95 % of the Arias intensity",
     &IntensityMeasures::d5_95},
    {"t5", "s", "time the Husid curve reaches 5 %", &IntensityMeasures::t5},
    {"t75", "s", "time the Husid curve reaches 75 %", &IntensityMeasures::t75},
    {"t95", "s", "time the Husid curve reaches 95 %", &IntensityMeasures::t95},
    {"bracketed", "s", "bracketed duration, first to last sample with |a| >= the threshold",
     &IntensityMeasures::bracketed},
    {"bracket_threshold", "g", "the bracketed duration's threshold",
     &IntensityMeasures::bracket_threshold},
    {"cav", "m/s", "cumulative absolute velocity, integral of |a| dt", &IntensityMeasures::cav},
    {"spectrum_intensity", "m", "Housner's spectrum intensity, integral of PSV dT over 0.1-2.5 s",
     &IntensityMeasures::spectrum_intensity},
    {"mean_period", "s", "mean period, sum(C^2 / f) / sum(C^2) over 0.25-20 Hz",
     &IntensityMeasures::mean_period},
};

}  // namespace

// The span points at a constant array with static storage, so it stays valid for the whole run.
std::span<const MeasureColumn> intensity_measure_columns() { return kColumns; }

// Pads the record with zeros to a power of two, transforms it and keeps the bins from 0 to the
// Nyquist frequency; the upper half of a real signal's transform only mirrors these. Padding sets
// the bin spacing: 1000 samples at 0.01 s become 1024, spaced 1 / 10.24 s, or about 0.098 Hz.
FourierSpectrum fourier_amplitude_spectrum(std::span<const double> accel_g, double dt) {
  if (accel_g.empty() || !(dt > 0)) throw std::invalid_argument("no samples or no interval");
  std::size_t n = 1;
  while (n < accel_g.size()) n <<= 1;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < accel_g.size(); ++i) x[i] = accel_g[i] * kStandardGravity;
  fft(x);
  FourierSpectrum out;
  out.frequency.resize(n / 2 + 1);
  out.amplitude.resize(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    out.frequency[k] = static_cast<double>(k) / (static_cast<double>(n) * dt);
    // Multiplying by dt turns the plain sum of the FFT into an approximation of the integral over
    // time, so the amplitude does not depend on the sampling rate or on the padding.
    out.amplitude[k] = dt * torvek::math::abs(x[k]);
  }
  return out;
}

// Each output is a weighted mean of all the positive-frequency amplitudes, with weight (sin x /
// x)^4 and x = b log10(f / fc). The window has the same width on a log axis at every centre, and a
// larger b narrows it: for b = 40 it first falls to zero at f / fc = 10^(pi / 40), about 1.2.
// Centres must be above 0 for the logarithm.
std::vector<double> konno_ohmachi_smooth(std::span<const double> frequency,
                                         std::span<const double> amplitude,
                                         std::span<const double> centres, double b) {
  if (frequency.size() != amplitude.size())
    throw std::invalid_argument("frequencies and amplitudes differ in length");
  std::vector<double> out(centres.size(), 0.0);
  for (std::size_t c = 0; c < centres.size(); ++c) {
    const double fc = centres[c];
    double weighted = 0, weights = 0;
    for (std::size_t k = 0; k < frequency.size(); ++k) {
      // The zero-frequency bin has no logarithm, so it takes no part in the average.
      if (!(frequency[k] > 0)) continue;
      const double x = b * torvek::math::log10(frequency[k] / fc);
      // At the centre itself sin x / x would be 0 / 0, so its limit of 1 is used.
      double w = 1;
      if (x != 0) {
        const double s = torvek::math::sin(x) / x;
        w = s * s * s * s;
      }
      weighted += w * amplitude[k];
      weights += w;
    }
    // Dividing by the sum of the weights leaves a constant spectrum unchanged, however unevenly
    // the bins lie around the centre on the log axis.
    out[c] = weights > 0 ? weighted / weights : 0.0;
  }
  return out;
}

IntensityMeasures compute_intensity_measures(std::span<const double> time,
                                             std::span<const double> a, const IntensityOptions& o) {
  check_record(time, a);
  check_options(o);
  std::string fourier_note;
  const double dt = even_interval(time, fourier_note);
  const double g = kStandardGravity;
  const std::size_t n = a.size();
  IntensityMeasures m;
  m.time.assign(time.begin(), time.end());
  m.velocity.assign(n, 0.0);
  m.displacement.assign(n, 0.0);
  m.husid.assign(n, 0.0);
  m.bracket_threshold = o.bracket_threshold;

  double v = 0, d = 0, arias_integral = 0, cav_integral = 0;
  std::vector<double> cumulative(n, 0.0);  // integral of a^2 dt, g^2 s
  for (std::size_t i = 0; i < n; ++i) {
    // The strict comparison keeps the earliest time when several samples share the peak.
    if (std::abs(a[i]) > m.pga) {
      m.pga = std::abs(a[i]);
      m.pga_time = time[i];
    }
    if (i == 0) continue;
    const double h = time[i] - time[i - 1];
    const double a0 = a[i - 1], a1 = a[i];
    // Acceleration is linear within the interval, so integrating twice gives weights of 1/3 and
    // 1/6 on its ends. The displacement is updated before the velocity because v must still be the
    // value at the start of the interval.
    d += v * h + (a0 / 3.0 + a1 / 6.0) * g * h * h;
    v += 0.5 * (a0 + a1) * g * h;
    m.velocity[i] = v;
    m.displacement[i] = d;
    m.pgv = std::max(m.pgv, std::abs(v));
    m.pgd = std::max(m.pgd, std::abs(d));
    // This is the exact integral of the squared line: from 0 to 1 over h = 1 it gives 1/3, where
    // the trapezoid rule would give 1/2. The term is never negative, which keeps cumulative in the
    // order time_reaching needs.
    arias_integral += h * (a0 * a0 + a0 * a1 + a1 * a1) / 3.0;
    cumulative[i] = arias_integral;
    const double b0 = std::abs(a0), b1 = std::abs(a1);
    // Through a zero crossing the line's |a| is two triangles meeting at the crossing.
    cav_integral += a0 * a1 >= 0 ? 0.5 * h * (b0 + b1) : 0.5 * h * (a0 * a0 + a1 * a1) / (b0 + b1);
  }
  // An all-zero record ends here, before its integral is used as the divisor of the Husid curve.
  if (!(arias_integral > 0)) throw std::invalid_argument("the record never moves");
  // The integral is in g^2 s, so g * g brings it to SI units before the usual factor pi / (2 g).
  m.arias = std::numbers::pi / (2.0 * g) * g * g * arias_integral;
  m.cav = g * cav_integral;
  for (std::size_t i = 0; i < n; ++i) m.husid[i] = cumulative[i] / arias_integral;
  m.t5 = time_reaching(time, cumulative, 0.05 * arias_integral);
  m.t75 = time_reaching(time, cumulative, 0.75 * arias_integral);
  m.t95 = time_reaching(time, cumulative, 0.95 * arias_integral);
  m.d5_75 = m.t75 - m.t5;
  m.d5_95 = m.t95 - m.t5;

  // The value n stands for no sample at or above the threshold. A single such sample also gives a
  // duration of 0, as first and last are then equal.
  std::size_t first = n, last = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::abs(a[i]) >= o.bracket_threshold) {
      if (first == n) first = i;
      last = i;
    }
  }
  m.bracketed = first == n ? 0.0 : time[last] - time[first];

  // Periods si_low, si_low + step, ... up to si_high (included, as the last when the step does not
  // land on it), by index so that the grid does not drift.
  std::vector<double> periods;
  for (std::size_t k = 0;; ++k) {
    const double p = o.si_low + static_cast<double>(k) * o.si_step;
    // With low 0.1, high 0.25 and step 0.1 the periods are 0.1, 0.2 and 0.25. The small margin
    // stops a grid point that rounds to just under si_high from being added beside si_high itself.
    if (p >= o.si_high * (1 - 1e-12)) break;
    periods.push_back(p);
  }
  periods.push_back(o.si_high);
  const ElasticSpectrum s = compute_elastic_spectrum(time, a, o.si_damping, periods);
  for (std::size_t k = 1; k < periods.size(); ++k) {
    // The trapezoid rule uses each pair's own spacing, as the last interval may be shorter than
    // the step.
    m.spectrum_intensity += 0.5 * (s.psv[k - 1] + s.psv[k]) * g * (periods[k] - periods[k - 1]);
  }

  // The mean period stays NaN when the samples are uneven or when the band holds no Fourier
  // amplitude, so a missing value cannot pass for a period of 0.
  m.mean_period = std::nan("");
  // A dt of 0 is even_interval's signal for uneven sampling. The measures above do not need even
  // spacing and are returned with the note; only the Fourier results are left out.
  if (!(dt > 0)) {
    m.fourier_note = std::move(fourier_note);
    return m;
  }
  m.fourier = fourier_amplitude_spectrum(a, dt);
  double num = 0, den = 0;
  for (std::size_t k = 0; k < m.fourier.frequency.size(); ++k) {
    const double f = m.fourier.frequency[k];
    // Both ends of the band are included. Its lower end is above 0 by check_options, so the
    // zero-frequency bin never reaches the division by f.
    if (f < o.mean_period_low || f > o.mean_period_high) continue;
    const double c2 = m.fourier.amplitude[k] * m.fourier.amplitude[k];
    num += c2 / f;
    den += c2;
  }
  if (den > 0) m.mean_period = num / den;

  const double nyquist = m.fourier.frequency.back();
  // The smoothed grid starts no lower than the first bin above zero, since the record resolves
  // nothing below it.
  const double low =
      std::max(o.smooth_low, m.fourier.frequency.size() > 1 ? m.fourier.frequency[1] : nyquist);
  const double decades = torvek::math::log10(nyquist / low);
  // From 1 to 100 Hz at 10 a decade this gives 20 steps and 21 points. The 1e-9 keeps the last
  // point when the logarithm rounds to just under a whole number of steps.
  const auto count = static_cast<std::size_t>(std::floor(decades * o.smooth_per_decade + 1e-9)) + 1;
  for (std::size_t k = 0; k < count; ++k) {
    m.smooth_frequency.push_back(low *
                                 torvek::math::pow(10.0, static_cast<double>(k) / o.smooth_per_decade));
  }
  m.smooth_amplitude = konno_ohmachi_smooth(m.fourier.frequency, m.fourier.amplitude,
                                            m.smooth_frequency, o.konno_ohmachi_b);
  return m;
}

}  // namespace torvek
