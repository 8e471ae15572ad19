// Record processing against closed forms: the baseline methods remove exactly the polynomials they
// fit, the taper has its cosine values, padding keeps the samples, and the Butterworth sections
// have the textbook squared magnitude 1 / (1 + (w / wc)^(2n)) on the pre-warped frequency axis.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "torvek/processing.hpp"

namespace torvek {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> even_times(std::size_t n, double dt, double t0 = 0) {
  std::vector<double> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = t0 + static_cast<double>(i) * dt;
  return t;
}

double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// |H(e^{i w dt})| of the sections.
double magnitude(const std::vector<FilterSection>& sections, double hz, double dt) {
  const std::complex<double> zi = std::polar(1.0, -2 * kPi * hz * dt);
  std::complex<double> h = 1;
  for (const FilterSection& f : sections) {
    h *= (f.b0 + zi * (f.b1 + zi * f.b2)) / (1.0 + zi * (f.a1 + zi * f.a2));
  }
  return std::abs(h);
}

TEST(Baseline, EachMethodRemovesWhatItFitsAndKeepsTheRest) {
  // A motion orthogonal to low polynomials on the grid would be hard to build; instead each case
  // adds a trend to nothing and checks the trend goes, and mean removal leaves a sine's shape.
  const std::vector<double> t =
      even_times(2001, 0.01, 3.0);  // an offset start: times are not 0-based
  struct Case {
    BaselineMethod method;
    int degree;
    double c0, c1, c2;  // accel = c0 + c1 t + c2 t^2
  };
  const Case cases[] = {
      {BaselineMethod::mean, -1, 0.37, 0, 0},
      {BaselineMethod::acceleration, -1, 0.2, -0.05, 0},  // default degree 1: a line
      {BaselineMethod::acceleration, 2, 0.2, -0.05, 0.003},
      // A linear acceleration integrates exactly to a cubic displacement: degree 3 (the default)
      // finds it and its second derivative is the acceleration itself.
      {BaselineMethod::displacement, -1, 0.2, -0.05, 0},
      {BaselineMethod::displacement, 5, 0.2, -0.05, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(baseline_method_name(c.method)) + " " + std::to_string(c.degree));
    std::vector<double> a(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) a[i] = c.c0 + c.c1 * t[i] + c.c2 * t[i] * t[i];
    ProcessingSteps s;
    s.baseline = c.method;
    s.baseline_degree = c.degree;
    const ProcessedRecord r = process_record(t, a, s);
    EXPECT_LT(max_abs(r.accel), 1e-12);
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.time, t);
  }
  // A degree too low for the trend leaves some of it: the check above can fail.
  std::vector<double> a(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) a[i] = 0.003 * t[i] * t[i];
  ProcessingSteps line;
  line.baseline = BaselineMethod::acceleration;
  EXPECT_GT(max_abs(process_record(t, a, line).accel), 1e-3);

  // Mean removal of a shifted whole number of sine periods gives the sine back.
  std::vector<double> sine(t.size()), shifted(t.size());
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    sine[i] = std::sin(2 * kPi * (t[i] - t[0]) / 2.0);  // 10 periods over 20 s (last sample left)
  }
  const std::vector<double> ts(t.begin(), t.end() - 1);
  sine.pop_back();
  for (std::size_t i = 0; i < sine.size(); ++i) shifted[i] = sine[i] + 0.25;
  shifted.pop_back();
  ProcessingSteps mean;
  mean.baseline = BaselineMethod::mean;
  const ProcessedRecord r = process_record(ts, shifted, mean);
  for (std::size_t i = 0; i < sine.size(); ++i) ASSERT_NEAR(r.accel[i], sine[i], 1e-13) << i;
}

