// The elastic oscillator against closed-form solutions and against a direct Duhamel integral.
#include "elastic/elastic_response.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "elastic/step_matrix.hpp"
#include "torvek/elastic.hpp"

namespace torvek::elastic {
namespace {

constexpr double kPi = std::numbers::pi;

struct Record {
  std::vector<double> time, accel;
};

// Samples f at n + 1 evenly spaced times from 0 to n h.
template <typename F>
Record sampled(F f, double h, int n) {
  Record r;
  for (int i = 0; i <= n; ++i) {
    r.time.push_back(i * h);
    r.accel.push_back(f(i * h));
  }
  return r;
}

struct Exact {
  double u, v;
};

// The largest difference between the recurrence and a closed form over every sample, relative to
// the closed form's peak, both measured in the energy norm sqrt((omega u)^2 + v^2): a small
// velocity beside a large displacement (a ramp's drift) is not held to more digits than the state
// has.
template <typename Solution>
double worst_relative_error(const Record& r, double omega, double xi, Solution exact) {
  const std::vector<ElasticState> h = elastic_history(r.time, r.accel, omega, xi);
  double peak = 0, err = 0;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Exact e = exact(r.time[i]);
    peak = std::max(peak, std::hypot(omega * e.u, e.v));
    err = std::max(err, std::hypot(omega * (h[i].displacement - e.u), h[i].velocity - e.v));
  }
  return err / peak;
}

struct OscillatorCase {
  double period;  // s
  double xi;
  double h;  // sample interval, s
  int steps;
};

std::string name(const testing::TestParamInfo<OscillatorCase>& info) {
  const OscillatorCase& c = info.param;
  auto clean = [](double x) {
    std::string s = std::to_string(x);
    s.erase(s.find_last_not_of('0') + 1);
    for (char& ch : s) ch = ch == '.' ? 'p' : ch;
    return s;
  };
  return "T" + clean(c.period) + "_xi" + clean(c.xi) + "_h" + clean(c.h);
}

// omega h from 0.003 (series step matrices) to 40 (closed form, several cycles a step), undamped
// to nearly critical.
const OscillatorCase kOscillators[] = {
    {1.0, 0.0, 0.01, 2000},   {1.0, 0.05, 0.01, 2000},  {0.05, 0.0, 0.02, 1000},
    {0.05, 0.05, 0.02, 1000}, {3.0, 0.02, 0.005, 4000}, {0.2, 0.2, 0.01, 1000},
    {20.0, 0.05, 0.01, 8000}, {0.5, 0.7, 0.02, 500},    {0.5, 0.95, 0.01, 500},
    {0.01, 0.05, 0.06, 300},  {1.3, 0.0, 0.1592, 500},  {2.0, 0.999, 0.01, 1000},
};

class ClosedForm : public testing::TestWithParam<OscillatorCase> {};

// A step of ground acceleration a0 from t = 0 is piecewise linear, so the recurrence must give the
// closed form to rounding: u = -(a0/w^2) [1 - e^(-xi w t) (cos wd t + xi w / wd sin wd t)].
TEST_P(ClosedForm, StepResponseToRounding) {
  const OscillatorCase c = GetParam();
  const double omega = 2 * kPi / c.period, a0 = 3.7;
  const double wd = omega * std::sqrt(1 - c.xi * c.xi);
  const Record r = sampled([&](double) { return a0; }, c.h, c.steps);
  const double err = worst_relative_error(r, omega, c.xi, [&](double t) {
    const double e = std::exp(-c.xi * omega * t);
    return Exact{-(a0 / (omega * omega)) *
                     (1 - e * (std::cos(wd * t) + c.xi * omega / wd * std::sin(wd * t))),
                 -a0 * e * std::sin(wd * t) / wd};
  });
  EXPECT_LT(err, 1e-12);
}

// A ramp a = r t: particular solution -r t / w^2 + 2 xi r / w^3, plus the free vibration that
// starts the oscillator from rest.
TEST_P(ClosedForm, RampResponseToRounding) {
  const OscillatorCase c = GetParam();
  const double omega = 2 * kPi / c.period, rate = -0.8;
  const double wd = omega * std::sqrt(1 - c.xi * c.xi);
  const Record r = sampled([&](double t) { return rate * t; }, c.h, c.steps);
  const double p0 = 2 * c.xi * rate / (omega * omega * omega), p1 = -rate / (omega * omega);
  // Free part e^(-xi w t) (P cos wd t + Q sin wd t) with u(0) = 0, u'(0) = 0.
  const double P = -p0, Q = (c.xi * omega * P - p1) / wd;
  const double err = worst_relative_error(r, omega, c.xi, [&](double t) {
    const double e = std::exp(-c.xi * omega * t), cs = std::cos(wd * t), sn = std::sin(wd * t);
    return Exact{p0 + p1 * t + e * (P * cs + Q * sn),
                 p1 + e * ((-c.xi * omega * P + wd * Q) * cs + (-c.xi * omega * Q - wd * P) * sn)};
  });
  EXPECT_LT(err, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Oscillators, ClosedForm, testing::ValuesIn(kOscillators), name);

// Harmonic ground acceleration A sin(W t): the closed form (steady state plus the transient that
// starts from rest) is for the smooth sine; the recurrence is exact for its linear interpolation,
// so the only difference is the interpolation's, which is known.
struct HarmonicCase {
  double period, xi, forcing_period;
};

class Harmonic : public testing::TestWithParam<HarmonicCase> {};

TEST_P(Harmonic, DiffersFromTheClosedFormOnlyByTheInputsInterpolation) {
  const HarmonicCase c = GetParam();
  const double omega = 2 * kPi / c.period, W = 2 * kPi / c.forcing_period, A = 1.3;
  const double wd = omega * std::sqrt(1 - c.xi * c.xi);
  const double detuning = omega * omega - W * W, drag = 2 * c.xi * omega * W;
  const double det = detuning * detuning + drag * drag;
  const double C = -A * detuning / det, D = A * drag / det;  // u_p = C sin Wt + D cos Wt
  const double P = -D, Q = (c.xi * omega * P - W * C) / wd;
  const auto exact = [&](double t) {
    const double e = std::exp(-c.xi * omega * t), cs = std::cos(wd * t), sn = std::sin(wd * t);
    return Exact{C * std::sin(W * t) + D * std::cos(W * t) + e * (P * cs + Q * sn),
                 W * C * std::cos(W * t) - W * D * std::sin(W * t) +
                     e * ((-c.xi * omega * P + wd * Q) * cs + (-c.xi * omega * Q - wd * P) * sn)};
  };
  const double duration = 6 * std::max(c.period, c.forcing_period);
  std::vector<double> errors;
  for (const int per_cycle : {400, 800, 1600}) {
    const double h = c.forcing_period / per_cycle;
    const Record r = sampled([&](double t) { return A * std::sin(W * t); }, h,
                             static_cast<int>(std::ceil(duration / h)));
    errors.push_back(worst_relative_error(r, omega, c.xi, exact));
  }
  // The interpolant carries the forcing frequency at the amplitude sinc^2(W h / 2), about
  // 1 - (W h)^2 / 12 (the rest of it lies at the sampling's aliases, far above the oscillator), so
  // the response is off the smooth sine's by that fraction and by nothing else.
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const double wh = 2 * kPi / (400 << i);
    EXPECT_NEAR(errors[i] / (wh * wh / 12), 1.0, 0.01) << (400 << i) << " samples a cycle";
  }
}

INSTANTIATE_TEST_SUITE_P(Oscillators, Harmonic,
                         testing::Values(HarmonicCase{1.0, 0.0, 0.7}, HarmonicCase{1.0, 0.05, 0.7},
                                         HarmonicCase{0.3, 0.05, 0.3},  // resonance, damped
                                         HarmonicCase{2.0, 0.0, 0.5}, HarmonicCase{0.5, 0.3, 2.0}));

// Undamped resonance, A sin(w t) at the oscillator's own frequency: the response grows without
// bound, u = A t cos(w t) / (2 w) - A sin(w t) / (2 w^2), and the recurrence follows it with the
// same interpolation error alone, however far it has grown.
TEST(Resonance, UndampedResponseGrowsAsTheClosedForm) {
  const double period = 0.5, omega = 2 * kPi / period, A = 0.9;
  const auto exact = [&](double t) {
    return Exact{
        A * t * std::cos(omega * t) / (2 * omega) - A * std::sin(omega * t) / (2 * omega * omega),
        -A * t * std::sin(omega * t) / 2};
  };
  for (const int per_cycle : {400, 800}) {
    const double h = period / per_cycle;
    const Record r =
        sampled([&](double t) { return A * std::sin(omega * t); }, h, 40 * per_cycle);  // 40 cycles
    const double wh = omega * h;
    EXPECT_NEAR(worst_relative_error(r, omega, 0.0, exact) / (wh * wh / 12), 1.0, 0.01)
        << per_cycle;
  }
}

// An arbitrary piecewise-linear record with uneven steps (more distinct intervals than the step
// matrix cache holds) against the Duhamel integral of its interpolant, summed with 16-point
// Gauss-Legendre quadrature on every interval (exact to rounding for these smooth integrands).
TEST(Duhamel, UnevenRandomRecordToRounding) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> accel(-1, 1), step(0.001, 0.03);
  Record r;
  r.time.push_back(0.0);
  r.accel.push_back(accel(rng));
  for (int i = 0; i < 300; ++i) {
    r.time.push_back(r.time.back() + step(rng));
    r.accel.push_back(accel(rng));
  }
  // Gauss-Legendre nodes on [-1, 1] by Newton's iteration on P16.
  constexpr int kNodes = 16;
  double node[kNodes], weight[kNodes];
  for (int i = 0; i < kNodes; ++i) {
    double x = std::cos(kPi * (i + 0.75) / (kNodes + 0.5)), dp = 0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = x;
      for (int k = 2; k <= kNodes; ++k) {
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = kNodes * (x * p1 - p0) / (x * x - 1);
      const double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-16) break;
    }
    node[i] = x;
    weight[i] = 2 / ((1 - x * x) * dp * dp);
  }
  for (const auto& [period, xi] :
       {std::pair{0.05, 0.05}, std::pair{0.4, 0.0}, std::pair{1.5, 0.3}, std::pair{50.0, 0.05}}) {
    const double omega = 2 * kPi / period, wd = omega * std::sqrt(1 - xi * xi);
    const std::vector<ElasticState> hist = elastic_history(r.time, r.accel, omega, xi);
    double peak = 0, err = 0;
    for (std::size_t n = 1; n < r.time.size(); n += 7) {
      const double t = r.time[n];
      double u = 0, v = 0;
      for (std::size_t j = 0; j < n; ++j) {
        const double t0 = r.time[j], t1 = r.time[j + 1], half = (t1 - t0) / 2;
        for (int q = 0; q < kNodes; ++q) {
          const double tau = t0 + half * (1 + node[q]);
          const double a = r.accel[j] + (r.accel[j + 1] - r.accel[j]) * (tau - t0) / (t1 - t0);
          const double s = t - tau, e = std::exp(-xi * omega * s);
          u -= half * weight[q] * e * std::sin(wd * s) / wd * a;
          v -= half * weight[q] * e * (std::cos(wd * s) - xi * omega / wd * std::sin(wd * s)) * a;
        }
      }
      peak = std::max(peak, std::fabs(u));
      err = std::max(err, std::fabs(hist[n].displacement - u));
      err = std::max(err, std::fabs(hist[n].velocity - v) / omega);
    }
    EXPECT_LT(err / peak, 1e-12) << "T " << period << " xi " << xi;
  }
}

