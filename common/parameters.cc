/*
 * Decides which run settings and records are accepted, and words the refusal. Each check returns
 * an empty string for a good value and otherwise a message that quotes the bad one or says what is
 * allowed, so callers test for emptiness. demand_band and in_band stand apart: they turn a target
 * and a tolerance into limits and test a demand against them. The functions keep no state and can
 * be called in any order.
 */
#include "torvek/parameters.hpp"

#include <charconv>
#include <cmath>

namespace torvek::parameters {

std::string number_text(double value) {
  // Handled apart because to_chars may add a sign or other detail to a NaN.
  if (std::isnan(value)) return "nan";
  char text[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, so
  // 0.05 prints as 0.05. It adds no terminator, hence the end pointer in the return.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string check_choice(std::string_view value, std::span<const std::string_view> choices) {
  std::string listed;
  // The list for the message is built while searching, and dropped as soon as a match returns.
  for (const std::string_view choice : choices) {
    if (value == choice) return {};
    listed += (listed.empty() ? "" : ", ") + std::string(choice);
  }
  return "'" + std::string(value) + "' is not one of: " + listed;
}

std::string check_damping(double xi) {
  // The isfinite test turns away NaN and infinities; zero damping is accepted, and so is -0.
  if (std::isfinite(xi) && xi >= 0 && xi < kDampingBelow) return {};
  return number_text(xi) +
         " is not a damping ratio from 0 up to, not including, 1 (a fraction of critical: 0.05 is "
         "5 %)";
}

std::string check_ductility(double mu) {
  if (std::isfinite(mu) && mu > 0) return {};
  return number_text(mu) +
         " is not a target ductility (a finite number above 0; 1 gives the elastic strength)";
}

std::string check_nsub(std::int64_t nsub) {
  if (nsub >= kMinNsub && nsub <= kMaxNsub) return {};
  return std::to_string(nsub) +
         " is not a number of sub-steps per sample interval from 1 to 2147483647 (1 integrates the "
         "record as sampled)";
}

std::string check_column(std::int64_t column) {
  if (column >= 1 && column <= kMaxColumn) return {};
  // Too large a number gets only the range; zero and negative ones get the explanation of how
  // columns are counted.
  if (column > kMaxColumn)
    return std::to_string(column) + " is not a column number from 1 to " +
           std::to_string(kMaxColumn);
  return std::to_string(column) +
         " is not a column number: columns count from 1, the first acceleration column after the "
         "time "
         "column";
}

std::string check_positive(double value) {
  if (std::isfinite(value) && value > 0) return {};
  return number_text(value) + " is not a finite number above 0";
}

std::string check_max_input_size(std::int64_t mib) {
  if (mib >= 1) return {};
  return std::to_string(mib) + " is not a size of 1 MiB or more";
}

std::string check_channel(std::int64_t channel) {
  if (channel >= 1 && channel <= kMaxColumn) return {};
  if (channel > kMaxColumn)
    return std::to_string(channel) + " is not a channel number from 1 to " +
           std::to_string(kMaxColumn);
  return std::to_string(channel) + " is not a channel: channels count from 1";
}

std::string check_max_memory(std::int64_t mib) {
  if (mib >= 1 && mib <= kMaxMemoryMiB) return {};
  if (mib > kMaxMemoryMiB)
    return std::to_string(mib) + " is not a budget from 1 to " + std::to_string(kMaxMemoryMiB) +
           " MiB";
  return std::to_string(mib) + " is not a budget of 1 MiB or more";
}

std::string check_tolerance(double tolerance) {
  if (std::isfinite(tolerance) && tolerance > 0 && tolerance < kToleranceBelow) return {};
  return number_text(tolerance) +
         " is not a tolerance above 0 and below 0.5 (a fraction of the target ductility: 0.01 is 1 "
         "%)";
}

DemandBand demand_band(double target_ductility, double tolerance) {
  // The tolerance is a fraction of the target, not an absolute width: a target of 4 with 0.01
  // gives 3.96 to 4.04.
  return {target_ductility * (1.0 - tolerance), target_ductility * (1.0 + tolerance)};
}

bool in_band(const DemandBand& band, double demand) {
  // Both limits count as inside, and a NaN demand is outside because its comparisons are false.
  return demand >= band.lower && demand <= band.upper;
}

std::string check_alpha(double alpha, std::string_view fixed_tangent_law,
                        std::string_view fixed_tangent) {
  // A non-empty law name means the spring sets its own tangent, so alpha must be exactly 0 and the
  // general range below is not consulted.
  if (!fixed_tangent_law.empty()) {
    if (alpha == 0.0) return {};
    return "the " + std::string(fixed_tangent_law) + " spring has a fixed post-yield tangent (" +
           std::string(fixed_tangent) +
           "); use the bilinear model for a post-yield stiffness alpha k";
  }
  if (std::isfinite(alpha) && alpha >= 0.0 && alpha < 1.0) return {};
  return number_text(alpha) + " is not a post-yield stiffness ratio from 0 up to, not including, 1";
}

std::string check_routine_periods(bool routine_grid) {
  if (routine_grid) return {};
  return "the routine search computes its own 400 periods (0.01 to 4.00 s) only; use the verified "
         "search (the "
         "default) for another grid";
}

std::string check_routine_tolerance(double tolerance) {
  // Compared exactly, with no rounding margin: even a slightly different tolerance is refused.
  if (tolerance == kRoutineTolerance) return {};
  return "the routine search keeps its own 1 % band; use the verified search (the default) for "
         "another";
}

std::string check_routine_spring(bool epp, double alpha, std::string_view other_laws) {
  // Both conditions are needed: an epp spring with a non-zero alpha is refused too.
  if (epp && alpha == 0.0) return {};
  return "the routine search integrates its own epp spring only; use the verified search (the "
         "default) for " +
         std::string(other_laws);
}

// Reports the first problem met, going through the samples in order. The lengths are compared
// before the loop because it indexes both spans with the same i. Samples are numbered from 1 in
// the messages.
std::string check_record(std::span<const double> time, std::span<const double> accel) {
  const std::size_t n = time.size();
  if (accel.size() != n) {
    return "time and accel differ in length (" + std::to_string(n) + " and " +
           std::to_string(accel.size()) + " samples)";
  }
  if (n < 2) return "a record needs at least two samples, this one has " + std::to_string(n);
  if (n > static_cast<std::size_t>(INT32_MAX)) return "a record holds at most 2147483647 samples";
  bool moves = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string sample = "sample " + std::to_string(i + 1);
    if (!std::isfinite(time[i]))
      return "the time of " + sample + " is " + number_text(time[i]) + ", not a finite number";
    if (!std::isfinite(accel[i])) {
      return "the acceleration of " + sample + " is " + number_text(accel[i]) +
             ", not a finite number";
    }
    // One non-zero sample is enough, and -0 counts as zero. The verdict waits until after the
    // loop, so a bad sample is reported ahead of a record without motion.
    moves = moves || accel[i] != 0;
    if (i == 0) continue;
    const double interval = time[i] - time[i - 1];
    // Repeated and backward times are caught here, ahead of the range test, so that they get a
    // message about order rather than one about units.
    if (!(interval > 0)) {
      return "the time does not increase at " + sample + " (" + number_text(time[i - 1]) +
             " s, then " + number_text(time[i]) + " s)";
    }
    // Each interval is judged alone, so uneven sampling passes. Times in milliseconds, such as 0,
    // 5, 10, give an interval of 5 and are refused with the hint about seconds.
    if (!(interval >= kMinSampleInterval && interval <= kMaxSampleInterval)) {
      return "the sample interval before " + sample + " is " + number_text(interval) +
             " s; intervals from 1e-06 s to 1 s are accepted (is the time in seconds?)";
    }
  }
  if (!moves)
    return "every acceleration is zero: the record has no motion to compute a spectrum of";
  return {};
}

}  // namespace torvek::parameters