TEST(Integration, LinearAccelerationGivesExactPolynomials) {
  // a = 1 + 2 t from rest: v = t + t^2, d = t^2 / 2 + t^3 / 3, on an uneven grid.
  const std::vector<double> t{0, 0.1, 0.25, 0.3, 0.7, 1.0};
  std::vector<double> a, v, d;
  for (double x : t) a.push_back(1 + 2 * x);
  integrate_record(t, a, v, d);
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_NEAR(v[i], t[i] + t[i] * t[i], 1e-15);
    EXPECT_NEAR(d[i], t[i] * t[i] / 2 + t[i] * t[i] * t[i] / 3, 1e-15);
  }
}

TEST(Taper, CosineValuesAtTheEndsAndOneBetween) {
  const std::vector<double> t = even_times(101, 0.1);  // 10 s
  const std::vector<double> w = tukey_window(t, 0.1);  // 1 s at each end
  const struct {
    std::size_t i;
    double w;
  } cases[] = {{0, 0},
               {5, 0.5},
               {10, 1},
               {50, 1},
               {95, 0.5},
               {100, 0},
               {2, 0.5 * (1 - std::cos(kPi * 0.2))}};
  for (const auto& c : cases) EXPECT_NEAR(w[c.i], c.w, 1e-15) << c.i;
  EXPECT_EQ(tukey_window(t, 0), std::vector<double>(t.size(), 1.0));
  EXPECT_THROW(tukey_window(t, 0.6), std::invalid_argument);
}

