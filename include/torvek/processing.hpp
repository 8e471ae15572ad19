// Record processing before a spectrum: resampling, baseline correction, a cosine taper, zero
// padding and an acausal (zero-phase) Butterworth filter.
//
// Records from agencies arrive uncorrected, or corrected in a way the user wants to redo. The steps
// here are the usual ones of strong-motion processing, applied in one fixed order so that a list of
// options always means the same record:
//   1. resample      linear interpolation onto an even grid (after an anti-alias low-pass when the
//                    new interval is longer than the record's)
//   2. baseline      subtract the mean, or a least-squares polynomial fitted to the acceleration,
//   or
//                    the second derivative of a polynomial fitted to the displacement (the record
//                    integrated twice)
//   3. taper         a cosine (Tukey) taper over a fraction of the duration at each end
//   4. pad           zeros added at both ends, so that the filter's transients fall outside the
//                    motion; the padded record is kept (spectra of a filtered record are computed
//                    on it, as the filter left it)
//   5. filter        Butterworth low-, high- or band-pass of a given order, run forward and then
//                    backward from rest (zero phase; the amplitude response is squared)
// Every step is optional. The filter and padding need an even sample interval: an uneven record is
// refused unless it is resampled first.
//
// Units follow the record: the steps are linear in the acceleration, so any unit works.
#pragma once

#include <array>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

enum class BaselineMethod {
  none,
  mean,          // subtract the mean acceleration
  acceleration,  // subtract a least-squares polynomial in time fitted to the acceleration
  displacement,  // fit a polynomial to the displacement, subtract its second derivative
};

// The names the front ends use for the methods, in the enum's order.
inline constexpr std::array<std::string_view, 4> kBaselineMethods{"none", "mean", "acceleration",
                                                                  "displacement"};
std::string_view baseline_method_name(BaselineMethod method);
// The method of one of those names (exactly as written), or nullopt.
std::optional<BaselineMethod> parse_baseline_method(std::string_view name);

// What to do to a record. A zero (or none) leaves the step out.
struct ProcessingSteps {
  double resample_dt = 0;  // s; 0: keep the record's samples
  BaselineMethod baseline = BaselineMethod::none;
  int baseline_degree = -1;  // -1: 1 for the acceleration, 3 for the displacement
  double taper = 0;          // fraction of the duration tapered at each end, 0 to 0.5
  double pad = 0;            // s of zeros at each end
  double highpass = 0;       // Hz: corner below which motion is removed; 0: none
  double lowpass = 0;        // Hz: corner above which motion is removed; 0: none
  int filter_order = 4;      // poles of each pass, 1 to 12
};

// The front ends' checks, each "" when the value is accepted, else a sentence without the option's
// name (torvek/parameters.hpp's convention).
inline constexpr int kMaxFilterOrder = 12;
inline constexpr int kMaxBaselineDegree = 12;
std::string check_filter_order(std::int64_t order);
std::string check_baseline_degree(BaselineMethod method, std::int64_t degree);
// The degree alone, 0 to kMaxBaselineDegree (or -1, the method's default); the method's own floor
// is checked with it by check_processing.
std::string check_baseline_degree_range(std::int64_t degree);
std::string check_taper(double fraction);
// Every step together (as the options above, and the corners: high-pass below low-pass).
std::string check_processing(const ProcessingSteps& steps);
// Whether any step is asked for.
bool any_processing(const ProcessingSteps& steps);

struct ProcessedRecord {
  std::vector<double> time;   // s
  std::vector<double> accel;  // the record's unit
  // One line per step done, in order, with its parameters: "highpass 0.1 Hz, lowpass 25 Hz,
  // Butterworth order 4, zero phase (forward and backward)". Written into processed files' headers.
  std::vector<std::string> steps;
};

// The steps applied to the record (time[i], accel[i]). Throws std::invalid_argument for steps that
// check_processing refuses, for arrays of different lengths or fewer than two samples, for times
// that do not increase, for a filter or padding on an uneven record, and for a corner at or above
// the Nyquist frequency 1 / (2 dt).
ProcessedRecord process_record(std::span<const double> time, std::span<const double> accel,
                               const ProcessingSteps& steps);

// The building blocks, for tests and for front ends that want one step alone.

// One second-order section of a digital filter, in scipy's sos row order divided by a0:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct FilterSection {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// A digital Butterworth filter by the bilinear transform with pre-warped corners, as sections:
// a low-pass (highpass_hz 0), a high-pass (lowpass_hz 0) or a band-pass (both), of `order` poles
// (a band-pass has 2 * order). The gain is 1 at zero frequency (low-pass), at the Nyquist frequency
// (high-pass) or at the geometric centre of the pre-warped band (band-pass).
std::vector<FilterSection> butterworth_sections(int order, double highpass_hz, double lowpass_hz,
                                                double dt);

// The sections run over x from rest (transposed direct form II, section by section).
std::vector<double> filter_forward(std::span<const FilterSection> sections,
                                   std::span<const double> x);
// Forward, then backward over the reversed result, each from rest: zero phase.
std::vector<double> filter_zero_phase(std::span<const FilterSection> sections,
                                      std::span<const double> x);

// The Tukey window on the times: 0.5 (1 - cos(pi s / L)) within L = fraction * duration of either
// end (s the time from that end), 1 between.
std::vector<double> tukey_window(std::span<const double> time, double fraction);

// The least-squares polynomial of `degree` in time through (time, values), evaluated at the times
// (order 0) or its first or second time derivative there (order 1, 2).
std::vector<double> polynomial_fit(std::span<const double> time, std::span<const double> values,
                                   int degree, int derivative = 0);

// Velocity and displacement from rest, integrated exactly for an acceleration linear between
// samples (the same reading of the record as the elastic spectra).
void integrate_record(std::span<const double> time, std::span<const double> accel,
                      std::vector<double>& velocity, std::vector<double>& displacement);

}  // namespace torvek
