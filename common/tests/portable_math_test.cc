// The elementary functions every analysis takes from torvek/portable_math.hpp: each name must
// reach the function it says (the native build links them from musl under renamed symbols, where
// a slip would pair a name with the wrong function), each accurate to an ulp or two of the system
// library's, and the complex helpers exact where the answer is representable.
#include "torvek/portable_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

double ulps_apart(double a, double b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::numeric_limits<double>::epsilon() * std::fmax(std::fabs(a), std::fabs(b)));
}

TEST(PortableMath, EachNameIsItsFunctionToAnUlp) {
  struct Case {
    std::string name;
    std::function<double(double)> ours, system;
  };
  const std::vector<Case> cases = {
      {"exp", [](double x) { return torvek::math::exp(x); }, [](double x) { return std::exp(x); }},
      {"log", [](double x) { return torvek::math::log(std::fabs(x) + 0.1); },
       [](double x) { return std::log(std::fabs(x) + 0.1); }},
      {"log10", [](double x) { return torvek::math::log10(std::fabs(x) + 0.1); },
       [](double x) { return std::log10(std::fabs(x) + 0.1); }},
      {"pow", [](double x) { return torvek::math::pow(std::fabs(x) + 0.5, 1.7); },
       [](double x) { return std::pow(std::fabs(x) + 0.5, 1.7); }},
      {"sin", [](double x) { return torvek::math::sin(x); }, [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return torvek::math::cos(x); }, [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return torvek::math::tan(x); }, [](double x) { return std::tan(x); }},
      {"acos", [](double x) { return torvek::math::acos(x / 10); }, [](double x) { return std::acos(x / 10); }},
      {"atan", [](double x) { return torvek::math::atan(x); }, [](double x) { return std::atan(x); }},
      {"hypot", [](double x) { return torvek::math::hypot(x, 2.5); }, [](double x) { return std::hypot(x, 2.5); }},
  };
  for (const Case& c : cases) {
    double worst = 0;
    for (int i = -1000; i <= 1000; ++i) {
      const double x = i / 100.0 + 0.003;  // -9.997 .. 10.003, away from the zeros of sin and tan
      worst = std::fmax(worst, ulps_apart(c.ours(x), c.system(x)));
    }
    EXPECT_LE(worst, 2.0) << c.name;
  }
}

TEST(PortableMath, ComplexHelpersAreExactWhereTheAnswerIs) {
  using C = std::complex<double>;
  EXPECT_EQ(torvek::math::divide(C(1, 2), C(3, 4)), C(0.44, 0.08));  // (11 + 2i) / 25
  EXPECT_EQ(torvek::math::divide(C(5, 0), C(0, 2)), C(0, -2.5));
  EXPECT_EQ(torvek::math::divide(C(-7, 24), C(1, 0)), C(-7, 24));
  EXPECT_EQ(torvek::math::sqrt(C(-4, 0)), C(0, 2));
  EXPECT_EQ(torvek::math::sqrt(C(-4, -0.0)), C(0, -2));  // the cut's lower side
  EXPECT_EQ(torvek::math::sqrt(C(3, 4)), C(2, 1));
  EXPECT_EQ(torvek::math::sqrt(C(-3, 4)), C(1, 2));
  EXPECT_EQ(torvek::math::sqrt(C(0, 0)), C(0, 0));
  EXPECT_EQ(torvek::math::abs(C(3, -4)), 5.0);
  const C half_turn = torvek::math::polar(2.0, std::numbers::pi);
  EXPECT_EQ(half_turn.real(), -2.0);
  EXPECT_LT(std::fabs(half_turn.imag()), 1e-15);
}

TEST(PortableMath, DivisionKeepsItsDigitsWhereTheTextbookFormulaOverflows) {
  using C = std::complex<double>;
  // (c*c + d*d) overflows for parts near 1e200; dividing through by the larger part does not.
  const C q = torvek::math::divide(C(3e200, 4e200), C(1e200, 2e200));
  EXPECT_LE(ulps_apart(q.real(), 2.2), 2.0);
  EXPECT_LE(ulps_apart(q.imag(), -0.4), 2.0);
  // And a random-ish spread agrees with the definition to a few ulps.
  for (int i = 1; i < 50; ++i) {
    const C a(std::sin(i) * i, std::cos(3.0 * i)), b(std::cos(i * 0.7) + 0.01, std::sin(i * 1.3) * 3);
    const C back = torvek::math::divide(a, b) * b;
    EXPECT_LT(std::abs(back - a), 1e-14 * std::abs(a)) << i;
    const C root = torvek::math::sqrt(a);
    EXPECT_GE(root.real(), 0.0) << i;
    EXPECT_LT(std::abs(root * root - a), 1e-14 * std::abs(a)) << i;
  }
}

}  // namespace
