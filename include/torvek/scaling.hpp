// Scaling records to a target spectrum, as record selection for nonlinear analysis does: a target
// (a table of period and spectral acceleration, or a code-type design spectrum from its
// parameters), an amplitude factor per record over a period range, and a factor for the whole
// suite so that its mean does not fall below the target over that range.
//
// Everything here works on spectral accelerations in g at given periods: the front ends compute
// the records' elastic spectra (torvek/elastic.hpp, pseudo-acceleration) and hand them over. A
// record's spectrum scales with the record, so a factor found on the spectrum is the factor of
// the record.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

// A target spectrum: spectral acceleration in g at any period within its range.
struct TargetSpectrum {
  enum class Kind { table, asce7, ec8_type1 };
  Kind kind = Kind::table;
  std::string description;  // "ASCE 7: SDS 1 g, SD1 0.6 g, TL 8 s", for tables and plots
  // A table's periods (strictly increasing, above 0) and values (above 0), read log-log between
  // them; nothing outside.
  std::vector<double> period, sa;
  // ASCE 7: SDS, SD1 (g) and TL (s).
  double sds = 0, sd1 = 0, tl = 0;
  // Eurocode 8, type 1: design ground acceleration on rock ag (g), soil factor S, the ground
  // type's corner periods TB, TC, TD (s) and the damping correction eta.
  double ag = 0, soil = 0, tb = 0, tc = 0, td = 0, eta = 1;
};

// The ASCE 7 design response spectrum (the two-parameter shape of ASCE 7-05 to 7-16, §11.4.6):
//   T < T0:        SDS (0.4 + 0.6 T / T0)
//   T0 <= T <= TS: SDS
//   TS < T <= TL:  SD1 / T
//   T > TL:        SD1 TL / T^2
// with T0 = 0.2 SD1 / SDS and TS = SD1 / SDS. Throws std::invalid_argument unless 0 < SD1 and
// 0 < SDS, TS <= TL.
TargetSpectrum asce7_target(double sds, double sd1, double tl);

// The Eurocode 8 (EN 1998-1, §3.2.2.2) type 1 horizontal elastic spectrum for ground type A to E:
//   T <= TB:       ag S (1 + T / TB (2.5 eta - 1))
//   TB <= T <= TC: 2.5 ag S eta
//   TC <= T <= TD: 2.5 ag S eta TC / T
//   T >= TD:       2.5 ag S eta TC TD / T^2
// with the type 1 values of S, TB, TC, TD for the ground type (A: 1.0, 0.15, 0.4, 2.0; B: 1.2,
// 0.15, 0.5, 2.0; C: 1.15, 0.2, 0.6, 2.0; D: 1.35, 0.2, 0.8, 2.0; E: 1.4, 0.15, 0.5, 2.0), S
// replaced by `soil_factor` when given, and eta = sqrt(10 / (5 + 100 xi)), at least 0.55.
TargetSpectrum ec8_type1_target(double ag, char ground_type, double damping_ratio,
                                std::optional<double> soil_factor = std::nullopt);

// A table target from periods and values. Throws std::invalid_argument naming the problem.
TargetSpectrum table_target(std::vector<double> period, std::vector<double> sa,
                            std::string description);

// A target as the front ends write it:
//   asce7:SDS:SD1:TL      e.g. asce7:1.0:0.6:8
//   ec8:AG:GROUND[:S]     e.g. ec8:0.3:B (ag in g; S from the ground type unless given)
//   FILE                  a CSV or whitespace-separated text file of two columns, period (s) and
//                         Sa (g); a first line that is not numbers is taken as a heading, '#'
//                         lines as comments
// `damping_ratio` sets EC8's eta. Throws std::invalid_argument ("FILE:LINE: problem" for a file).
TargetSpectrum parse_target(std::string_view text, double damping_ratio);

// The target at a period; throws std::invalid_argument outside a table's periods.
double target_value(const TargetSpectrum& target, double period);

enum class ScaleMethod {
  least_squares,  // the factor minimising the sum of squared log residuals over the range
  at_period,      // the factor matching the target at one period
};

struct ScaleOptions {
  ScaleMethod method = ScaleMethod::least_squares;
  double at_period = 0;                 // s, for ScaleMethod::at_period: one of the periods given
  double range_min = 0, range_max = 0;  // s; the periods at or between them are the range
  // Suite scaling: when above 0, every factor is then multiplied by one suite factor so that the
  // mean of the scaled spectra is at or above suite_ratio x target at every period of the range,
  // touching it at one (the factor may be below 1 when the suite is above everywhere).
  double suite_ratio = 0;
};

struct RecordScale {
  double individual = 1;  // the record's own factor, by the method
  double scale = 1;       // individual x the suite factor: what the record is multiplied by
  double misfit = 0;      // RMS over the range of ln(scale Sa / target)
  double mean_ratio = 0;  // exp of the mean over the range of ln(scale Sa / target)
  double min_ratio = 0;   // smallest scale Sa / target over the range
  double max_ratio = 0;   // largest
};

struct SuiteScale {
  std::vector<RecordScale> records;
  double suite_factor = 1;
  std::vector<double> target;  // the target at every period given
  std::vector<double> mean;    // the arithmetic mean of the scaled spectra at every period
  std::vector<bool> in_range;  // whether each period is in the range
  double min_mean_ratio = 0;   // smallest mean / target over the range
};

// Factors for records whose spectra (g) are sa[r][k] at periods[k] (strictly increasing). Throws
// std::invalid_argument for no record, spectra of another length, a range with no period in it,
// a value at or below 0 in the range, an at_period that is not one of the periods, or a target
// that does not reach a period of the range.
SuiteScale scale_to_target(std::span<const double> periods,
                           const std::vector<std::vector<double>>& sa, const TargetSpectrum& target,
                           const ScaleOptions& options);

// The methods' names for the front ends, in the enum's order: "lsq", "period".
inline constexpr std::string_view kScaleMethods[] = {"lsq", "period"};

}  // namespace torvek
