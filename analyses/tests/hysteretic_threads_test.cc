// The hysteretic analyses on the thread pool: the verified search with the bilinear and Clough
// springs and the constant-strength spectra give the same bits on one, two and many threads, and a
// thread count of 1 starts no thread at all (what `-j 1` promises).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/ductility.hpp"
#include "torvek/thread_pool.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

using testing::bits;

// Reads the file again on every call, so each test works on a record of its own.
testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

// Six periods, which with the two values each test asks for make 6 x 2 = 12 points per spectrum.
// The threshold on found strengths below depends on that count.
const std::vector<double> kPeriods{0.1, 0.25, 0.5, 0.8, 1.2, 2.0};

// Serves as the oracle for the verified search: `a` is the one-thread result, `b` the one under
// test. Doubles go through bits() because a tolerance would hide a last-place change caused by a
// different order of work.
void expect_same_bits(const VerifiedSpectrum& a, const VerifiedSpectrum& b,
                      const std::string& where) {
  // Fatal on purpose: the loop below indexes `b` by the size of `a`. ASSERT_EQ returns from this
  // helper only, so the calling test still goes on to its next thread count.
  ASSERT_EQ(a.elastic_strengths.size(), b.elastic_strengths.size()) << where;
  for (std::size_t i = 0; i < a.elastic_strengths.size(); ++i)
    EXPECT_EQ(bits(a.elastic_strengths[i]), bits(b.elastic_strengths[i]))
        << where << " period " << i;
  ASSERT_EQ(a.points.size(), b.points.size()) << where;
  for (std::size_t d = 0; d < a.points.size(); ++d) {
    for (std::size_t i = 0; i < a.points[d].size(); ++i) {
      const VerifiedPoint& p = a.points[d][i];
      const VerifiedPoint& q = b.points[d][i];
      EXPECT_EQ(p.status, q.status) << where << " ductility " << d << " period " << i;
      EXPECT_EQ(bits(p.strength), bits(q.strength))
          << where << " ductility " << d << " period " << i;
      EXPECT_EQ(bits(p.achieved), bits(q.achieved))
          << where << " ductility " << d << " period " << i;
      EXPECT_EQ(p.solutions, q.solutions) << where << " ductility " << d << " period " << i;
    }
  }
  // The amount of work requested must not depend on the thread count either, even where the
  // strengths agree.
  EXPECT_EQ(a.stats.integrations_requested, b.stats.integrations_requested) << where;
}

TEST(HystereticThreads, VerifiedSearchSameBitsOnAnyThreadCount) {
  const auto r = el_centro();
  const std::vector<double> mus{2.0, 6.0};
  for (const SpringParameters& spring : {SpringParameters{"bilinear", 0.05},
                                        SpringParameters{"clough", 0.05}}) {
    const std::string law(spring.model);
    VerifiedOptions options;
    options.spring = spring;
    options.threads = 1;
    // Read just before the call and compared as a difference, since earlier tests or loop passes
    // in the same process may already have started threads.
    const std::size_t before = threads_started();
    const VerifiedSpectrum one =
        compute_verified_spectrum(r.time, r.accel, 4, 0.05, mus, kPeriods, options);
    EXPECT_EQ(threads_started(), before) << law << ": threads 1 started threads";
    // Counts over 2 ductilities x 6 periods = 12 points, so the check below needs at least 7 of
    // them found.
    int found = 0;
    for (const auto& row : one.points)
      for (const VerifiedPoint& p : row) found += p.status == VerifiedStatus::found;
    EXPECT_GT(found, 6) << law;  // the comparison covers found strengths, not only failures

    for (const unsigned threads : {2u, 5u, 0u}) {
      options.threads = threads;
      // Taken afresh for each count: every run that resolves to more than one thread has to start
      // new ones, so a pool kept alive and reused between calls would fail here.
      const std::size_t start = threads_started();
      const VerifiedSpectrum many =
          compute_verified_spectrum(r.time, r.accel, 4, 0.05, mus, kPeriods, options);
      // What 0 resolves to is left to resolve_jobs; if it gives 1, no new thread may be demanded.
      if (resolve_jobs(threads) > 1) {
        EXPECT_GT(threads_started(), start) << law << " threads " << threads;
      }
      expect_same_bits(one, many, law + " threads " + std::to_string(threads));
    }
  }
}

TEST(HystereticThreads, ConstantStrengthSpectraSameBitsOnAnyThreadCount) {
  const auto r = el_centro();
  for (const SpringParameters& spring :
       {SpringParameters{"epp", 0.0}, SpringParameters{"clough", 0.1}}) {
    const std::string law(spring.model);
    DuctilityParameters p;
    p.nsub = 4;
    p.spring = spring;
    p.values = {2.0, 4.0};
    p.periods = kPeriods;
    p.threads = 1;
    const std::size_t before = threads_started();
    const DuctilitySpectrum one = ductility_spectrum(r.time, r.accel, p);
    EXPECT_EQ(threads_started(), before) << law << ": threads 1 started threads";
    ASSERT_EQ(one.points.size(), kPeriods.size() * p.values.size());
    for (const unsigned threads : {2u, 4u, 0u}) {
      // Only the thread count changes between runs; the rest of `p` stays as it was for the
      // one-thread spectrum.
      p.threads = threads;
      const DuctilitySpectrum many = ductility_spectrum(r.time, r.accel, p);
      ASSERT_EQ(many.points.size(), one.points.size());
      for (std::size_t i = 0; i < one.points.size(); ++i) {
        const DuctilityPoint& a = one.points[i];
        const DuctilityPoint& b = many.points[i];
        const std::string where =
            law + " threads " + std::to_string(threads) + " point " + std::to_string(i);
        // Points are matched by index in one flat list, so comparing the period also catches a
        // result stored in another period's slot.
        EXPECT_EQ(bits(a.period), bits(b.period)) << where;
        EXPECT_EQ(bits(a.strength), bits(b.strength)) << where;
        EXPECT_EQ(bits(a.ductility), bits(b.ductility)) << where;
        EXPECT_EQ(bits(a.residual_displacement), bits(b.residual_displacement)) << where;
        EXPECT_EQ(bits(a.hysteretic_energy), bits(b.hysteretic_energy)) << where;
        EXPECT_EQ(bits(a.input_energy), bits(b.input_energy)) << where;
        EXPECT_EQ(a.yield_excursions, b.yield_excursions) << where;
      }
    }
  }
}

}  // namespace
}  // namespace torvek
