/*
 * Turns an acceleration record into a processed one through optional steps run in a fixed order:
 * resample, baseline, taper, pad, filter. process_record drives them: it checks the settings and
 * then the arrays, passes the same time and acceleration vectors from step to step, and logs a
 * line of text for each step it ran. The filter is designed as a chain of second-order sections
 * and run forward and backward; baselines come from a mean or a least-squares polynomial. The
 * check functions return an empty string for an accepted value and a message otherwise, which the
 * computing functions throw as std::invalid_argument.
 */
#include "torvek/processing.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "torvek/parameters.hpp"
#include "torvek/portable_math.hpp"

namespace torvek {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Intervals within this fraction of the mean interval count as even: the readers give times as
// i * DT, or as written in a file to six or more digits.
constexpr double kEvenTolerance = 1e-6;

// The anti-alias filter before a coarser resampling: a zero-phase low-pass of this order at this
// fraction of the new Nyquist frequency (its squared response is about 3 % at the Nyquist).
constexpr int kAntiAliasOrder = 8;
constexpr double kAntiAliasFraction = 0.8;

// The most samples a resampled record may have: 2^31 - 1, as any record a front end takes.
constexpr std::size_t kMaxResampledSamples = 2147483647;

std::string text(double value) { return parameters::number_text(value); }

// Later steps rest on these rules: two samples make the mean interval's divisor nonzero, and
// strictly increasing times keep interpolation from dividing by zero. Sample numbers in the
// messages count from 1.
void check_arrays(std::span<const double> time, std::span<const double> accel) {
  if (time.size() != accel.size()) {
    throw std::invalid_argument("time and accel differ in length");
  }
  if (time.size() < 2) throw std::invalid_argument("a record needs at least two samples");
  for (std::size_t i = 0; i < time.size(); ++i) {
    if (!std::isfinite(time[i]) || !std::isfinite(accel[i])) {
      throw std::invalid_argument("sample " + std::to_string(i + 1) + " is not finite");
    }
    if (i > 0 && !(time[i] > time[i - 1])) {
      throw std::invalid_argument("times do not increase at sample " + std::to_string(i + 1));
    }
  }
}

double mean_interval(std::span<const double> time) {
  return (time.back() - time.front()) / static_cast<double>(time.size() - 1);
}

// Compares each interval with the mean, not with its neighbour, so slow drift is caught too. At a
// mean of 0.01 s an interval may be off by 1e-8 s.
bool is_even(std::span<const double> time) {
  const double dt = mean_interval(time);
  for (std::size_t i = 1; i < time.size(); ++i) {
    if (std::abs((time[i] - time[i - 1]) - dt) > kEvenTolerance * dt) return false;
  }
  return true;
}

// Needs at least two samples, since it starts from time[1] - time[0].
double smallest_interval(std::span<const double> time) {
  double dt = time[1] - time[0];
  for (std::size_t i = 2; i < time.size(); ++i) dt = std::min(dt, time[i] - time[i - 1]);
  return dt;
}

// Linear interpolation onto t0, t0 + dt, ... up to the last time.
void interpolate(std::vector<double>& time, std::vector<double>& accel, double dt) {
  const double t0 = time.front();
  // The factor keeps floor from dropping the last sample when the quotient lands just under a
  // whole number: 0.3 / 0.1 is 2.9999999999999996 in doubles, and still counts as 3 intervals.
  const double intervals = std::floor((time.back() - t0) / dt * (1 + 1e-12));
  // The same bound as a record's (torvek/parameters.hpp): a resampled record is still one.
  if (!(intervals < static_cast<double>(kMaxResampledSamples))) {
    throw std::invalid_argument("resampling at " + text(dt) + " s would make more than " +
                                std::to_string(kMaxResampledSamples) + " samples");
  }
  // The bound above also stops an infinite or NaN quotient before this cast. Both ends count, so 3
  // intervals make 4 samples.
  const auto count = static_cast<std::size_t>(intervals) + 1;
  std::vector<double> t(count), a(count);
  std::size_t j = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const double tk = t0 + static_cast<double>(k) * dt;
    while (j + 2 < time.size() && time[j + 1] <= tk) ++j;
    // j only moves forward because tk only grows, so the whole record is covered in one pass, and
    // j + 1 stays a valid index. The clamp holds the last point at the record's last value when
    // rounding puts tk slightly past the end.
    const double s = std::clamp((tk - time[j]) / (time[j + 1] - time[j]), 0.0, 1.0);
    t[k] = tk;
    a[k] = accel[j] + s * (accel[j + 1] - accel[j]);
  }
  // Replaced only now, because the loop reads the old samples throughout.
  time = std::move(t);
  accel = std::move(a);
}

