// The verified strength search: for each period and target ductility mu, the highest yield
// strength whose integrated ductility demand lies within a tolerance of mu, reported with the
// demand it achieved.
//
// It works on the strength relative to the elastic strength, eta = Fy / Fe
// (torvek/elastic_strength.hpp), so its result does not depend on the record's unit or scale beyond
// rounding:
//   1. a scan from eta = 1 downwards on the geometric grid eta_j = grid_ratio^j, down to
//      lowest_ratio, integrating every grid strength (one scan serves every target: the demand at a
//      strength does not depend on mu);
//   2. for each mu, refinement by halving in eta (the intervals of all periods and targets
//      integrated together, round by round) of every interval between two strengths integrated,
//      from eta = 1 down to the highest grid strength whose demand reaches the band
//      [mu (1 - tolerance), mu (1 + tolerance)], that may hold a higher strength inside the band:
//      - an interval across which the demand enters the band is halved until a strength inside
//        the band is found and the top of its range is located to the resolution (or, where the
//        demand jumps across the band, until the interval is narrower than tolerance / 1000);
//      - an interval whose ends both have demands below the band is halved, down to the
//        resolution, wherever the demand could enter the band between them: where the highest it
//        could reach, rising from both ends at twice the fastest rate of change seen over the
//        interval and its neighbours (d ln demand / d ln eta, and at least 1, the
//        equal-displacement rule's), is at least the band's lower end.
//      The highest strength integrated whose demand lies inside the band is the result.
//   The resolution (VerifiedOptions::resolution, 0.1 % by default) is the promise: every range of
//   strengths at least that wide (relative) over which the demand stays inside the band lies at or
//   below the result's own range, whose top is within the resolution above the result. A narrower
//   range, or a rise into the band faster than the assumed rate, may be missed: in particular a
//   range the demand jumps into (by more than the band's width between strengths a quarter of the
//   resolution apart, as at short periods integrated in coarse steps).
// A period is either found, with a strength it integrated whose demand is inside the band, or not
// found with the reason. mu = 1 gives Fe itself (eta = 1), found at every period with a valid Fe:
// at Fy = Fe the elastic peak is the yield displacement, and its achieved demand is the elastic
// history's (1 to the last bits). A trial at Fe itself is not asked, since a rounding there can
// make the spring yield in one step and the demand jump (short periods with coarse steps), which
// would make the row depend on the record's unit.
//
// Above Fe the oscillator stays elastic, with demand Fe / Fy. Where the demand at Fe is already
// above the band but the band reaches down to 1 (a target below 1, or just above 1), the answer is
// the elastic strength Fe / t, t the middle of the band's part at or below 1 (eta above 1),
// integrated and checked like every other.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "torvek/hysteresis.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

struct VerifiedOptions {
  double tolerance =
      0.01;  // the band is mu (1 -/+ tolerance), both ends included; 0 < tolerance < 0.5
  double grid_ratio = 0.9;     // ratio of neighbouring scan strengths, 0 < grid_ratio < 1
  double lowest_ratio = 0.02;  // the scan goes down to this eta (included); 0 < lowest_ratio <= 1
  // What the search resolves in strength, relative: a range of strengths whose demands lie inside
  // the band is found if it is at least this wide (its top over its bottom less 1), and the top of
  // the range found is located to it. 0 < resolution < 1.
  double resolution = 1e-3;
  EngineOptions engine{};  // lane kernels (fast) or the literal integrator (reference): same bits
  // The spring law every trial strength is integrated with. epp: the lane kernels or the literal
  // integrator (engine above). The other laws: the scalar hysteretic integrator of the inelastic
  // analyses (torvek/ductility.hpp), on threads; bilinear without P-Delta on the lane kernels
  // instead (engine.kernel; the scalar integrator's bits), unless the engine is the reference. Fe,
  // the elastic strength, is the same for every law.
  SpringParameters spring{};
  // The most threads the search runs on (0: torvek::default_jobs()): its periods are searched in
  // chunks of neighbouring periods side by side, and with bilinear and clough a chunk's trial
  // integrations share the threads left over. Every figure of the result, the work counters in
  // `stats` too, is the same at every thread count.
  unsigned threads = 0;
};

