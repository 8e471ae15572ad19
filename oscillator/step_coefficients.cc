#include "oscillator/step_coefficients.hpp"

#include "common/bit_keyed_table.hpp"
#include "oscillator/newmark_epp.hpp"

namespace torvek {

RecordCoefficients::RecordCoefficients(const double* time, const double* ground_accel,
                                       std::int32_t npts) {
  if (npts < 2) return;
  const double gamma = kNewmarkGamma;
  const double beta = kNewmarkBeta;
  stored_.resize(static_cast<std::size_t>(npts));
  stored_[0] = {ground_accel[0], 0, 0};
  // Lengths by their bits: the same bits give the same coefficients, and a length differing in any
  // bit (0 and -0, NaNs of different payloads) gets its own. Consecutive steps mostly share one.
  BitKeyedTable<std::uint32_t> index;
  std::uint64_t last_bits = 0;
  std::uint32_t last = 0;
  for (std::int32_t i = 1; i < npts; ++i) {
    const double dt = time[i] - time[i - 1];
    const std::uint64_t b = bits_of(dt);
    if (lengths_.empty() || b != last_bits) {
      const auto [found, inserted] = index.insert(b, static_cast<std::uint32_t>(lengths_.size()));
      if (inserted) {
        const double r1 = gamma / beta;
        const double r3 = gamma / (beta * 2.0);
        lengths_.push_back({r1 / dt, (r3 - 1.0) * dt, 1.0 / (beta * dt), (1.0 / beta) / (dt * dt)});
      }
      last_bits = b;
      last = *found;
    }
    stored_[static_cast<std::size_t>(i)] = {ground_accel[i], last, 0};
  }
  // h is a zero exactly when dt is finite; NaN otherwise.
  std::int32_t run = 0;
  for (std::size_t j = stored_.size(); j-- > 1;) {
    run = lengths_[stored_[j].length].h == 0.0 ? run + 1 : 0;
    stored_[j].zero_h_run = run;
  }
}

}  // namespace torvek