// Pre-warped angular frequency of the bilinear transform.
double warp(double hz, double dt) { return 2.0 / dt * torvek::math::tan(kPi * hz * dt); }

// The map z = (2/dt + s) / (2/dt - s) carries the left half of the s-plane inside the unit circle,
// so a stable analog pole stays stable; s = -2/dt lands on z = 0.
Complex bilinear(Complex s, double dt) { return torvek::math::divide(2.0 / dt + s, 2.0 / dt - s); }

// A section of the digital poles p (and conj p) or of two real poles.
FilterSection pole_pair(Complex p, Complex q, bool conjugate_pair) {
  // Fills in only the denominator, (1 - p/z)(1 - q/z) multiplied out, with q the conjugate of p
  // for a pair; the numerator is set later by butterworth_sections.
  FilterSection f;
  if (conjugate_pair) {
    f.a1 = -2.0 * p.real();
    // std::norm is the squared magnitude: p = 0.6 + 0.3i gives a2 = 0.45, with a1 = -1.2.
    f.a2 = std::norm(p);
  } else {
    f.a1 = -(p.real() + q.real());
    f.a2 = p.real() * q.real();
  }
  return f;
}

// Evaluates the section's transfer function at z by Horner's rule in 1/z. The numerator
// coefficients must already be set.
Complex section_response(const FilterSection& f, Complex z) {
  const Complex zi = torvek::math::divide(1.0, z);
  return torvek::math::divide(f.b0 + zi * (f.b1 + zi * f.b2), 1.0 + zi * (f.a1 + zi * f.a2));
}

// Solves G c = r in place (Gaussian elimination with partial pivoting; G is small and, in the
// Legendre basis, close to diagonal).
std::vector<double> solve(std::vector<std::vector<double>> g, std::vector<double> r) {
  const std::size_t n = r.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t i = c + 1; i < n; ++i) {
      if (std::abs(g[i][c]) > std::abs(g[pivot][c])) pivot = i;
    }
    std::swap(g[c], g[pivot]);
    std::swap(r[c], r[pivot]);
    // An exactly zero pivot, even after the row swap, means the equations are singular and cannot
    // fix every coefficient.
    if (g[c][c] == 0) throw std::invalid_argument("too few distinct times for the polynomial");
    for (std::size_t i = c + 1; i < n; ++i) {
      const double m = g[i][c] / g[c][c];
      for (std::size_t k = c; k < n; ++k) g[i][k] -= m * g[c][k];
      r[i] -= m * r[c];
    }
  }
  std::vector<double> x(n);
  // Back substitution from the last unknown up. The decrement sits in the condition because c is
  // unsigned: the body sees n - 1 down to 0 and the loop ends without testing for a negative
  // value.
  for (std::size_t c = n; c-- > 0;) {
    double s = r[c];
    for (std::size_t k = c + 1; k < n; ++k) s -= g[c][k] * x[k];
    x[c] = s / g[c][c];
  }
  return x;
}

