// Intensity measures against closed forms: a sine burst (Arias intensity, CAV), a constant
// acceleration (PGV, PGD, durations), a box envelope (durations, bracketed duration), a sinusoid on
// a Fourier bin (amplitude, mean period), and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "torvek/measures.hpp"

namespace torvek {
namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

struct Samples {
  std::vector<double> time, accel;
};

// `cycles` whole cycles of amplitude A (g) and period T, `per_cycle` samples a cycle, the last
// sample at the end of the last cycle.
Samples sine_burst(double amplitude, double period, int cycles, int per_cycle) {
  Samples s;
  const int count = cycles * per_cycle;
  const double h = period / per_cycle;
  for (int i = 0; i <= count; ++i) {
    s.time.push_back(i * h);
    s.accel.push_back(amplitude * std::sin(2 * kPi * i / per_cycle));
  }
  return s;
}

TEST(IntensityMeasures, SineBurstAriasAndCavMatchTheirClosedForms) {
  // Of the piecewise-linear record through the samples of A sin(2 pi t / T) over n whole cycles,
  // N samples a cycle (theta = 2 pi / N, h = T / N):
  //   integral a^2 dt = A^2 n T / 2 * (2 + cos theta) / 3     (-> A^2 n T / 2 as N grows)
  //   integral |a| dt = A n (2 T / N) cot(pi / N)             (-> A n 2 T / pi)
  struct Case {
    double amplitude, period;
    int cycles, per_cycle;
  };
  for (const Case c : {Case{0.3, 0.5, 4, 100}, Case{0.05, 2.0, 3, 16}, Case{1.2, 0.1, 10, 40}}) {
    SCOPED_TRACE(::testing::Message() << "A " << c.amplitude << " T " << c.period);
    const Samples s = sine_burst(c.amplitude, c.period, c.cycles, c.per_cycle);
    const IntensityMeasures m = compute_intensity_measures(s.time, s.accel);
    const double theta = 2 * kPi / c.per_cycle;
    const double square =
        c.amplitude * c.amplitude * c.cycles * c.period / 2 * (2 + std::cos(theta)) / 3;
    EXPECT_NEAR(m.arias, kPi / (2 * kG) * kG * kG * square, 1e-12 * m.arias);
    const double absolute =
        c.amplitude * c.cycles * (2 * c.period / c.per_cycle) / std::tan(kPi / c.per_cycle);
    EXPECT_NEAR(m.cav, kG * absolute, 1e-12 * m.cav);
    // And near the continuous sine's values, within the sampling's second-order error.
    EXPECT_NEAR(m.cav, kG * c.amplitude * c.cycles * 2 * c.period / kPi, m.cav * theta * theta / 6);
    EXPECT_DOUBLE_EQ(m.pga, c.amplitude);
    // The Husid curve climbs from 0 to 1 and never falls.
    EXPECT_EQ(m.husid.front(), 0.0);
    EXPECT_DOUBLE_EQ(m.husid.back(), 1.0);
    for (std::size_t i = 1; i < m.husid.size(); ++i) ASSERT_GE(m.husid[i], m.husid[i - 1]);
  }
}

TEST(IntensityMeasures, ConstantAccelerationGivesExactVelocityDisplacementAndDurations) {
  // a = A over [0, L] at uneven intervals: v = A g t, d = A g t^2 / 2 exactly at every sample, and
  // the Husid curve t / L, so D5-75 = 0.7 L and D5-95 = 0.9 L.
  const double amplitude = 0.2, length = 3.0;
  Samples s;
  for (double t = 0; t < length; t += (s.time.size() % 3 == 0 ? 0.01 : 0.025)) {
    s.time.push_back(t);
    s.accel.push_back(amplitude);
  }
  s.time.push_back(length);
  s.accel.push_back(amplitude);
  IntensityOptions o;
  o.bracket_threshold = 0.05;
  const IntensityMeasures m = compute_intensity_measures(s.time, s.accel, o);
  // Uneven intervals leave the Fourier measures undefined, and say so; the rest is unaffected.
  EXPECT_TRUE(m.fourier.frequency.empty());
  EXPECT_TRUE(std::isnan(m.mean_period));
  EXPECT_NE(m.fourier_note.find("evenly spaced"), std::string::npos);
  for (std::size_t i = 0; i < s.time.size(); ++i) {
    const double t = s.time[i];
    ASSERT_NEAR(m.velocity[i], amplitude * kG * t, 1e-12 * amplitude * kG * length);
    ASSERT_NEAR(m.displacement[i], amplitude * kG * t * t / 2,
                1e-12 * amplitude * kG * length * length);
  }
  EXPECT_NEAR(m.pgv, amplitude * kG * length, 1e-12 * m.pgv);
  EXPECT_NEAR(m.pgd, amplitude * kG * length * length / 2, 1e-12 * m.pgd);
  EXPECT_NEAR(m.d5_75, 0.7 * length, 1e-12);
  EXPECT_NEAR(m.d5_95, 0.9 * length, 1e-12);
  EXPECT_NEAR(m.t5, 0.05 * length, 1e-12);
  EXPECT_DOUBLE_EQ(m.bracketed, length);
  o.bracket_threshold = 0.25;  // never reached
  EXPECT_EQ(compute_intensity_measures(s.time, s.accel, o).bracketed, 0.0);
}

TEST(IntensityMeasures, BoxEnvelopeDurations) {
  // A sign-alternating plateau |a| = A on samples from 2 s to 8 s, rest outside, h = 0.01 s. Each
  // ramp into and out of the plateau adds A^2 h / 3 to the integral of a^2; each interval inside
  // the plateau with a sign change adds A^2 h / 3 too (a0 a1 = -A^2), so the plateau is a line of
  // slope A^2 / 3 between samples, and the Husid curve reaches p at t = 2 + (p E - A^2 h / 3) 3 /
  // A^2.
  const double h = 0.01, amplitude = 0.2;
  Samples s;
  for (int i = 0; i <= 1000; ++i) {
    s.time.push_back(i * h);
    const bool inside = i >= 200 && i <= 800;
    s.accel.push_back(inside ? (i % 2 == 0 ? amplitude : -amplitude) : 0.0);
  }
  const double a2 = amplitude * amplitude;
  const double total = 2 * a2 * h / 3 + 600 * a2 * h / 3;
  const auto reached = [&](double p) { return 2 + (p * total - a2 * h / 3) * 3 / a2; };
  const IntensityMeasures m = compute_intensity_measures(s.time, s.accel);
  EXPECT_NEAR(m.arias, kPi / (2 * kG) * kG * kG * total, 1e-12 * m.arias);
  EXPECT_NEAR(m.t5, reached(0.05), 1e-9);
  EXPECT_NEAR(m.d5_75, reached(0.75) - reached(0.05), 1e-9);
  EXPECT_NEAR(m.d5_95, reached(0.95) - reached(0.05), 1e-9);
  EXPECT_NEAR(m.bracketed, 6.0, 1e-12);
  // CAV through the sign changes: each interval inside is two triangles of height A over h / 2.
  EXPECT_NEAR(m.cav, kG * (2 * amplitude * h / 2 + 600 * amplitude * h / 2), 1e-12 * m.cav);
}

TEST(IntensityMeasures, SinusoidOnAFourierBinGivesItsAmplitudeAndPeriod) {
  // 1024 samples at 0.01 s (no padding), k0 = 64 cycles: all the spectrum in bin k0, of amplitude
  // dt A g N / 2, and the mean period 1 / f0 whatever else the band holds.
  const int n = 1024, k0 = 64;
  const double dt = 0.01, amplitude = 0.1;
  Samples s;
  for (int i = 0; i < n; ++i) {
    s.time.push_back(i * dt);
    s.accel.push_back(amplitude * std::sin(2 * kPi * k0 * i / n));
  }
  const IntensityMeasures m = compute_intensity_measures(s.time, s.accel);
  ASSERT_EQ(m.fourier.frequency.size(), static_cast<std::size_t>(n / 2 + 1));
  const double f0 = k0 / (n * dt);
  EXPECT_DOUBLE_EQ(m.fourier.frequency[k0], f0);
  EXPECT_NEAR(m.fourier.amplitude[k0], dt * amplitude * kG * n / 2, 1e-10);
  for (int k = 0; k <= n / 2; ++k) {
    if (k != k0) {
      ASSERT_LT(m.fourier.amplitude[k], 1e-12) << "bin " << k;
    }
  }
  EXPECT_NEAR(m.mean_period, 1 / f0, 1e-12);
  // Smoothing a flat spectrum leaves it flat: the weights are normalised.
  const std::vector<double> flat(m.fourier.frequency.size(), 2.5);
  for (double v : konno_ohmachi_smooth(m.fourier.frequency, flat, m.smooth_frequency, 40)) {
    ASSERT_NEAR(v, 2.5, 1e-12);
  }
  // The smoothed spike peaks at the spike and falls off to both sides.
  const std::vector<double> at{f0 / 1.2, f0, f0 * 1.2};
  const std::vector<double> smooth =
      konno_ohmachi_smooth(m.fourier.frequency, m.fourier.amplitude, at, 40);
  EXPECT_GT(smooth[1], smooth[0]);
  EXPECT_GT(smooth[1], smooth[2]);
  EXPECT_EQ(m.smooth_frequency.front(), std::max(0.05, 1 / (n * dt)));
  EXPECT_LE(m.smooth_frequency.back(), 0.5 / dt * (1 + 1e-12));
}

TEST(IntensityMeasures, RefusesWhatItCannotMeasure) {
  const std::vector<double> t{0, 0.01, 0.02}, a{0, 0.1, 0};
  struct Case {
    std::vector<double> time, accel;
    IntensityOptions options;
  };
  IntensityOptions negative;
  negative.bracket_threshold = -1;
  IntensityOptions band;
  band.mean_period_low = 30;
  IntensityOptions si;
  si.si_high = 0.05;
  for (const Case& c : {Case{t, {0, 0.1}, {}}, Case{{0}, {0.1}, {}}, Case{t, {0, 0, 0}, {}},
                        Case{{0, 0.02, 0.01}, a, {}}, Case{t, {0, NAN, 0}, {}},
                        Case{t, a, negative}, Case{t, a, band}, Case{t, a, si}}) {
    EXPECT_THROW(compute_intensity_measures(c.time, c.accel, c.options), std::invalid_argument);
  }
}

}  // namespace
}  // namespace torvek