enum class VerifiedStatus {
  found,          // strength and achieved are set, achieved is inside the band (mu = 1: Fe and the
                  // elastic history's demand)
  not_reachable,  // the demand does not reach the band at any scanned strength down to lowest_ratio
                  // Fe
  unresolved,  // the demand jumps across the band between strengths closer than the tolerance can
               // resolve (a relative width of tolerance / 1000), so no strength inside it was found
  above_fe,    // the demand at Fe is above the band, and an elastic strength above Fe does not meet
               // it either (see below)
  invalid_record,  // Fe is 0 or not finite (a record without motion, or with values that overflow)
};

// "found", "not_reachable", "unresolved", "above_fe", "invalid_record".
std::string_view verified_status_name(VerifiedStatus status);

struct VerifiedPoint {
  double period = 0;            // seconds, as given
  double elastic_strength = 0;  // Fe, in the unit of the record's accelerations
  double strength = 0;          // Fy found (NaN unless found), in the unit of the record
  double strength_ratio = 0;    // eta = Fy / Fe as searched (NaN unless found)
  double achieved = 0;          // integrated demand at `strength` (NaN unless found)
  std::int32_t solutions = 0;   // separate strength ranges reaching the band seen by the scan and
                                // its refinement (every window found between grid strengths too)
  VerifiedStatus status = VerifiedStatus::not_reachable;
};

struct VerifiedSpectrum {
  std::vector<double> periods;
  std::vector<double> ductilities;
  std::vector<double> elastic_strengths;           // Fe per period
  std::vector<std::vector<VerifiedPoint>> points;  // points[d][p]: ductility d, period p
  std::int32_t prepared_points = 0;
  std::int32_t scan_strengths = 0;  // grid strengths per period
  EngineStats stats{};              // integrations_requested counts every strength integrated
};

// Runs the search on the record (time[i], accel[i]) prepared with nsub, at every period (seconds,
// positive and finite) for every target ductility (positive and finite). Throws
// std::invalid_argument for arguments outside those ranges or arrays of unequal length, and what
// compute_spectrum throws for records that cannot be prepared.
VerifiedSpectrum compute_verified_spectrum(std::span<const double> time,
                                           std::span<const double> accel, std::int32_t nsub,
                                           double damping_ratio,
                                           std::span<const double> ductilities,
                                           std::span<const double> periods,
                                           const VerifiedOptions& options = {});

// The same at several damping ratios, one spectrum each in their order: the record is prepared
// once, and every damping's periods share its one copy and one step table on the threads.
std::vector<VerifiedSpectrum> compute_verified_spectra(
    std::span<const double> time, std::span<const double> accel, std::int32_t nsub,
    std::span<const double> damping_ratios, std::span<const double> ductilities,
    std::span<const double> periods, const VerifiedOptions& options = {});

// The memory the search of one record plans for: the prepared record and its step table, made once
// and shared by every damping and thread (bytes_per_point per prepared point), and what each
// thread holds besides (one chunk's elastic trajectories and working storage, bounded whatever
// the record's length). A closed form of the record's length, so that a caller can plan before it
// prepares anything; the caller's own arrays are not counted.
struct VerifiedMemory {
  std::int64_t prepared_points = 0;
  std::uint64_t bytes_per_point = 0;
  std::uint64_t record_bytes = 0;  // prepared_points x bytes_per_point
  std::uint64_t per_thread_bytes = 0;
  std::uint64_t bytes(unsigned threads) const { return record_bytes + threads * per_thread_bytes; }
};
VerifiedMemory verified_memory(std::size_t samples, std::int32_t nsub);

}  // namespace torvek