// Legendre polynomials P_0..P_m at x and their first and second derivatives in x.
void legendre(double x, int m, std::vector<double>& p, std::vector<double>& d1,
              std::vector<double>& d2) {
  p.assign(m + 1, 0.0);
  d1.assign(m + 1, 0.0);
  d2.assign(m + 1, 0.0);
  p[0] = 1;
  // Degree 0 has no p[1] to fill.
  if (m == 0) return;
  p[1] = x;
  d1[1] = 1;
  for (int k = 1; k < m; ++k) {
    // Three-term recurrences, each row built from the two before it. At x = 0.5 the first pass
    // gives P_2 = (3 * 0.5 * 0.5 - 1) / 2 = -0.125, with first derivative 3 * 0.5 = 1.5 and second
    // derivative 3.
    p[k + 1] = ((2 * k + 1) * x * p[k] - k * p[k - 1]) / (k + 1);
    d1[k + 1] = d1[k - 1] + (2 * k + 1) * p[k];
    d2[k + 1] = d2[k - 1] + (2 * k + 1) * d1[k];
  }
}

// Expects at least one corner above 0; with neither set it would fall through to the low-pass
// wording.
std::string filter_text(const ProcessingSteps& s) {
  std::string kind;
  if (s.highpass > 0 && s.lowpass > 0) {
    kind = "band-pass " + text(s.highpass) + " to " + text(s.lowpass) + " Hz";
  } else if (s.highpass > 0) {
    kind = "high-pass " + text(s.highpass) + " Hz";
  } else {
    kind = "low-pass " + text(s.lowpass) + " Hz";
  }
  return "filter: Butterworth " + kind + ", order " + std::to_string(s.filter_order) +
         ", zero phase (forward and backward from rest)";
}

}  // namespace

// The enumerator's value is the index into kBaselineMethods, here and in parse_baseline_method, so
// the enum and the table must keep the same order.
std::string_view baseline_method_name(BaselineMethod method) {
  return kBaselineMethods[static_cast<std::size_t>(method)];
}

// Matches the whole name exactly, case included; an unknown name gives nullopt rather than an
// exception.
std::optional<BaselineMethod> parse_baseline_method(std::string_view name) {
  for (std::size_t i = 0; i < kBaselineMethods.size(); ++i) {
    if (kBaselineMethods[i] == name) return static_cast<BaselineMethod>(i);
  }
  return std::nullopt;
}

std::string check_filter_order(std::int64_t order) {
  if (order >= 1 && order <= kMaxFilterOrder) return "";
  return std::to_string(order) + " is not a filter order from 1 to " +
         std::to_string(kMaxFilterOrder);
}

// For use without regard to the method: acceleration has the widest range, so a degree of 1 passes
// here and is still refused by check_baseline_degree for a displacement baseline.
std::string check_baseline_degree_range(std::int64_t degree) {
  return check_baseline_degree(BaselineMethod::acceleration, degree);
}

// The range is checked for every method, including none and mean, which do not use the degree.
std::string check_baseline_degree(BaselineMethod method, std::int64_t degree) {
  if (degree == -1) return "";  // the method's default
  const long long lowest = method == BaselineMethod::displacement ? 2 : 0;
  if (degree >= lowest && degree <= kMaxBaselineDegree) return "";
  if (method == BaselineMethod::displacement) {
    return std::to_string(degree) + " is not a degree from 2 to " +
           std::to_string(kMaxBaselineDegree) +
           " (a displacement polynomial below degree 2 has no acceleration to remove)";
  }
  return std::to_string(degree) + " is not a degree from 0 to " +
         std::to_string(kMaxBaselineDegree);
}

std::string check_taper(double fraction) {
  // Both limits are allowed. At 0.5 the two tapers meet in the middle of the record.
  if (std::isfinite(fraction) && fraction >= 0 && fraction <= 0.5) return "";
  return text(fraction) + " is not a fraction of the duration from 0 to 0.5";
}