TEST(Padding, ZerosAtEachEndAndTheSamplesUnchanged) {
  const std::vector<double> t = even_times(5, 0.02, 1.0);
  const std::vector<double> a{1, -2, 3, -4, 5};
  ProcessingSteps s;
  s.pad = 0.06;
  const ProcessedRecord r = process_record(t, a, s);
  ASSERT_EQ(r.accel.size(), 11u);
  EXPECT_EQ(r.accel, (std::vector<double>{0, 0, 0, 1, -2, 3, -4, 5, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(r.time.front(), 1.0);
  EXPECT_NEAR(r.time.back(), 1.2, 1e-15);
}

TEST(Butterworth, SquaredMagnitudeIsTheTextbookOne) {
  const double dt = 0.005;  // 100 Hz Nyquist
  auto warped = [dt](double hz) { return std::tan(kPi * hz * dt); };
  struct Case {
    int order;
    double high, low;
  };
  const Case cases[] = {{1, 0, 20},   {4, 0, 20},  {5, 0.1, 0},  {2, 0.5, 0},
                        {4, 0.1, 25}, {3, 1, 1.5}, {12, 0.05, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.order) + " " + std::to_string(c.high) + " " +
                 std::to_string(c.low));
    const std::vector<FilterSection> f = butterworth_sections(c.order, c.high, c.low, dt);
    EXPECT_EQ(f.size(),
              static_cast<std::size_t>(c.high > 0 && c.low > 0 ? c.order : (c.order + 1) / 2));
    for (double hz : {0.01, 0.05, 0.1, 0.3, 1.0, 1.2, 2.0, 10.0, 20.0, 25.0, 60.0, 99.0}) {
      // Low-pass (w / wc)^2n; high-pass (wc / w)^2n; band-pass ((w^2 - w0^2) / (w bw))^2n, all on
      // tan(pi f dt).
      const double w = warped(hz);
      double x = 0;
      if (c.high > 0 && c.low > 0) {
        const double w1 = warped(c.high), w2 = warped(c.low);
        x = (w * w - w1 * w2) / (w * (w2 - w1));
      } else if (c.low > 0) {
        x = w / warped(c.low);
      } else {
        x = warped(c.high) / w;
      }
      const double expected = 1.0 / (1.0 + std::pow(x * x, c.order));
      const double m = magnitude(f, hz, dt);
      EXPECT_NEAR(m * m, expected, 1e-9 * std::max(1.0, expected)) << hz << " Hz";
    }
  }
}

TEST(Butterworth, ZeroPhasePassIsSymmetricAndSquaresTheGain) {
  // A steady sine in the pass band comes out in phase, scaled by |H|^2, far from the ends (where
  // the transients of starting from rest have died out).
  const double dt = 0.01, hz = 2.0;
  const std::vector<double> t = even_times(8001, dt);
  std::vector<double> x(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) x[i] = std::sin(2 * kPi * hz * t[i]);
  const std::vector<FilterSection> f = butterworth_sections(4, 0.5, 2.5, dt);
  const double gain = std::pow(magnitude(f, hz, dt), 2);
  const std::vector<double> y = filter_zero_phase(f, x);
  for (std::size_t i = 3500; i < 4500; ++i) ASSERT_NEAR(y[i], gain * x[i], 1e-9) << i;
  EXPECT_LT(gain, 0.99);  // 2 Hz is near the 2.5 Hz corner: the gain is seen, not 1
}

TEST(Processing, RefusesWhatItCannotDo) {
  const std::vector<double> even = even_times(100, 0.01);
  std::vector<double> uneven = even;
  uneven[50] += 0.004;
  const std::vector<double> a(100, 1.0);
  ProcessingSteps high;
  high.highpass = 0.1;
  EXPECT_THROW(process_record(uneven, a, high), std::invalid_argument);
  ProcessingSteps above_nyquist;
  above_nyquist.lowpass = 60;
  EXPECT_THROW(process_record(even, a, above_nyquist), std::invalid_argument);
  ProcessingSteps crossed;
  crossed.highpass = 5;
  crossed.lowpass = 1;
  EXPECT_NE(check_processing(crossed), "");
  ProcessingSteps order;
  order.filter_order = 13;
  EXPECT_NE(check_processing(order), "");
  ProcessingSteps degree;
  degree.baseline = BaselineMethod::displacement;
  degree.baseline_degree = 1;
  EXPECT_NE(check_processing(degree), "");
  ProcessingSteps too_fine;
  too_fine.resample_dt = 1e-12;  // 1e12 samples for the 0.99 s record: refused before allocating
  EXPECT_THROW(process_record(even, a, too_fine), std::invalid_argument);
  // Resampled first, the uneven record can be filtered.
  high.resample_dt = 0.01;
  EXPECT_NO_THROW(process_record(uneven, a, high));
}

TEST(Resampling, LinearBetweenSamplesAndAntiAliasedWhenCoarser) {
  // Finer: a straight line is reproduced exactly at the new times.
  const std::vector<double> t = even_times(11, 0.1);
  std::vector<double> a;
  for (double x : t) a.push_back(3 - 2 * x);
  ProcessingSteps finer;
  finer.resample_dt = 0.025;
  const ProcessedRecord r = process_record(t, a, finer);
  ASSERT_EQ(r.time.size(), 41u);
  for (std::size_t k = 0; k < r.time.size(); ++k) {
    EXPECT_NEAR(r.time[k], 0.025 * k, 1e-15);
    EXPECT_NEAR(r.accel[k], 3 - 2 * r.time[k], 1e-14);
  }
  // Coarser: a 40 Hz sine sampled at 200 Hz would alias to 10 Hz at 50 Hz; the anti-alias filter
  // (corner 20 Hz) takes it out, while a 2 Hz sine passes.
  const std::vector<double> fine = even_times(2001, 0.005);
  std::vector<double> mix(fine.size()), slow(fine.size());
  for (std::size_t i = 0; i < fine.size(); ++i) {
    slow[i] = std::sin(2 * kPi * 2 * fine[i]);
    mix[i] = slow[i] + std::sin(2 * kPi * 40 * fine[i]);
  }
  ProcessingSteps coarser;
  coarser.resample_dt = 0.02;
  const ProcessedRecord c = process_record(fine, mix, coarser);
  ASSERT_EQ(c.time.size(), 501u);
  for (std::size_t k = 100; k < 400; ++k) {
    ASSERT_NEAR(c.accel[k], std::sin(2 * kPi * 2 * c.time[k]), 0.02) << k;
  }
}

}  // namespace
}  // namespace torvek
