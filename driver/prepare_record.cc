#include "driver/prepare_record.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "torvek/torvek.hpp"

namespace torvek {
namespace {

// The routine's array sizes are 32-bit quantities on every platform, 32- and 64-bit hosts alike, so
// that one record gives the same outcome everywhere: an array of more than 2^32 - 1 bytes
// (536,870,911 doubles) is refused with status 179 rather than allocated on one host and not on
// another. A length whose exact product e (npts - 1) leaves the 32-bit signed range is refused the
// same way rather than wrapped to a meaningless length.
constexpr std::int64_t kMaxArrayBytes = 0xFFFFFFFFll;

std::unique_ptr<double[]> allocate(std::int32_t n) {
  double* p = new (std::nothrow) double[static_cast<std::size_t>(n)];
  if (p == nullptr) throw std::bad_alloc();
  return std::unique_ptr<double[]>(p);
}

}  // namespace

std::int32_t effective_subdivision(std::int32_t nsub) { return nsub < 0 ? 10 : nsub; }

bool preparable_length(std::int64_t length) {
  return !(length > INT32_MAX || length * 8 > kMaxArrayBytes);
}

std::int64_t prepared_length(std::int64_t npts, std::int32_t nsub) {
  const std::int32_t e = effective_subdivision(nsub);
  if (e == 0) return 0;
  if (e == 1) return std::max<std::int64_t>(npts, 0);
  return std::max<std::int64_t>(static_cast<std::int64_t>(e) * (npts - 1), 0);
}

PreparedRecord PREPARE_RECORD(const double* time, const double* accel, std::int32_t npts,
                              std::int32_t nsub) {
  const std::int32_t e = effective_subdivision(nsub);
  PreparedRecord rec;
  if (e == 0) return rec;  // nothing created, nothing read

  const std::int64_t length = prepared_length(npts, nsub);
  if (!preparable_length(length)) {
    throw PreparedRecordTooLarge("prepared record of " + std::to_string(length) +
                                 " points does not fit a 32-bit array size");
  }
  rec.rec_npts = static_cast<std::int32_t>(length);
  rec.rec_time = allocate(rec.rec_npts);
  rec.rec_accel = allocate(rec.rec_npts);

  if (e == 1) {
    std::copy(time, time + rec.rec_npts, rec.rec_time.get());
    std::copy(accel, accel + rec.rec_npts, rec.rec_accel.get());
    return rec;
  }
  if (npts < 2) return rec;

  const double e_d = static_cast<double>(e);
  double* out_t = rec.rec_time.get();
  double* out_a = rec.rec_accel.get();
  for (std::int32_t k = 0; k + 1 < npts; ++k) {
    // Each interval is divided on its own: uneven records get uneven sub-steps, and the times are
    // formed from the interval's start, never accumulated.
    const double d = time[k + 1] - time[k];
    const double h = d / e_d;
    const double s = ((accel[k + 1] - accel[k]) / d) * h;
    const std::int64_t base = static_cast<std::int64_t>(k) * e;
    for (std::int32_t j = 1; j < e; ++j) {
      const double jd = static_cast<double>(j);
      out_t[base + j - 1] = (h * jd) + time[k];
      out_a[base + j - 1] = (jd * s) + accel[k];
    }
    // The interval ends on the caller's own sample, exactly.
    out_t[base + e - 1] = time[k + 1];
    out_a[base + e - 1] = accel[k + 1];
  }
  return rec;
}

PreparedRecord prepare_caller_record(std::span<const double> time, std::span<const double> accel,
                                     std::int32_t nsub) {
  if (time.size() != accel.size()) {
    throw std::invalid_argument("time and accel differ in length (" + std::to_string(time.size()) +
                                " and " + std::to_string(accel.size()) + " samples)");
  }
  if (time.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("a record holds at most 2^31 - 1 samples");
  }
  return PREPARE_RECORD(time.data(), accel.data(), static_cast<std::int32_t>(time.size()), nsub);
}

}  // namespace torvek