// Reports the first problem only, in the order tested. It sees the settings without a record, so
// the comparison of corners with the Nyquist frequency is left to butterworth_sections.
std::string check_processing(const ProcessingSteps& s) {
  auto non_negative = [](double v, const char* what) -> std::string {
    if (std::isfinite(v) && v >= 0) return "";
    return std::string(what) + ": " + text(v) + " is not a finite number, 0 or above";
  };
  for (const std::string& problem :
       {non_negative(s.resample_dt, "resample interval"), non_negative(s.pad, "padding"),
        non_negative(s.highpass, "high-pass corner"), non_negative(s.lowpass, "low-pass corner")}) {
    if (!problem.empty()) return problem;
  }
  if (const std::string p = check_taper(s.taper); !p.empty()) return "taper: " + p;
  if (const std::string p = check_filter_order(s.filter_order); !p.empty()) {
    return "filter order: " + p;
  }
  if (const std::string p = check_baseline_degree(s.baseline, s.baseline_degree); !p.empty()) {
    return "baseline degree: " + p;
  }
  // A corner of 0 means that side is off, so the two are compared only when both are set.
  if (s.highpass > 0 && s.lowpass > 0 && !(s.highpass < s.lowpass)) {
    return "the high-pass corner " + text(s.highpass) + " Hz is not below the low-pass corner " +
           text(s.lowpass) + " Hz";
  }
  return "";
}

// A filter order or a baseline degree on its own changes nothing, so neither counts here.
bool any_processing(const ProcessingSteps& s) {
  return s.resample_dt > 0 || s.baseline != BaselineMethod::none || s.taper > 0 || s.pad > 0 ||
         s.highpass > 0 || s.lowpass > 0;
}

