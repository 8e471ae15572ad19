// Collapse capacity: per period, the highest R (lowest strength Fy = Fe / R) at which an inelastic
// oscillator still does not collapse under the record.
//
// Collapse: the spring loses its resistance. For the deteriorating laws (imk, imk-pinching) the
// force reaches zero on the post-capping branch (residual 0), the drift passes the ultimate
// displacement, or an energy capacity is spent; under P-Delta on any law, the gravity load
// overcomes the yielding spring (the force with P-Delta changes sign against the law's own). A law
// that cannot lose its strength (bilinear, clough, without P-Delta) never collapses.
//
// The search: strengths Fe 0.9^j (the verified search's scan grid) from Fe down to Fe / highest_R,
// each integrated to the end of the record or to the collapse; the first that collapses and the
// grid strength before it bracket the capacity, which is then bisected (geometrically in R) until
// the collapsing R exceeds the standing one by no more than `resolution` (relative). The scan stops
// at the first collapse: a record that lets a weaker oscillator stand again is not looked past.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "torvek/hysteresis.hpp"

namespace torvek {

struct CollapseParameters {
  std::int32_t nsub = 10;  // sub-steps per sample interval (negative: 10)
  double damping_ratio = 0.05;
  SpringParameters spring{};
  std::vector<double> periods;  // seconds, each > 0; empty: the routine's 400 periods
  double highest_R = 100;       // the scan's weakest oscillator, Fe / highest_R; > 1
  double resolution = 0.005;    // collapsing R / standing R - 1 at the end, in (0, 0.1]
  unsigned threads = 0;         // periods computed at once; 0: torvek::default_jobs()
};

enum class CollapseStatus {
  found,                  // standing at R, collapsing at collapsing_R
  standing,               // no collapse up to highest_R: R is highest_R
  collapses_when_elastic, // collapses at R = 1 already (only a law's own limits can do that)
  no_motion,              // Fe = 0: the record does not move this oscillator
};
std::string_view collapse_status_name(CollapseStatus status);  // "found", "standing", ...

struct CollapsePoint {
  double period = 0;
  double elastic_strength = 0;  // Fe
  double R = 0;                 // the highest standing R found (status found or standing)
  double strength = 0;          // Fe / R
  double collapsing_R = 0;      // the lowest collapsing R found; NaN unless found
  double ductility = 0;         // peak |u| / dy of the standing oscillator
  CollapseStatus status = CollapseStatus::found;
  std::int32_t integrations = 0;
};

struct CollapseSpectrum {
  std::vector<CollapsePoint> points;  // one per period
  std::int32_t prepared_points = 0;
};

// Throws std::invalid_argument for arrays of different lengths or parameters out of range.
CollapseSpectrum collapse_spectrum(std::span<const double> time, std::span<const double> accel,
                                   const CollapseParameters& parameters);

}  // namespace torvek
