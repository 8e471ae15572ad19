// The C++ API: one constant-ductility strength spectrum from one record.
//
// compute_spectrum() is reentrant: every call owns its prepared record, its search state and its
// own oscillator, so separate calls may run on separate threads. The exported C routine TORVEK
// runs the same sweep and search over the process-wide oscillator record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/kernels.hpp"

namespace torvek {

// The sweep visits 0.01 s .. 4.00 s in steps of 0.01 s.
inline constexpr int kPeriodCount = 400;

// Which implementation integrates the trial strengths. Both give the same bits; the reference is
// the literal step-by-step integrator, kept to check the fast one against.
enum class Engine { reference, fast };

struct SpectrumParameters {
  std::int32_t nsub;        // sub-steps per sample interval; 1 copies, 0 empties, negative means 10
  double damping_ratio;     // fraction of critical damping
  double target_ductility;  // ductility demand the strength search aims at
};

struct EngineOptions {
  Engine engine = Engine::fast;
  std::string kernel{kAutomaticKernel};  // fast engine only: a name of kernel_names();
                                         // compute_spectrum throws std::invalid_argument for
                                         // another name or a kernel this CPU does not run
};

struct PeriodResult {
  double period = 0;    // the single-precision period widened to double, seconds
  double strength = 0;  // accepted yield strength per unit mass (unit of accel); NaN if abandoned
  bool found = false;   // false: the search was abandoned after 21 moves of the centre
  std::int32_t integrations = 0;  // trial integrations the search asked for in this period
  double centre_demand = 0;       // ductility demand at the last tested centre strength
  double final_centre = 0;  // centre strength the search ended with (carried to the next period)
  std::int32_t centre_moves = 0;    // bisection moves of the centre
  std::int32_t widening_steps = 0;  // bracket-widening steps (carried to the next period)
};

// Work the engine actually did, for benchmarks and for trusting a fast run.
struct EngineStats {
  std::uint64_t integrations_requested = 0;  // what the search asked for (sum of `integrations`)
  std::uint64_t integrations_run = 0;        // passes over the record that were started
  std::uint64_t reused = 0;                  // requests answered from an earlier identical strength
  std::uint64_t settled_early = 0;           // integrations stopped once a comparison was settled
  std::uint64_t steps = 0;                   // time steps integrated, summed over lanes
  std::uint64_t steps_skipped = 0;     // leading steps taken from an elastic trajectory instead
                                       // (a whole record for a strength that never yields)
  std::uint64_t kernel_passes = 0;     // passes of a lane kernel over the record
  std::string_view kernel = "scalar";  // name of the lane kernel that ran (scalar for the
                                       // reference); points at a name of kernel_names()
};

struct Spectrum {
  std::array<PeriodResult, kPeriodCount> periods{};
  std::int32_t prepared_points = 0;  // length of the prepared (sub-divided) record
  EngineStats stats{};
};

// Thrown when one array of the prepared record would need more than 2^32 - 1 bytes.
class PreparedRecordTooLarge : public std::length_error {
 public:
  using std::length_error::length_error;
};

// Computes the spectrum of the record (time[i], accel[i]). Throws std::invalid_argument when the
// two arrays differ in length, std::length_error when they have more than 2^31 - 1 samples,
// PreparedRecordTooLarge or std::bad_alloc when the prepared record cannot be held.
Spectrum compute_spectrum(std::span<const double> time, std::span<const double> accel,
                          const SpectrumParameters& parameters, const EngineOptions& options = {});

}  // namespace torvek
