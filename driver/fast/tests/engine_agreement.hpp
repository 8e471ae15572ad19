// What the fast engine's tests compare it with the literal reference by: every field of a spectrum
// to the bit, every supported kernel and every way of feeding the search, on real records cut short
// and on generated motions. Shared by the quick tests and the long ones (label `long`).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "driver/fast/fast_solver.hpp"
#include "driver/period_sweep.hpp"
#include "driver/prepare_record.hpp"
#include "testing/record_io.hpp"
#include "testing/supported_kernels.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

using testing::bits;
using testing::supported_kernels;

inline std::string describe(const SpectrumParameters& p, std::string_view k) {
  return "nsub " + std::to_string(p.nsub) + " damping " + std::to_string(p.damping_ratio) +
         " ductility " + std::to_string(p.target_ductility) + " kernel " + std::string(k);
}

// Compares every field of all 400 periods; returns false (with a message) at the first difference.
inline ::testing::AssertionResult same_spectrum(const Spectrum& ref, const Spectrum& fast) {
  for (int k = 0; k < kPeriodCount; ++k) {
    const PeriodResult& a = ref.periods[k];
    const PeriodResult& b = fast.periods[k];
    if (bits(a.period) != bits(b.period) || bits(a.strength) != bits(b.strength) ||
        a.found != b.found || a.integrations != b.integrations ||
        bits(a.centre_demand) != bits(b.centre_demand) ||
        bits(a.final_centre) != bits(b.final_centre) || a.centre_moves != b.centre_moves ||
        a.widening_steps != b.widening_steps) {
      return ::testing::AssertionFailure()
             << "period " << k + 1 << ": reference strength " << a.strength << " found " << a.found
             << " integrations " << a.integrations << " centre demand " << a.centre_demand
             << "; fast strength " << b.strength << " found " << b.found << " integrations "
             << b.integrations << " centre demand " << b.centre_demand;
    }
  }
  if (ref.prepared_points != fast.prepared_points)
    return ::testing::AssertionFailure() << "prepared points differ";
  if (ref.stats.integrations_requested != fast.stats.integrations_requested)
    return ::testing::AssertionFailure() << "integration counts differ";
  return ::testing::AssertionSuccess();
}

// The fast solver driven the way the engine does, with its speculation forced on or off.
inline Spectrum fast_spectrum(const std::vector<double>& time, const std::vector<double>& accel,
                              const SpectrumParameters& p, const std::string& kernel,
                              Speculation speculation) {
  const PreparedRecord record =
      PREPARE_RECORD(time.data(), accel.data(), static_cast<std::int32_t>(time.size()), p.nsub);
  FastSolver solver(record, kernel, speculation);
  Spectrum s;
  s.prepared_points = record.rec_npts;
  s.periods = sweep_periods(p.damping_ratio, p.target_ductility, solver);
  s.stats = solver.stats();
  for (const PeriodResult& r : s.periods) s.stats.integrations_requested += r.integrations;
  return s;
}

inline void expect_engines_agree(const std::vector<double>& time, const std::vector<double>& accel,
                                 const SpectrumParameters& p, const std::string& what) {
  const Spectrum ref = compute_spectrum(time, accel, p, {Engine::reference});
  for (const std::string& kernel : supported_kernels()) {
    const Spectrum fast = compute_spectrum(time, accel, p, {Engine::fast, kernel});
    ASSERT_EQ(fast.stats.kernel, kernel) << "the forced kernel must be the one that ran";
    EXPECT_TRUE(same_spectrum(ref, fast)) << what << ", " << describe(p, kernel);
#ifdef TORVEK_SANITIZE
    // The sanitizer build keeps to the widest kernel for the forced ways, to keep its run short.
    if (kernel != supported_kernels().back()) continue;
#endif
    // Both ways of feeding the search, whatever the record's length would choose.
    EXPECT_TRUE(same_spectrum(ref, fast_spectrum(time, accel, p, kernel, Speculation::always)))
        << what << ", speculating, " << describe(p, kernel);
    EXPECT_TRUE(same_spectrum(ref, fast_spectrum(time, accel, p, kernel, Speculation::forks)))
        << what << ", forking, " << describe(p, kernel);
    EXPECT_TRUE(same_spectrum(ref, fast_spectrum(time, accel, p, kernel, Speculation::never)))
        << what << ", question by question, " << describe(p, kernel);
  }
}

struct Generated {
  std::string name;
  std::vector<double> time, accel;
};

inline void PrintTo(const Generated& g, std::ostream* os) { *os << g.name; }

// A decaying multi-tone motion of n samples at step dt, in g.
inline Generated motion(const std::string& name, int n, double dt = 0.01, double scale = 1.0) {
  Generated g{name, {}, {}};
  for (int i = 0; i < n; ++i) {
    const double t = i * dt;
    g.time.push_back(t);
    g.accel.push_back(scale * 0.3 * std::exp(-0.2 * t) *
                      (std::sin(9.0 * t) + 0.6 * std::sin(2.3 * t + 1.0)));
  }
  return g;
}

}  // namespace torvek
