#include "torvek/portable_math.hpp"

#include <cmath>

#if defined(TORVEK_MUSL_MATH)
// musl's functions, linked from its static library under these names.
extern "C" {
double torvek_musl_exp(double);
double torvek_musl_log(double);
double torvek_musl_log10(double);
double torvek_musl_pow(double, double);
double torvek_musl_sin(double);
double torvek_musl_cos(double);
double torvek_musl_tan(double);
double torvek_musl_acos(double);
double torvek_musl_atan(double);
double torvek_musl_hypot(double, double);
}
#define TORVEK_MATH(name) torvek_musl_##name
#else
// The C library's own: musl itself in the WebAssembly build, the platform's elsewhere.
#define TORVEK_MATH(name) std::name
#endif

namespace torvek::math {

bool same_bits_as_page() {
#if defined(TORVEK_MUSL_MATH) || defined(__EMSCRIPTEN__)
  return true;
#else
  return false;
#endif
}

double exp(double x) { return TORVEK_MATH(exp)(x); }
double log(double x) { return TORVEK_MATH(log)(x); }
double log10(double x) { return TORVEK_MATH(log10)(x); }
double pow(double x, double y) { return TORVEK_MATH(pow)(x, y); }
double sin(double x) { return TORVEK_MATH(sin)(x); }
double cos(double x) { return TORVEK_MATH(cos)(x); }
double tan(double x) { return TORVEK_MATH(tan)(x); }
double acos(double x) { return TORVEK_MATH(acos)(x); }
double atan(double x) { return TORVEK_MATH(atan)(x); }
double hypot(double x, double y) { return TORVEK_MATH(hypot)(x, y); }

std::complex<double> divide(std::complex<double> numerator, std::complex<double> denominator) {
  // Smith's algorithm: divide through by the larger part of the denominator, so that neither its
  // square nor the products overflow or lose digits where c*c + d*d would.
  const double a = numerator.real(), b = numerator.imag();
  const double c = denominator.real(), d = denominator.imag();
  if (std::fabs(c) >= std::fabs(d)) {
    const double r = d / c;
    const double den = c + d * r;
    return {(a + b * r) / den, (b - a * r) / den};
  }
  const double r = c / d;
  const double den = c * r + d;
  return {(a * r + b) / den, (b * r - a) / den};
}

std::complex<double> sqrt(std::complex<double> z) {
  const double x = z.real(), y = z.imag();
  if (x == 0.0 && y == 0.0) return {0.0, y};
  // t = sqrt((|x| + |z|) / 2) is the larger part of the root; the other follows from
  // 2 * re * im = y without the cancellation that (|z| - |x|) / 2 would suffer.
  const double t = std::sqrt((std::fabs(x) + hypot(x, y)) / 2.0);
  if (x >= 0.0) return {t, y / (2.0 * t)};
  return {std::fabs(y) / (2.0 * t), std::copysign(t, y)};
}

double abs(std::complex<double> z) { return hypot(z.real(), z.imag()); }

std::complex<double> polar(double radius, double angle) {
  return {radius * cos(angle), radius * sin(angle)};
}

}  // namespace torvek::math
