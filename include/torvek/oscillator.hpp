// The oscillators an analysis integrates, and what a spectrum's strengths achieve on them: the
// plain types the batch and the analyses share, below the analyses that compute with them.
#pragma once

#include <vector>

namespace torvek {

// A linear oscillator of unit mass at one period.
struct OscillatorProperties {
  double period = 0;               // seconds
  double omega_squared = 0;        // elastic stiffness per unit mass, 1/s^2
  double damping_coefficient = 0;  // 2 xi omega, 1/s
};

// The oscillator at any period: omega = 2 pi / T in double precision. Used by the verified search
// and by analyses on a period grid of their own. Throws std::invalid_argument unless the period is
// positive and finite.
OscillatorProperties oscillator_at_period(double period, double damping_ratio);

// The oscillator the routine integrates at its grid period number k (1 .. 400, period k / 100 s):
// the single-precision period and reciprocal, omega = 6.283184051513672 x (1 / T). Use it where a
// result must be measured on exactly the routine's oscillator, as when re-integrating its
// strengths.
OscillatorProperties routine_oscillator(int k, double damping_ratio);

// What a spectrum's strengths achieve, and the elastic strength they are read against.
struct StrengthChecks {
  std::vector<double> elastic;   // Fe per oscillator (per period of a spectrum)
  std::vector<double> achieved;  // the demand integrated at each strength; NaN where there is none
};

}  // namespace torvek
