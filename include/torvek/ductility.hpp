// Constant-strength spectra: the ductility demand of an inelastic oscillator of a given strength,
// period by period.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "torvek/hysteresis.hpp"

namespace torvek {

struct DuctilityParameters {
  std::int32_t nsub = 10;  // sub-steps per sample interval (negative: 10)
  double damping_ratio = 0.05;
  SpringParameters spring{};
  StrengthMeasure measure = StrengthMeasure::reduction_factor;
  std::vector<double> values;   // R, Cy or Fy values, each > 0
  double gravity = 1.0;         // standard gravity in the record's unit, for yield_coefficient
  std::vector<double> periods;  // seconds, each > 0; empty: the routine's 400 periods. omega =
                                // 2 pi / T at each, as for the verified search
  unsigned threads = 0;         // periods computed at once; 0: torvek::default_jobs()
};

struct DuctilityPoint {
  double period = 0;
  double value = 0;               // the R, Cy or Fy asked for
  double strength = 0;            // Fy per unit mass, record's unit
  double elastic_strength = 0;    // Fe at this period
  double yield_displacement = 0;  // Fy / omega^2
  double ductility = 0;           // peak |u| / dy; NaN where Fy is 0 (a record without motion)
  double peak_displacement = 0;
  double residual_displacement = 0;  // plastic displacement at the end of the record
  double hysteretic_energy = 0;      // at the end of the record, per unit mass
  double input_energy = 0;           // at the end of the record, per unit mass
  std::int32_t yield_excursions = 0;
  double inelastic_ratio = 0;  // C = peak inelastic / peak elastic displacement = mu dy / Sd
};

struct DuctilitySpectrum {
  std::vector<DuctilityPoint>
      points;  // period by period, the values in the order given within each
  std::int32_t prepared_points = 0;
};

// Throws std::invalid_argument for arrays of different lengths or parameters out of range.
DuctilitySpectrum ductility_spectrum(std::span<const double> time, std::span<const double> accel,
                                     const DuctilityParameters& parameters);

// The same quantities at `per_period` strengths per period (parameters.periods, or the routine's
// 400), for instance the strengths a strength search reported for each of its ductilities: the
// per-period extras of a strength spectrum. strengths[i * per_period + j] is strength j of period
// i, and so is points[i * per_period + j]; the record is prepared and Fe formed once for all of
// them. parameters.measure and values are not used; a NaN strength (a period without a result)
// gives a point whose demand and extras are NaN or 0. Throws std::invalid_argument unless there are
// per_period strengths for each period, each NaN or above 0.
DuctilitySpectrum demands_at_strengths(std::span<const double> time, std::span<const double> accel,
                                       const DuctilityParameters& parameters,
                                       std::span<const double> strengths,
                                       std::size_t per_period = 1);

}  // namespace torvek
