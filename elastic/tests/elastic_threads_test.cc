// The elastic spectrum's periods on the thread pool: the same bits on one, two, three and seven
// threads, and one thread starts none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "torvek/elastic.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(ElasticThreads, SameBitsOnEveryThreadCount) {
  std::vector<double> time, accel, periods;
  for (int i = 0; i < 800; ++i) {
    time.push_back(0.01 * i);
    accel.push_back(std::exp(-0.3 * 0.01 * i) * std::sin(9.0 * 0.01 * i + 0.002 * i * i));
  }
  for (int i = 1; i <= 150; ++i) periods.push_back(0.02 * i);
  ElasticOptions options;
  options.points_per_interval = 2;
  // The counter is compared with a reading taken just before each call, so threads started earlier
  // in the process don't disturb the result.
  const std::size_t before = threads_started();
  const ElasticSpectrum one = compute_elastic_spectrum(time, accel, 0.05, periods, options);
  EXPECT_EQ(threads_started(), before) << "the default, one thread, started threads";
  for (const unsigned threads : {2u, 3u, 7u}) {
    options.threads = threads;
    const std::size_t start = threads_started();
    const ElasticSpectrum many = compute_elastic_spectrum(time, accel, 0.05, periods, options);
    // Only asks for some increase, so the exact number of threads started may change without
    // breaking this.
    EXPECT_GT(threads_started(), start) << threads;
    for (const auto member : {&ElasticSpectrum::period, &ElasticSpectrum::sd, &ElasticSpectrum::psv,
                              &ElasticSpectrum::psa, &ElasticSpectrum::sa, &ElasticSpectrum::sv}) {
      // ASSERT rather than EXPECT: a length mismatch must end the test before the loop below
      // indexes both spectra up to periods.size().
      ASSERT_EQ((many.*member).size(), periods.size());
      for (std::size_t i = 0; i < periods.size(); ++i)
        EXPECT_EQ(bits((many.*member)[i]), bits((one.*member)[i])) << threads << " period " << i;
    }
  }
}

}  // namespace
}  // namespace torvek