// The two forms of the step matrix agree wherever both are accurate, so the switch between them at
// omega h = 1 is seamless.
TEST(StepMatrix, SeriesAndClosedFormAgreeAroundTheSwitch) {
  for (const double xi : {0.0, 0.05, 0.5, 0.99}) {
    for (const double wh : {0.3, 0.7, 1.0, 1.5, 3.0}) {
      const double omega = 7.0, h = wh / omega;
      const StepMatrix a = series_step_matrix(omega, xi, h),
                       b = closed_form_step_matrix(omega, xi, h);
      const double u_scale = h * h, v_scale = h;
      const double tol = 2e-14 / (wh * wh);  // the closed form's cancellation
      EXPECT_NEAR(a.ua0 / u_scale, b.ua0 / u_scale, tol) << xi << " " << wh;
      EXPECT_NEAR(a.ua1 / u_scale, b.ua1 / u_scale, tol) << xi << " " << wh;
      EXPECT_NEAR(a.va0 / v_scale, b.va0 / v_scale, tol) << xi << " " << wh;
      EXPECT_NEAR(a.va1 / v_scale, b.va1 / v_scale, tol) << xi << " " << wh;
    }
  }
}

// Peaks between samples: a step of ground acceleration held for exactly one period peaks half-way,
// at u = -(a0 / w^2)(1 + exp(-xi pi / sqrt(1 - xi^2))), where no sample is. Instants inside the
// interval find it exactly once one of them falls on it; at the samples alone it is missed.
TEST(PeaksBetweenSamples, FoundByInstantsInsideTheInterval) {
  for (const double xi : {0.0, 0.05, 0.3}) {
    const double period = 0.8, omega = 2 * kPi / period, a0 = 2.5;
    const double wd = omega * std::sqrt(1 - xi * xi), cycle = 2 * kPi / wd;
    const auto u = [&](double t) {
      return -(a0 / (omega * omega)) *
             (1 -
              std::exp(-xi * omega * t) * (std::cos(wd * t) + xi * omega / wd * std::sin(wd * t)));
    };
    const std::vector<double> time{0.0, cycle}, accel{a0, a0};  // one damped cycle, one interval
    const double peak = a0 / (omega * omega) * (1 + std::exp(-xi * kPi / std::sqrt(1 - xi * xi)));
    EXPECT_NEAR(std::fabs(u(cycle / 2)), peak, 1e-15 * peak);
    for (const int points : {1, 2, 3, 7, 10}) {
      double expected = 0;  // the closed form's largest |u| over the instants k cycle / points
      for (int k = 1; k <= points; ++k)
        expected = std::max(expected, std::fabs(u(k * cycle / points)));
      const ElasticPeaks p = elastic_peaks(time, accel, omega, xi, points);
      EXPECT_NEAR(p.displacement / peak, expected / peak, 1e-13)
          << "xi " << xi << ", " << points << " points";
      if (points % 2 == 0) {
        EXPECT_NEAR(p.displacement / peak, 1.0, 1e-13) << "xi " << xi;
      }
      if (points == 1) {
        EXPECT_LT(p.displacement, 0.8 * peak) << "xi " << xi;  // missed at the samples
      }
    }
  }
}

