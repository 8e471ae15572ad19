/*
 * Finds, for 400 periods from 0.01 s to 4 s, the yield strength per unit mass at which peak
 * displacement over yield displacement comes within about one percent of mu. For each period
 * literal_spectrum derives k and c, scans outwards for a bracket of strengths and then halves it,
 * and each trial strength costs one pass of peak_displacement over the whole record. The periods
 * must run in order, since the centre Fc and the widening count K carry over into the next
 * period's scan.
 */
#include "bench/literal_loop.hpp"

#include <cmath>
#include <limits>

namespace torvek::bench {
namespace {

// Peak |u| of one elastic-perfectly-plastic oscillator (stiffness k, damping c, strength Fy) over
// the record, every step's coefficients formed from its own length, the spring updated in line.
double peak_displacement(const double* t, const double* ag, std::int32_t n, double k, double c,
                         double Fy) {
  const double gamma = 0.5, beta = 0.25, c0 = 0.001;
  double peak = 0.0;
  double u = 0.0, v = 0.0, a = 0.0, fs = 0.0, kt = k;
  double emax = Fy / k, emin = 0.0 - (Fy / k);
  double state = 0.0;
  for (std::int32_t i = 1; i < n; ++i) {
    const double dt = t[i] - t[i - 1];
    const double r1 = gamma / beta;
    const double r2 = r1 / dt;
    const double r3 = gamma / (beta * 2.0);
    const double h = (r3 - 1.0) * dt;
    const double ca = (1.0 / (beta * 2.0)) + (c * h);
    const double cv = (1.0 / (beta * dt)) + (c * r1);
    const double dp = ((ag[i - 1] - ag[i]) + (ca * a)) + (cv * v);
    const double keff = (kt + ((1.0 / beta) / (dt * dt))) + (c * r2);
    const double du = dp / keff;
    const double dv = ((r2 * du) - (h * a)) - (r1 * v);
    u = u + du;
    v = v + dv;

    if (state == 0.0) {
      const double dy = Fy / k;
      // xp is where the line of slope k through (u, fs) crosses the yield line of slope c0 through
      // (dy, Fy); xn is its counterpart on the negative side. When k equals c0 the lines never
      // cross and k - c0 would divide by zero, so the corners stay at plus and minus (dy, Fy).
      const bool parallel = !(std::fabs((0.0 - (k - c0)) / (k + c0)) > 1e-10);
      double xp = dy, fp = Fy;
      if (!parallel) {
        xp = ((((k * u) + Fy) - (c0 * dy)) - fs) / (k - c0);
        fp = ((xp - dy) * c0) + Fy;
      }
      const double nd = 0.0 - dy, nF = 0.0 - Fy;
      double xn = nd, fn = nF;
      if (!parallel) {
        xn = ((((k * u) - (c0 * nd)) + nF) - fs) / (k - c0);
        fn = nF + ((xn - nd) * c0);
      }
      if (u > emax) {
        emax = xp;
        emin = xp - ((2.0 * Fy) / k);
        fs = fp;
        kt = c0;
        state = 1.0;
      }
      if (u < emin) {
        fs = fn;
        kt = c0;
        emax = xn + ((2.0 * Fy) / k);
        emin = xn;
        state = -1.0;
      }
    }
    // A step that has just yielded enters here at once, so the limits set above give way to ones
    // measured from u. On reversal kt returns to k before fs is updated, so the same step already
    // unloads elastically.
    if (state == 1.0) {
      if (du < 0.0) {
        state = 0.0;
        kt = k;
      }
      emax = u;
      emin = u - ((2.0 * Fy) / k);
    }
    if (state == -1.0) {
      if (du > 0.0) {
        state = 0.0;
        kt = k;
      }
      emin = u;
      emax = u + ((2.0 * Fy) / k);
    }

    fs = (kt * du) + fs;
    a = (0.0 - (ag[i] + fs)) - (v * c);
    if (std::fabs(u) > peak) peak = std::fabs(u);
  }
  return peak;
}

}  // namespace

LiteralSpectrum literal_spectrum(const double* rec_time, const double* rec_accel,
                                 std::int32_t rec_npts, double damping_ratio, double mu) {
  LiteralSpectrum out;
  const double mu_plus = mu + 0.01, mu_minus = mu - 0.01, band_high = 1.01 * mu;
  double Fc = 2.0, Fl = 2.0, Fh = 2.0;
  std::int32_t K = 0;
  int index = 0;
  for (std::int32_t period_ms = 10; period_ms <= 4000; period_ms += 10, ++index) {
    const float T = static_cast<float>(period_ms) / 1000.0f;
    const double omega = 6.283184051513672 * static_cast<double>(1.0f / T);
    const double c = (damping_ratio + damping_ratio) * omega;
    const double k = omega * omega;
    auto demand = [&](double x) {
      ++out.integrations;
      const double peak = peak_displacement(rec_time, rec_accel, rec_npts, k, c, x);
      const double ratio = peak / (x / k);
      return ratio > 0.0 ? ratio : 0.0;
    };

    // Steps down from Fc by 0.01, keeping trials positive, until demand reaches mu_plus; Fl is the
    // last strength tried. With Fc = 2 and K = 0 the hundredth and last trial is 1.01; a larger K
    // left by the previous period shortens the scan.
    if (mu_plus > 0.0) {
      double trial = Fc;
      for (std::int32_t j = 1;; ++j) {
        const double D = demand(trial);
        Fl = trial;
        const double next = Fc - (static_cast<double>(j) * 0.01);
        if (next > 0.0) trial = next;
        if (K + j >= 100 || !(D < mu_plus)) break;
      }
    }
    if (mu_minus < 100.0) {
      double trial = Fc;
      for (std::int32_t j = 1;; ++j) {
        const double D = demand(trial);
        Fh = trial;
        trial = (static_cast<double>(j) * 0.01) + Fc;
        if (trial < 0.0 || j >= 100 || !(D > mu_minus)) break;
      }
    }

    Fc = (Fh + Fl) * 0.5;
    double W = (Fh - Fl) * 0.5;
    K = 0;
    std::int32_t B = 0;
    double strength = std::numeric_limits<double>::quiet_NaN();
    for (;;) {
      Fl = Fc - W;
      while (demand(Fl) < mu) {
        Fl = Fl * 0.95;
        if (++K >= 100) break;
      }
      Fh = Fc + W;
      while (demand(Fh) > mu) {
        Fh = Fh * 1.05;
        if (++K >= 100) break;
      }
      const double Dc = demand(Fc);
      bool moved = false;
      if (Dc > mu) {
        // W must be taken before Fc moves. With Fc = 2 and Fh = 2.4, W becomes 0.2 and Fc 2.2, so
        // the next pass starts from 2 and 2.4.
        W = std::fabs(Fc - Fh) * 0.5;
        Fc = (Fc + Fh) * 0.5;
        moved = true;
      } else if (Dc < mu) {
        W = std::fabs(Fc - Fl) * 0.5;
        Fc = (Fc + Fl) * 0.5;
        moved = true;
      }
      // The twenty-first move abandons the period before the band test, leaving NaN.
      if (moved && ++B > 20) break;
      if (!(Dc > band_high || Dc < 0.99 * mu)) {
        strength = Fc;
        break;
      }
    }
    out.strength[index] = strength;
  }
  return out;
}

}  // namespace torvek::bench
