// What every front end (the command line, the Python package, Dask) accepts as a spectrum's
// parameters and as a record, decided once here so that they all accept and refuse the same things
// with the same words.
//
// The routine TORVEK and the C++ API compute something for any input: a damping of 5, an nsub of 0
// (an empty record) or of -3 (taken as 10), a record with a NaN in it. That is their bit-exact
// contract with host programs, and they keep it. A front end serves a person who asked for a
// spectrum, so it refuses input whose result would be meaningless, before any work, saying why.
//
// Each check returns an empty string when the value is accepted, and otherwise a sentence saying
// what is wrong, without the parameter's name (each front end puts its own name in front:
// "--damping: ...", "damping: ...").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace torvek::parameters {

// The defaults every front end offers: ten sub-steps per sample interval (a record sampled at 0.02
// s is then integrated at a fifth of the shortest period, 0.01 s), 5 % damping, and the verified
// search's band of 1 %, the routine's own.
inline constexpr std::int32_t kDefaultNsub = 10;
inline constexpr double kDefaultDamping = 0.05;
inline constexpr double kDefaultTolerance = 0.01;

// Damping ratio xi, a fraction of critical damping: 0 <= xi < 1. At 1 and above the oscillator
// no longer oscillates, so a period means nothing; a value such as 5 is almost always 5 % meant
// as 0.05.
inline constexpr double kDampingBelow = 1.0;
std::string check_damping(double damping_ratio);

// Target ductility mu: finite and above 0 (1 gives the elastic strength).
std::string check_ductility(double target_ductility);

// Integration sub-steps per sample interval: 1 to 2^31 - 1 (1 integrates the record as sampled).
// The routine's own conventions for 0 (an empty record, every period abandoned) and for negative
// values (the same as 10) are for host programs; a front end refuses them.
inline constexpr std::int64_t kMinNsub = 1;
inline constexpr std::int64_t kMaxNsub = INT32_MAX;
std::string check_nsub(std::int64_t nsub);

// The acceleration column of a plain column file, counted from 1: column 1 is the first column
// after the time column (or the only column of a file of accelerations alone). Every front end
// counts this way (--column 2 on the command line is column=2 in Python).
std::string check_column(std::int64_t column);
// A channel of a file holding several (--channel): from 1, the first, to kMaxColumn.
std::string check_channel(std::int64_t channel);
// The largest column or channel number: what the readers' 32-bit index holds.
inline constexpr std::int64_t kMaxColumn = INT32_MAX;
// The readers' 0-based index (torvek::records::ReadOptions::column) of an accepted column number.
inline std::size_t column_index(std::int64_t column) {
  return static_cast<std::size_t>(column - 1);
}

// A record to compute a spectrum of: at least two samples, at most 2^31 - 1; every time and
// acceleration finite; times strictly increasing, each sample interval from 1 microsecond to 1
// second (a record sampled more coarsely than 1 s cannot resolve periods of a few seconds, and a
// finer interval than 1 us is a unit mistake); and some motion (not every acceleration zero).
// Problems name the sample, counted from 1.
inline constexpr double kMinSampleInterval = 1e-6;
inline constexpr double kMaxSampleInterval = 1.0;
std::string check_record(std::span<const double> time, std::span<const double> accel);

// A quantity that must be a finite number above 0: a sample interval (--dt), a period, a strength,
// the seconds a silent input is waited for.
std::string check_positive(double value);

// The largest record file read, in MiB: 1 or more.
std::string check_max_input_size(std::int64_t mib);
// --max-memory, the working-set budget in MiB: 1 to kMaxMemoryMiB (2^40 MiB, so that the budget in
// bytes fits 64 bits).
inline constexpr std::int64_t kMaxMemoryMiB = std::int64_t{1} << 40;
std::string check_max_memory(std::int64_t mib);