// Undamped, the absolute acceleration is -omega^2 u, so its peak is the pseudo-acceleration.
// Very stiff, the oscillator moves with the ground: every spectral acceleration tends to the PGA.
TEST(ElasticSpectrum, LimitsOfTheOscillator) {
  const Record r = sampled(
      [](double t) { return std::sin(9 * t) * std::exp(-t) + 0.3 * std::cos(31 * t); }, 0.01, 800);
  const double pga =
      std::fabs(*std::max_element(r.accel.begin(), r.accel.end(),
                                  [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
  const std::vector<double> periods{1e-4, 0.1, 1.0, 4.0};
  const ElasticSpectrum undamped = compute_elastic_spectrum(r.time, r.accel, 0.0, periods);
  for (std::size_t i = 0; i < periods.size(); ++i)
    EXPECT_EQ(undamped.sa[i], undamped.psa[i]) << periods[i];
  const ElasticSpectrum damped = compute_elastic_spectrum(r.time, r.accel, 0.05, periods);
  EXPECT_NEAR(damped.psa[0] / pga, 1.0, 1e-5);
  EXPECT_NEAR(damped.sa[0] / pga, 1.0, 1e-5);
  EXPECT_GT(std::fabs(damped.sa[1] - damped.psa[1]),
            0.0);  // damping force shows in the absolute value
}

TEST(ElasticSpectrum, RefusesWhatItCannotCompute) {
  const std::vector<double> t{0, 0.01, 0.02}, a{0, 1, 0}, periods{0.1, 0.2};
  const std::vector<double> nan_a{0, NAN, 0}, nan_t{0, NAN, 0.02}, back_t{0, 0.02, 0.01},
      same_t{0, 0.01, 0.01};
  const std::vector<double> bad_periods{0.2, 0.1}, empty;
  const struct {
    std::span<const double> time, accel, periods;
    double xi;
    std::string message;
  } cases[] = {
      {t, std::span<const double>(a).first(2), periods, 0.05, "differ in length"},
      {empty, empty, periods, 0.05, "no sample"},
      {t, nan_a, periods, 0.05, "acceleration of sample 1 is not finite"},
      {nan_t, a, periods, 0.05, "time of sample 1 is not finite"},
      {back_t, a, periods, 0.05, "sample 2 is not after sample 1"},
      {same_t, a, periods, 0.05, "sample 2 is not after sample 1"},
      {t, a, periods, -0.01, "damping ratio"},
      {t, a, periods, 1.0, "damping ratio"},
      {t, a, periods, NAN, "damping ratio"},
      {t, a, bad_periods, 0.05, "periods must increase"},
      {t, a, empty, 0.05, "period list is empty"},
  };
  for (const auto& c : cases) {
    try {
      compute_elastic_spectrum(c.time, c.accel, c.xi, c.periods);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace torvek::elastic
