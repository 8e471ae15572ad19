// The response history of one inelastic oscillator of unit mass under a record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "torvek/hysteresis.hpp"

namespace torvek {

struct ResponseParameters {
  double period = 1.0;          // seconds, > 0; omega = 2 pi / T, as for the verified search
  double damping_ratio = 0.05;  // fraction of critical, 0 <= xi < 1
  StrengthMeasure measure = StrengthMeasure::yield_strength;
  double value = 0;        // Fy, Cy or R, > 0
  double gravity = 1.0;    // standard gravity in the record's unit (for Cy)
  std::int32_t nsub = 10;  // sub-steps per sample interval, as for the spectra (negative: 10)
  SpringParameters spring{};
};

// One entry per point of the prepared record. Per unit mass throughout: forces are accelerations,
// energies are (record's unit) x (its displacement unit), e.g. m^2/s^2 for a record in m/s^2.
// Displacements are in the record's unit times s^2 (a record in g gives displacements in g s^2).
struct ResponseHistory {
  std::vector<double> time;
  std::vector<double> ground_acceleration;
  std::vector<double> displacement;           // relative to the ground
  std::vector<double> velocity;               // relative
  std::vector<double> absolute_acceleration;  // relative + ground
  std::vector<double> spring_force;
  std::vector<double> plastic_displacement;  // u - fs / k: where the spring unloads to zero force
  std::vector<double> input_energy;          // - integral of ag du (relative-motion input)
  std::vector<double> kinetic_energy;        // v^2 / 2
  std::vector<double> damping_energy;        // integral of c v du
  std::vector<double> hysteretic_energy;     // work of the spring not recoverable: W - strain
  std::vector<double> strain_energy;         // recoverable elastic energy fs^2 / (2 k)

  // The oscillator and the summary of the history.
  double omega_squared = 0;           // k, 1/s^2
  double damping_coefficient = 0;     // c = 2 xi omega
  double period = 0;                  // as integrated
  double elastic_strength = 0;        // Fe = k x the peak elastic displacement under the record
  double yield_strength = 0;          // Fy as resolved from the measure
  double yield_displacement = 0;      // Fy / k
  double peak_displacement = 0;       // max |u|
  double ductility = 0;               // peak_displacement / yield_displacement
  double residual_displacement = 0;   // plastic displacement at the end of the record
  std::int32_t yield_excursions = 0;  // times the spring started to yield
  double peak_spring_force = 0;       // max |fs|
  // Largest |input - (kinetic + damping + spring work)| over the history, over the largest input
  // energy: how closely the energy balance closes.
  double energy_balance_error = 0;
};

// Throws std::invalid_argument for arrays of different lengths or parameters out of range.
ResponseHistory response_history(std::span<const double> time, std::span<const double> accel,
                                 const ResponseParameters& parameters);

}  // namespace torvek
