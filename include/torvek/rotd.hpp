// Orientation-independent elastic spectra of two horizontal components of one station: RotD50,
// RotD100 and the geometric mean.
//
// The component at angle theta (from H1 towards H2) is a(theta) = a1 cos(theta) + a2 sin(theta).
// The oscillator is linear, so its response to a(theta) is u1 cos(theta) + u2 sin(theta), with u1
// and u2 the responses to the two components: two integrations per period (the exact step matrices
// of torvek/elastic.hpp) serve every angle. For each period the peak |u(theta)| over the samples is
// taken at theta = 0, step, 2 step, ... below 180 degrees (theta and theta + 180 give the same
// peak); RotD100 is the largest of them (with its angle, the first where there are ties) and
// RotD50 their median (the mean of the two middle values for an even count). All are given as
// pseudo-spectral accelerations omega^2 peak |u|, in the records' unit.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace torvek {

struct RotatedSpectrum {
  double damping_ratio = 0;
  double angle_step = 1;       // degrees
  std::vector<double> period;  // s
  std::vector<double> psa_h1;  // each component's own PSA (its angle 0 and 90 degrees)
  std::vector<double> psa_h2;
  std::vector<double> geometric_mean;  // sqrt(psa_h1 psa_h2)
  std::vector<double> rotd50;
  std::vector<double> rotd100;
  std::vector<double> rotd100_angle;  // degrees from H1 towards H2, in [0, 180)
};

// The record pair (time[i], h1[i], h2[i]): the components share their sample times. Throws
// std::invalid_argument when the arrays differ in length, a value is not finite, the times do not
// increase, a period is not valid, the damping ratio is outside [0, 1), or the angle step is not
// in (0, 90] degrees.
RotatedSpectrum compute_rotated_spectrum(std::span<const double> time, std::span<const double> h1,
                                         std::span<const double> h2, double damping_ratio,
                                         std::span<const double> periods, double angle_step = 1);

// Why two components read from their own files cannot be rotated together, or empty when they can:
// they must have as many samples, at the same times (within 1e-6 of the first interval, as times
// printed with few digits are); the message names the first sample that differs.
std::string pair_problem(std::span<const double> time1, std::span<const double> time2);

// The peak |u1 cos(theta) + u2 sin(theta)| at each angle of the grid above, for one period; the
// pieces the spectrum is made of, given to the tests and to a front end that plots them.
std::vector<double> rotated_peaks(std::span<const double> u1, std::span<const double> u2,
                                  std::span<const double> angles_degrees);

// The angles 0, step, 2 step, ... below 180 degrees.
std::vector<double> rotation_angles(double angle_step);

}  // namespace torvek