// Places the analog prototype's poles, moves them to the wanted band, maps them to the z-plane and
// scales each section. A low-pass or high-pass yields one section per two orders, rounded up; a
// band-pass yields as many sections as the order, because each prototype pole becomes two. Order 5
// gives 3 and 5 sections.
std::vector<FilterSection> butterworth_sections(int order, double highpass_hz, double lowpass_hz,
                                                double dt) {
  if (!check_filter_order(order).empty()) {
    throw std::invalid_argument("filter order: " + check_filter_order(order));
  }
  if (!(dt > 0) || !std::isfinite(dt)) throw std::invalid_argument("dt must be above 0");
  const double nyquist = 0.5 / dt;
  for (double f : {highpass_hz, lowpass_hz}) {
    // Zero switches a side off; NaN fails the inner test and throws. The Nyquist frequency itself
    // is excluded because the tangent in warp has its pole there.
    if (f != 0 && !(f > 0 && f < nyquist)) {
      throw std::invalid_argument("filter corner " + text(f) +
                                  " Hz is not between 0 and the Nyquist frequency " +
                                  text(nyquist) + " Hz");
    }
  }
  const bool high = highpass_hz > 0, low = lowpass_hz > 0;
  if (!high && !low) throw std::invalid_argument("a filter needs a corner");
  if (high && low && !(highpass_hz < lowpass_hz)) {
    throw std::invalid_argument("the high-pass corner is not below the low-pass corner");
  }

  // The analog prototype's poles in the upper half plane (and the real one of an odd order); each
  // stands for itself and its conjugate.
  std::vector<Complex> prototype;
  for (int k = 0; 2 * k < order; ++k) {
    // The angles run through the left half plane: order 4 gives 112.5 and 157.5 degrees, and order
    // 3 gives 120 and 180 degrees, the last being the real pole at -1.
    prototype.push_back(torvek::math::polar(1.0, kPi * (2 * k + order + 1) / (2.0 * order)));
  }
  struct Section {
    FilterSection f;
    std::array<double, 3> b;
  };
  std::vector<Section> out;
  // Numerators in powers of 1/z, fixed by where the gain must vanish: low-pass zeros at z = -1
  // (Nyquist), high-pass zeros at z = 1 (0 Hz), and one of each for a band-pass.
  const std::array<double, 3> lp2{1, 2, 1}, lp1{1, 1, 0}, hp2{1, -2, 1}, hp1{1, -1, 0},
      bp{1, 0, -1};
  // s-plane poles (each with its conjugate when complex) into digital sections.
  auto add_poles = [&](Complex s1, Complex s2, bool pair, const std::array<double, 3>& b) {
    Section sec;
    // With pair set, s2 has no effect, since the conjugate of s1 is the second root.
    sec.f = pole_pair(bilinear(s1, dt), bilinear(s2, dt), pair);
    sec.b = b;
    out.push_back(sec);
  };
  double ref = 0;  // digital frequency (rad/sample) where the gain is 1
  if (high && low) {
    // Pre-warping cancels the frequency compression of the bilinear transform, so the digital
    // corners fall on the requested frequencies.
    const double w1 = warp(highpass_hz, dt), w2 = warp(lowpass_hz, dt);
    const double w0 = std::sqrt(w1 * w2), bw = w2 - w1;
    // The inverse of warp, as an angle per sample: the digital frequency that the band's centre w0
    // maps to.
    ref = 2.0 * torvek::math::atan(w0 * dt / 2.0);
    for (const Complex p : prototype) {
      const Complex q = p * (bw / 2.0);
      // Each prototype pole p becomes the two roots of s^2 - 2 q s + w0^2 = 0. For a complex p
      // these are not each other's conjugates, so each gets its own section.
      const Complex root = torvek::math::sqrt(q * q - w0 * w0);
      if (std::abs(p.imag()) > 1e-12) {
        add_poles(q + root, {}, true, bp);
        add_poles(q - root, {}, true, bp);
      } else {
        // The real prototype pole: a conjugate pair, or two real poles for a wide band.
        const double disc = q.real() * q.real() - w0 * w0;
        // With warped corners 1 and 4, q = -1.5 and w0 = 2, so disc = -1.75 and the poles are a
        // conjugate pair. With 1 and 9, q = -4 and w0 = 3, so disc = 7 and the poles are two real
        // ones, about -1.35 and -6.65.
        if (disc < 0) {
          add_poles(Complex(q.real(), std::sqrt(-disc)), {}, true, bp);
        } else {
          add_poles(q.real() + std::sqrt(disc), q.real() - std::sqrt(disc), false, bp);
        }
      }
    }
  } else {
    const double wc = warp(high ? highpass_hz : lowpass_hz, dt);
    // A high-pass has unit gain at the Nyquist frequency, a low-pass at 0 Hz.
    ref = high ? kPi : 0.0;
    for (const Complex p : prototype) {
      const Complex s = high ? torvek::math::divide(wc, p) : wc * p;
      // The tolerance is needed because the computed sine of pi may not be exactly 0. The real
      // pole has no partner, so it gets a first-order section with a2 and the last numerator term
      // at 0.
      const bool real = std::abs(p.imag()) <= 1e-12;
      if (real) {
        const double z = bilinear(s.real(), dt).real();
        Section sec;
        sec.f.a1 = -z;
        sec.f.a2 = 0;
        sec.b = high ? hp1 : lp1;
        out.push_back(sec);
      } else {
        add_poles(s, {}, true, high ? hp2 : lp2);
      }
    }
  }
  // Each section scaled to unit gain at the reference frequency: the product is the filter's gain
  // there, 1, and no section's numbers grow with the order.
  const Complex zref = torvek::math::polar(1.0, ref);
  std::vector<FilterSection> sections;
  Complex total = 1;
  for (Section& s : out) {
    // The raw numerator goes in first, since section_response reads it to find the gain.
    s.f.b0 = s.b[0];
    s.f.b1 = s.b[1];
    s.f.b2 = s.b[2];
    const double g = 1.0 / torvek::math::abs(section_response(s.f, zref));
    s.f.b0 *= g;
    s.f.b1 *= g;
    s.f.b2 *= g;
    total *= section_response(s.f, zref);
    sections.push_back(s.f);
  }
  // The scale factors are positive, so they leave the sign of the product alone. Negating one
  // section flips the whole chain; negating all of them would cancel out for an even count.
  if (total.real() < 0) {
    sections.front().b0 = -sections.front().b0;
    sections.front().b1 = -sections.front().b1;
    sections.front().b2 = -sections.front().b2;
  }
  return sections;
}