// The verified search's tolerance, the half-width of its band mu (1 -/+ tolerance) as a fraction of
// the target ductility: above 0 and below 0.5 (at 0.5 and beyond the band would reach down to half
// the target, and its lower end to 0, so "within the band" would no longer say the target was met).
inline constexpr double kToleranceBelow = 0.5;
std::string check_tolerance(double tolerance);

// The band a ductility demand must lie in to meet a target mu: mu (1 - tolerance) <= demand <=
// mu (1 + tolerance), both ends included, so a NaN demand lies in no band. The verified search's
// band and the routine's own 1 % band (kRoutineTolerance) are both this one.
struct DemandBand {
  double lower;
  double upper;
};
DemandBand demand_band(double target_ductility, double tolerance);
bool in_band(const DemandBand& band, double demand);

// The post-yield stiffness ratio alpha of a spring law: finite, 0 <= alpha < 1 (at 1 the spring
// never yields). A law with a fixed post-yield tangent of its own (the epp spring) takes 0 only:
// for it, give its name and that tangent as the message names them (the spring-law registry,
// torvek/hysteresis.hpp, holds both).
std::string check_alpha(double alpha, std::string_view fixed_tangent_law = {},
                        std::string_view fixed_tangent = {});

// The routine search is TORVEK itself: its own 400 periods, its own band of 1 % and its own epp
// spring. Each check says why another choice is refused under it. routine_grid: whether the periods
// asked for are the routine's own (torvek::is_routine_grid).
inline constexpr double kRoutineTolerance = 0.01;
std::string check_routine_periods(bool routine_grid);
std::string check_routine_tolerance(double tolerance);
std::string check_routine_spring(bool epp, double alpha, std::string_view other_laws);

// A name from a fixed list: an engine, a search, a table format, a spring law, a record format.
// Names are matched exactly (the lists are short and lower-case, apart from the quantity R), and
// the sentence lists every name, so the person refused sees at once what would have been taken:
// "'slow' is not one of: fast, reference".
std::string check_choice(std::string_view value, std::span<const std::string_view> choices);

// The front ends' fixed lists, each in the order help texts give it, the default first. The lists
// that grow with the library (spring laws, record formats, lane kernels) are the registries of
// torvek/hysteresis.hpp, torvek/records.hpp and torvek/kernels.hpp.
//
// The integration engines: the fast lane kernels, or the literal step-by-step integrator (the same
// results, for checking).
inline constexpr std::array<std::string_view, 2> kEngineNames{"fast", "reference"};
// The strength searches: verified (any grid, band and spring law), or routine (TORVEK itself).
inline constexpr std::array<std::string_view, 2> kSearchNames{"verified", "routine"};
// The formats a result table is written in.
inline constexpr std::array<std::string_view, 2> kTableFormats{"csv", "json"};
// What a spectrum plot shows against period: Cy, the strength Fy/m, the reduction factor R, the
// yield displacement, the pseudo-acceleration.
inline constexpr std::array<std::string_view, 5> kPlotQuantities{"cy", "strength", "R", "dy",
                                                                 "psa"};
// The quantities a report figure's panels can show: the plot's, and C = du / Sd (tables with
// --extras).
inline constexpr std::array<std::string_view, 6> kPanelQuantities{"cy", "strength", "R",
                                                                  "dy", "psa",      "C"};
// What a batch does when some of its records fail: raise once every job is done, or keep the
// failures in the results returned, in their places.
inline constexpr std::array<std::string_view, 2> kBatchErrorPolicies{"raise", "keep"};
// The defaults of every front end: the first name of each list.
inline constexpr std::string_view kDefaultEngine = kEngineNames[0];
inline constexpr std::string_view kDefaultSearch = kSearchNames[0];
inline constexpr std::string_view kDefaultBatchErrorPolicy = kBatchErrorPolicies[0];

// Shortest text that reads back as the same double ("0.05", "1e+300", "nan"), for messages.
std::string number_text(double value);

}  // namespace torvek::parameters
