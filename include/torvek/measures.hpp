// Intensity measures of one ground-acceleration record: peaks, Arias intensity and its Husid curve,
// durations, CAV, Housner's spectrum intensity, the mean period and the Fourier amplitude spectrum.
//
// Accelerations are taken in g (a front end divides a record in another unit by its standard
// gravity first); every result is reported in SI units with g = 9.80665 m/s2:
//   pga g; pgv m/s; pgd m; arias m/s; cav m/s; spectrum_intensity m; durations and times s;
//   mean_period s; Fourier amplitudes m/s (of an acceleration in m/s2 over a time in s).
//
// The record is the piecewise-linear acceleration through its samples, as the elastic spectra see
// it, starting from rest at its first sample, and every integral in time is that of this record,
// exactly: velocity by the trapezoid rule (exact for a linear acceleration), displacement by
// v0 h + (a0/3 + a1/6) h^2 over each interval, Arias intensity from h (a0^2 + a0 a1 + a1^2) / 3,
// CAV from the integral of |a| with the zero crossing inside an interval placed where the line
// crosses. Uneven sample intervals are followed as they are. No baseline correction, filter or
// padding is applied to the record: PGV and PGD are those of the record as given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

inline constexpr double kStandardGravity = 9.80665;  // m/s2 per g

struct IntensityOptions {
  double bracket_threshold = 0.05;  // g: the bracketed duration's level of |a|
  // Housner's spectrum intensity: the integral of PSV over [si_low, si_high] s at si_damping,
  // by the trapezoid rule on periods si_step apart (the library's elastic spectrum at each).
  double si_low = 0.1, si_high = 2.5, si_step = 0.01, si_damping = 0.05;
  // The mean period's band of Fourier frequencies, Hz (Rathje et al. 1998).
  double mean_period_low = 0.25, mean_period_high = 20;
  // Konno-Ohmachi smoothing of the Fourier amplitudes: its bandwidth coefficient b, and the centre
  // frequencies at which the smoothed spectrum is given: `smooth_per_decade` log-spaced a decade,
  // from smooth_low Hz (or the first Fourier frequency above 0, if higher) to the Nyquist
  // frequency.
  double konno_ohmachi_b = 40;
  double smooth_low = 0.05;
  int smooth_per_decade = 50;
};

struct FourierSpectrum {
  std::vector<double> frequency;  // Hz, k / (N dt) for k = 0 .. N/2, N the padded length
  std::vector<double> amplitude;  // m/s: dt |sum a_j e^(-2 pi i f j dt)|, a in m/s2
};

struct IntensityMeasures {
  double pga = 0, pga_time = 0;     // g, s: max |a| and its first sample's time
  double pgv = 0, pgd = 0;          // m/s, m: max |v|, max |d| over the samples
  double arias = 0;                 // m/s: pi / (2 g) * integral of a^2 dt
  double t5 = 0, t75 = 0, t95 = 0;  // s: times the Husid curve reaches 5, 75, 95 %
  double d5_75 = 0, d5_95 = 0;      // s: t75 - t5 and t95 - t5
  double bracket_threshold = 0;     // g, as asked
  double bracketed = 0;           // s: last sample with |a| >= threshold minus the first; 0 if none
  double cav = 0;                 // m/s: integral of |a| dt
  double spectrum_intensity = 0;  // m
  double mean_period = 0;         // s: sum(C^2 / f) / sum(C^2) over the band
  std::vector<double> time;       // s, the record's
  std::vector<double> velocity;   // m/s at each sample
  std::vector<double> displacement;  // m at each sample
  std::vector<double> husid;  // cumulative Arias intensity over its total, 0 .. 1, per sample
  // Unsmoothed. Empty, with smooth_* and mean_period (NaN), for samples that are not evenly
  // spaced, and `fourier_note` says why; every other measure is still given.
  FourierSpectrum fourier;
  std::string fourier_note;
  std::vector<double> smooth_frequency, smooth_amplitude;  // Hz, m/s: Konno-Ohmachi smoothed
};

// The scalar measures in the order every front end lists them, each with its unit and meaning: the
// one list the command line's table, the Python results and the docs are made from.
struct MeasureColumn {
  std::string_view name;
  std::string_view unit;
  std::string_view meaning;
  double IntensityMeasures::*value;
};
std::span<const MeasureColumn> intensity_measure_columns();

// Every measure of the record (time[i] s, accel[i] g). Throws std::invalid_argument for arrays of
// different length or fewer than two samples, a value that is not finite, times that do not
// increase, a record that never moves (no Arias intensity to normalise) or an option out of range.
// The Fourier spectrum needs one sample interval: intervals may differ from their mean by 1e-6 of
// it (times printed with few digits do), beyond that the record has no Fourier measures.
IntensityMeasures compute_intensity_measures(std::span<const double> time,
                                             std::span<const double> accel_g,
                                             const IntensityOptions& options = {});

// The Fourier amplitude spectrum of evenly sampled accelerations (g, interval dt s), zero padded to
// the next power of two at or above their count.
FourierSpectrum fourier_amplitude_spectrum(std::span<const double> accel_g, double dt);

// The Konno-Ohmachi smoothing of `amplitude` (at `frequency`, Hz) at each centre fc:
//   sum W(f) A(f) / sum W(f), W(f) = [sin(b log10(f / fc)) / (b log10(f / fc))]^4, W(fc) = 1,
// over every frequency above 0.
std::vector<double> konno_ohmachi_smooth(std::span<const double> frequency,
                                         std::span<const double> amplitude,
                                         std::span<const double> centres, double b);

}  // namespace torvek