// Runs the sections in series, each one filtering the previous one's output in place. Every
// section starts with zero state, as if the record were preceded by rest.
std::vector<double> filter_forward(std::span<const FilterSection> sections,
                                   std::span<const double> x) {
  std::vector<double> y(x.begin(), x.end());
  for (const FilterSection& f : sections) {
    double z1 = 0, z2 = 0;
    for (double& v : y) {
      const double in = v;
      const double out = f.b0 * in + z1;
      // z1 takes the old z2, so it must be updated first. With b = 1, 2, 1 and a = 0, the input 1,
      // 0, 0 comes out as 1, 2, 1.
      z1 = f.b1 * in - f.a1 * out + z2;
      z2 = f.b2 * in - f.a2 * out;
      v = out;
    }
  }
  return y;
}

// The backward pass undoes the phase shift of the forward one and applies the gain again, so the
// response is squared: a corner at 0.707 after one pass ends at 0.5. Both passes start from rest,
// and no padding is added here.
std::vector<double> filter_zero_phase(std::span<const FilterSection> sections,
                                      std::span<const double> x) {
  std::vector<double> y = filter_forward(sections, x);
  std::reverse(y.begin(), y.end());
  y = filter_forward(sections, y);
  std::reverse(y.begin(), y.end());
  return y;
}

std::vector<double> tukey_window(std::span<const double> time, double fraction) {
  if (!check_taper(fraction).empty())
    throw std::invalid_argument("taper: " + check_taper(fraction));
  std::vector<double> w(time.size(), 1.0);
  // An empty record must leave before time.back() is read.
  if (time.empty() || fraction == 0) return w;
  const double length = fraction * (time.back() - time.front());
  for (std::size_t i = 0; i < time.size(); ++i) {
    const double s = std::min(time[i] - time.front(), time.back() - time[i]);
    // The distance to the nearer end sets the weight. For 0 to 10 s at fraction 0.1, length is 1
    // s: the first and last samples get 0, one at 0.5 s gets 0.5, and those from 1 to 9 s keep 1.
    // A zero length never reaches the division, as s is not below it.
    if (s < length) w[i] = 0.5 * (1.0 - torvek::math::cos(kPi * s / length));
  }
  return w;
}

// Returns the fitted polynomial, or its first or second derivative, at the same times. Each sample
// weighs the same, so in an uneven record densely sampled stretches count for more. The first and
// last times must differ, or the mapping divides by zero.
std::vector<double> polynomial_fit(std::span<const double> time, std::span<const double> values,
                                   int degree, int derivative) {
  if (time.size() != values.size() || time.size() < 2) {
    throw std::invalid_argument("a polynomial fit needs two or more samples");
  }
  if (degree < 0 || degree > kMaxBaselineDegree || derivative < 0 || derivative > 2) {
    throw std::invalid_argument("polynomial degree or derivative out of range");
  }
  // Time mapped onto [-1, 1], where the Legendre basis keeps the normal equations near diagonal.
  const double mid = 0.5 * (time.front() + time.back());
  const double half = 0.5 * (time.back() - time.front());
  const auto m = static_cast<std::size_t>(degree);
  std::vector<std::vector<double>> g(m + 1, std::vector<double>(m + 1, 0.0));
  std::vector<double> r(m + 1, 0.0), p, d1, d2;
  for (std::size_t i = 0; i < time.size(); ++i) {
    legendre((time[i] - mid) / half, degree, p, d1, d2);
    for (std::size_t j = 0; j <= m; ++j) {
      // Accumulates the normal equations: r holds the basis times the values, g the products of
      // basis pairs.
      r[j] += p[j] * values[i];
      for (std::size_t k = 0; k <= m; ++k) g[j][k] += p[j] * p[k];
    }
  }
  const std::vector<double> c = solve(std::move(g), std::move(r));
  // Chain rule for the mapped time: each derivative in t brings a factor 1 / half. A 20 s record
  // has half = 10, so its second derivative is divided by 100.
  const double scale = derivative == 0 ? 1.0 : derivative == 1 ? 1.0 / half : 1.0 / (half * half);
  std::vector<double> out(time.size());
  for (std::size_t i = 0; i < time.size(); ++i) {
    legendre((time[i] - mid) / half, degree, p, d1, d2);
    const std::vector<double>& basis = derivative == 0 ? p : derivative == 1 ? d1 : d2;
    double s = 0;
    for (std::size_t j = 0; j <= m; ++j) s += c[j] * basis[j];
    out[i] = s * scale;
  }
  return out;
}

