// The prepared record: the caller's record copied, or each sample interval sub-divided into e equal
// steps by linear interpolation, so that short periods are integrated with a fine enough step.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace torvek {

struct PreparedRecord {
  std::unique_ptr<double[]> rec_time;  // null when nothing was created (nsub == 0)
  std::unique_ptr<double[]> rec_accel;
  std::int32_t rec_npts = 0;

  const double* time() const { return rec_time.get(); }
  const double* accel() const { return rec_accel.get(); }
};

// Sub-steps per interval: a negative nsub means 10.
std::int32_t effective_subdivision(std::int32_t nsub);

// Points of the record PREPARE_RECORD makes from npts samples (0 for nsub 0), before its size
// limit is checked: what a caller may plan memory with before preparing anything.
std::int64_t prepared_length(std::int64_t npts, std::int32_t nsub);

// Whether PREPARE_RECORD makes a record of that many points rather than refuse it as too large
// (PreparedRecordTooLarge).
bool preparable_length(std::int64_t length);

// Builds the prepared record. With e >= 2 the caller's first sample is not part of it: the record
// starts one sub-step later and every caller sample k >= 2 lands unchanged at entry (k - 1) e.
// Throws PreparedRecordTooLarge when an array would need more than 2^32 - 1 bytes, and
// std::bad_alloc when the memory cannot be obtained.
PreparedRecord PREPARE_RECORD(const double* time, const double* accel, std::int32_t npts,
                              std::int32_t nsub);

// The C++ API's entry to PREPARE_RECORD: checks the caller's arrays first. Throws
// std::invalid_argument when they differ in length, std::length_error beyond 2^31 - 1 samples, and
// what PREPARE_RECORD throws.
PreparedRecord prepare_caller_record(std::span<const double> time, std::span<const double> accel,
                                     std::int32_t nsub);

}  // namespace torvek