// Starts from zero velocity and displacement and is exact for acceleration linear between samples,
// at uneven intervals too. Acceleration rising from 0 to 6 over one second gives velocity 3 and
// displacement 1.
void integrate_record(std::span<const double> time, std::span<const double> accel,
                      std::vector<double>& velocity, std::vector<double>& displacement) {
  velocity.assign(time.size(), 0.0);
  displacement.assign(time.size(), 0.0);
  for (std::size_t i = 1; i < time.size(); ++i) {
    const double h = time[i] - time[i - 1];
    velocity[i] = velocity[i - 1] + h * (accel[i - 1] + accel[i]) / 2.0;
    displacement[i] =
        displacement[i - 1] + h * velocity[i - 1] + h * h * (2.0 * accel[i - 1] + accel[i]) / 6.0;
  }
}

// The order matters: the taper follows the baseline, which would otherwise lift the tapered ends
// off zero again, and comes before the padding, so the zeros join a record that already ends at
// zero. The input spans are copied, not changed.
ProcessedRecord process_record(std::span<const double> time, std::span<const double> accel,
                               const ProcessingSteps& s) {
  if (const std::string problem = check_processing(s); !problem.empty()) {
    throw std::invalid_argument(problem);
  }
  check_arrays(time, accel);
  ProcessedRecord out;
  out.time.assign(time.begin(), time.end());
  out.accel.assign(accel.begin(), accel.end());

  if (s.resample_dt > 0) {
    const double old_dt = mean_interval(out.time);
    std::string note;
    // Only a coarser interval needs the low-pass; an equal or finer one goes straight to the
    // interpolation below.
    if (s.resample_dt > old_dt * (1 + kEvenTolerance)) {
      // Coarser: first onto an even grid at the record's own interval (an uneven record at its
      // finest), then low-passed below the new Nyquist frequency so nothing folds back into it.
      if (!is_even(out.time)) interpolate(out.time, out.accel, smallest_interval(out.time));
      // For a new interval of 0.02 s the new Nyquist frequency is 25 Hz and the corner 20 Hz.
      const double corner = kAntiAliasFraction * 0.5 / s.resample_dt;
      // Measured again because the regridding above may have changed the interval.
      // butterworth_sections throws unless the corner is below this grid's own Nyquist frequency.
      const double dt = mean_interval(out.time);
      if (corner < 0.5 / dt) {
        out.accel =
            filter_zero_phase(butterworth_sections(kAntiAliasOrder, 0, corner, dt), out.accel);
        note = ", after a zero-phase Butterworth low-pass at " + text(corner) + " Hz, order " +
               std::to_string(kAntiAliasOrder);
      }
    }
    interpolate(out.time, out.accel, s.resample_dt);
    // Happens when the new interval is longer than the record; mean_interval would then divide by
    // zero.
    if (out.time.size() < 2) throw std::invalid_argument("the resampled record has one sample");
    out.steps.push_back("resample: linear interpolation at dt " + text(s.resample_dt) + " s" +
                        note);
  }

  if (s.baseline != BaselineMethod::none) {
    std::vector<double> removed;
    std::string what;
    if (s.baseline == BaselineMethod::mean) {
      double sum = 0;
      for (double a : out.accel) sum += a;
      removed.assign(out.accel.size(), sum / static_cast<double>(out.accel.size()));
      what = "mean acceleration removed";
    } else if (s.baseline == BaselineMethod::acceleration) {
      // A negative degree can only be -1 here, as check_processing refuses the others; it selects
      // a straight line.
      const int degree = s.baseline_degree < 0 ? 1 : s.baseline_degree;
      removed = polynomial_fit(out.time, out.accel, degree);
      what = "least-squares polynomial of degree " + std::to_string(degree) +
             " in time removed from the acceleration";
    } else {
      // The default cubic has a straight line as its second derivative, so that is what leaves the
      // acceleration.
      const int degree = s.baseline_degree < 0 ? 3 : s.baseline_degree;
      std::vector<double> v, d;
      integrate_record(out.time, out.accel, v, d);
      // The displacement is integrated from the acceleration as given, so its second derivative is
      // in the same units and subtracts without conversion.
      removed = polynomial_fit(out.time, d, degree, 2);
      what = "least-squares polynomial of degree " + std::to_string(degree) +
             " fitted to the displacement; its second derivative removed from the acceleration";
    }
    for (std::size_t i = 0; i < out.accel.size(); ++i) out.accel[i] -= removed[i];
    out.steps.push_back("baseline: " + what);
  }

  if (s.taper > 0) {
    const std::vector<double> w = tukey_window(out.time, s.taper);
    for (std::size_t i = 0; i < out.accel.size(); ++i) out.accel[i] *= w[i];
    out.steps.push_back("taper: cosine (Tukey) over " + text(s.taper) +
                        " of the duration at each end");
  }

  const bool filter = s.highpass > 0 || s.lowpass > 0;
  // Tested only when needed, so an uneven record can still have its baseline removed and be
  // tapered.
  if ((s.pad > 0 || filter) && !is_even(out.time)) {
    throw std::invalid_argument(
        "the record's sample interval is uneven; padding and filtering need an even one (resample "
        "the record first)");
  }
  const double dt = mean_interval(out.time);
  if (s.pad > 0) {
    // The padding is rounded to whole samples: 0.5 s at 0.02 s gives 25 zeros at each end, and
    // less than half an interval gives none. The logged length is the rounded one.
    const auto n = static_cast<std::size_t>(std::llround(s.pad / dt));
    std::vector<double> a(out.accel.size() + 2 * n, 0.0), t(a.size());
    std::copy(out.accel.begin(), out.accel.end(), a.begin() + static_cast<std::ptrdiff_t>(n));
    // The time axis is rebuilt from the old first time, so the motion itself now starts n * dt
    // later: a record from 0 s with 25 zeros at 0.02 s begins at 0.5 s.
    for (std::size_t k = 0; k < t.size(); ++k)
      t[k] = out.time.front() + static_cast<double>(k) * dt;
    out.time = std::move(t);
    out.accel = std::move(a);
    out.steps.push_back("pad: " + std::to_string(n) + " zeros (" +
                        text(static_cast<double>(n) * dt) +
                        " s) at each end; times start at the record's first time");
  }
  if (filter) {
    // Padding keeps the interval, so dt still holds. This runs last so that the filter's
    // transients can spread into the zeros.
    out.accel = filter_zero_phase(butterworth_sections(s.filter_order, s.highpass, s.lowpass, dt),
                                  out.accel);
    out.steps.push_back(filter_text(s));
  }
  return out;
}

}  // namespace torvek
