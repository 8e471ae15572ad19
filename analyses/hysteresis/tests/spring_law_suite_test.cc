// Every spring law of the registry (analyses/hysteresis/spring_laws.hpp) through the same checks:
// its entry as the public list shows it, its spring on prescribed displacement histories (elastic
// below yield, bounded by its backbone, elastic unloading, symmetric, dissipating over a closed
// cycle), its alpha rule, and the verified strength search with it (every strength found gives back
// its demand when integrated again with the law, Fe does not depend on the law). A law added to the
// registry is tested here without an edit; the hand-worked histories of one law stay in
// hysteresis_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/hysteresis/spring_laws.hpp"
#include "testing/record_io.hpp"
#include "torvek/ductility.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/verified.hpp"

namespace torvek::hysteresis {

namespace {
template <class List>
struct AsGtestTypes;
template <class... Laws>
struct AsGtestTypes<SpringLawList<Laws...>> {
  using type = ::testing::Types<Laws...>;
};
}  // namespace

template <class Law>
class SpringLawSuite : public ::testing::Test {};

using RegisteredLaws = AsGtestTypes<SpringLaws>::type;

class LawNames {
 public:
  template <class Law>
  static std::string GetName(int) {
    return std::string(Law::info.name);
  }
};

TYPED_TEST_SUITE(SpringLawSuite, RegisteredLaws, LawNames);

namespace {

using testing::bits;

constexpr double kK = 100.0;
constexpr double kFy = 10.0;  // dy = 0.1
constexpr double kStep = 1e-4;
// A law stepped as the integrations step it (the epp spring is not iterated) meets its lines to
// within a step: k x step.
constexpr double kStepSlack = 2 * kK * kStep;

// The alphas each law is checked at: 0 and two hardening ratios where the law takes one.
std::vector<double> alphas_of(const SpringLaw& law) {
  if (law.alpha == AlphaRule::fixed) return {0.0};
  return {0.0, 0.05, 0.1};
}

std::string describe(const SpringLaw& law, double alpha) {
  return std::string(law.name) + " alpha " + std::to_string(alpha);
}

template <class Spring>
void advance(Spring& s, double du) {
  if constexpr (requires { s.step(du); }) {
    s.step(du);
  } else {
    const SpringTrial t = s.trial(du);
    s.commit(du, t);
  }
}

// Walks the spring to `to` in steps of about kStep; returns the work of the spring's force over the
// walk (trapezoids of the forces at the steps' ends).
template <class Spring>
double walk_to(Spring& s, double to) {
  const double from = s.displacement();
  const int steps = std::max(1, static_cast<int>(std::lround(std::fabs(to - from) / kStep)));
  double work = 0;
  for (int i = 1; i <= steps; ++i) {
    const double f0 = s.force();
    const double u = from + ((to - from) * i) / steps;
    const double du = u - s.displacement();
    advance(s, du);
    work += 0.5 * (f0 + s.force()) * du;
  }
  return work;
}

testing::TwoColumnRecord el_centro() {
  return testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
}

}  // namespace

TYPED_TEST(SpringLawSuite, EntryIsThePublicOne) {
  const SpringLaw& info = TypeParam::info;
  const SpringLaw& listed = spring_law(info.name);
  EXPECT_EQ(listed.name, info.name);
  EXPECT_EQ(&listed, &spring_laws()[spring_law_index(info.name)]);
  EXPECT_FALSE(info.description.empty());
  EXPECT_EQ(info.alpha == AlphaRule::fixed, !info.fixed_tangent.empty())
      << "a fixed tangent is named";
  EXPECT_EQ(parse_model(info.name), info.name);
  std::string upper(info.name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(parse_model(upper), info.name) << "names are taken in any case";
  EXPECT_EQ(&spring_law(upper), &listed);
}

TYPED_TEST(SpringLawSuite, ElasticBelowYield) {
  for (const double alpha : alphas_of(TypeParam::info)) {
    auto s = TypeParam::make(kK, kFy, alpha);
    const std::string what = describe(TypeParam::info, alpha);
    for (const double u : {0.05, -0.08, 0.09, 0.0}) {
      walk_to(s, u);
      EXPECT_NEAR(s.force(), kK * u, 1e-9) << what << " at u = " << u;
      EXPECT_FALSE(s.yielding()) << what << " at u = " << u;
      EXPECT_EQ(s.tangent(), kK) << what << " at u = " << u;
      EXPECT_NEAR(s.plastic_displacement(), 0.0, 1e-11) << what << " at u = " << u;
    }
  }
}

// Past yield the force stays within the backbone (1 - alpha) Fy + alpha k |u|; unloading from
// there is elastic, at k, for less than 2 Fy of force.
TYPED_TEST(SpringLawSuite, YieldsOnItsBackboneAndUnloadsElastically) {
  for (const double alpha : alphas_of(TypeParam::info)) {
    const std::string what = describe(TypeParam::info, alpha);
    for (const double sign : {1.0, -1.0}) {
      auto s = TypeParam::make(kK, kFy, alpha);
      const double peak = sign * 0.3;
      walk_to(s, peak);
      const double backbone = (1.0 - alpha) * kFy + alpha * kK * 0.3;
      EXPECT_TRUE(s.yielding()) << what << " at u = " << peak;
      EXPECT_NEAR(s.force(), sign * backbone, kStepSlack) << what << " at u = " << peak;
      EXPECT_LT(s.tangent(), kK) << what << ": the post-yield tangent is below k";
      EXPECT_NEAR(s.plastic_displacement(), peak - s.force() / kK, 1e-12) << what;
      const double at_peak = s.force();
      walk_to(s, peak - sign * 0.05);
      EXPECT_FALSE(s.yielding()) << what << " unloading from u = " << peak;
      EXPECT_NEAR(s.force(), at_peak - sign * kK * 0.05, kStepSlack)
          << what << " unloading from u = " << peak;
    }
  }
}

// Whatever the spring has been through, a step against the sign of its force is elastic (slope k,
// tangent k) until the force reaches zero, or, under kinematic hardening, from the backbone it was
// loaded along over a change of 2 Fy if that comes first. The histories drift far past yield (25 dy
// and more): beyond (1/alpha - 1) dy the other side's backbone, extended back, still has the old
// sign of force, and a law that unloads to zero force must not be bounded by it there.
TYPED_TEST(SpringLawSuite, StepsAgainstTheForceAreElasticUntilZeroForce) {
  const std::vector<double> history{0.05, 0.3,  -0.05, -0.6, 2.5,  1.0, -2.5,
                                    0.4,  -0.3, 3.0,   -1.0, -3.5, -3.0};
  const bool to_zero = TypeParam::unloading == ElasticUnloading::to_zero_force;
  for (const double alpha : alphas_of(TypeParam::info)) {
    const std::string what = describe(TypeParam::info, alpha);
    auto s = TypeParam::make(kK, kFy, alpha);
    int checked = 0;
    double before = 0;
    for (const double u : history) {
      walk_to(s, u);
      const double f = s.force();
      // Kinematic hardening: from the backbone, reached by loading in the direction of the force.
      const bool on_backbone = s.yielding() && (u - before) * f > 0;
      before = u;
      if (std::fabs(f) < 1e-6 || (!to_zero && !on_backbone)) continue;
      ++checked;
      double span = 2 * kFy;
      if constexpr (TypeParam::unloading == ElasticUnloading::over_flag_height) {
        span = TypeParam::flag_height(kFy, alpha);
      }
      const double range = to_zero ? std::fabs(f) : std::min(std::fabs(f), span);
      const double sign = f > 0 ? 1.0 : -1.0;
      // Fractions of the elastic range, each in one step.
      for (const double fraction : {0.25, 0.5, 0.9, 0.99}) {
        auto moved = s;
        const double du = -sign * fraction * range / kK;
        advance(moved, du);
        EXPECT_NEAR(moved.force(), f + kK * du, 1e-9 * std::fabs(f))
            << what << " from u = " << u << ", " << fraction;
        EXPECT_EQ(moved.tangent(), kK) << what << " from u = " << u << ", " << fraction;
        EXPECT_FALSE(moved.yielding()) << what << " from u = " << u << ", " << fraction;
      }
      // And walked there in small steps.
      auto walked = s;
      walk_to(walked, u - sign * 0.99 * range / kK);
      EXPECT_NEAR(walked.force(), f - sign * 0.99 * range, 1e-9 * std::fabs(f))
          << what << " walked from u = " << u;
    }
    EXPECT_GE(checked, 5) << what;
  }
}

// A history and its mirror image give forces of opposite sign; over a closed cycle the spring
// gives back no more work than it took, and a cycle that yields dissipates.
TYPED_TEST(SpringLawSuite, SymmetricAndDissipatingOverCycles) {
  const std::vector<double> history{0.05, 0.25, -0.05, -0.35, 0.1, 0.4, -0.2, 0.0};
  for (const double alpha : alphas_of(TypeParam::info)) {
    const std::string what = describe(TypeParam::info, alpha);
    auto up = TypeParam::make(kK, kFy, alpha);
    auto down = TypeParam::make(kK, kFy, alpha);
    double work = 0, mirrored = 0;
    for (const double u : history) {
      work += walk_to(up, u);
      mirrored += walk_to(down, -u);
      EXPECT_NEAR(up.force(), -down.force(), 1e-9) << what << " at u = " << u;
      EXPECT_EQ(up.yielding(), down.yielding()) << what << " at u = " << u;
      const double bound = (1.0 - alpha) * kFy + alpha * kK * std::fabs(u);
      EXPECT_LE(std::fabs(up.force()), bound + kStepSlack) << what << " at u = " << u;
    }
    // Back at u = 0 the strain energy left is f^2 / 2k at most; the rest of the work was
    // dissipated.
    const double stored = up.force() * up.force() / (2 * kK);
    EXPECT_GT(work - stored, 0.5) << what << ": the yielding cycles dissipate";
    EXPECT_NEAR(work, mirrored, 1e-9) << what;
  }
}

TYPED_TEST(SpringLawSuite, AlphaOutsideItsRuleIsRefused) {
  const SpringLaw& law = TypeParam::info;
  std::vector<double> refused{1.0, -0.1, 1.5, std::nan(""), INFINITY};
  if (law.alpha == AlphaRule::fixed) {
    refused.push_back(0.1);
  } else {
    EXPECT_NO_THROW(check_spring({std::string(law.name), 0.999})) << law.name;
  }
  for (const double alpha : alphas_of(law)) {
    EXPECT_NO_THROW(check_spring({std::string(law.name), alpha})) << describe(law, alpha);
  }
  // The verified search refuses what check_spring refuses, before it integrates anything.
  const auto r = el_centro();
  for (const double alpha : refused) {
    EXPECT_THROW(check_spring({std::string(law.name), alpha}), std::invalid_argument) << describe(law, alpha);
    VerifiedOptions options;
    options.spring = {std::string(law.name), alpha};
    EXPECT_THROW(compute_verified_spectrum(r.time, r.accel, 10, 0.05, std::vector<double>{2.0, 4.0},
                                           std::vector<double>{1.0}, options),
                 std::invalid_argument)
        << describe(law, alpha);
  }
}

// Every strength the verified search finds with a law, integrated again by the constant-strength
// analysis with the same law, gives back the demand it reported, inside the band; Fe does not
// depend on the law; a law other than the default, hardening, changes the strengths (it is really
// integrated with it).
TYPED_TEST(SpringLawSuite, VerifiedStrengthsGiveBackTheirDemand) {
  const std::vector<double> mus{2.0, 4.0, 8.0};
  const std::vector<double> periods{0.1, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0};
  const auto r = el_centro();
  const VerifiedSpectrum fallback =
      compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods);
  const bool is_default = TypeParam::info.name == spring_laws().front().name;
  for (const double alpha : alphas_of(TypeParam::info)) {
    const SpringParameters spring{std::string(TypeParam::info.name), alpha};
    const std::string law = describe(TypeParam::info, alpha);
    VerifiedOptions options;
    options.spring = spring;
    const VerifiedSpectrum v =
        compute_verified_spectrum(r.time, r.accel, 10, 0.05, mus, periods, options);
    ASSERT_EQ(v.elastic_strengths.size(), periods.size());
    for (std::size_t i = 0; i < periods.size(); ++i)
      EXPECT_EQ(bits(v.elastic_strengths[i]), bits(fallback.elastic_strengths[i]))
          << law << " T " << periods[i];
    int found = 0, differs_from_default = 0;
    for (std::size_t m = 0; m < mus.size(); ++m) {
      std::vector<double> strengths;
      for (const VerifiedPoint& vp : v.points[m]) strengths.push_back(vp.strength);
      DuctilityParameters p;
      p.periods = periods;
      p.spring = spring;
      const DuctilitySpectrum again = demands_at_strengths(r.time, r.accel, p, strengths);
      ASSERT_EQ(again.points.size(), periods.size());
      for (std::size_t i = 0; i < periods.size(); ++i) {
        const VerifiedPoint& vp = v.points[m][i];
        if (vp.status != VerifiedStatus::found) continue;
        ++found;
        const double d = again.points[i].ductility;
        EXPECT_EQ(bits(d), bits(vp.achieved)) << law << " mu " << mus[m] << " T " << periods[i];
        EXPECT_GE(d, mus[m] * 0.99) << law << " mu " << mus[m] << " T " << periods[i];
        EXPECT_LE(d, mus[m] * 1.01) << law << " mu " << mus[m] << " T " << periods[i];
        EXPECT_EQ(bits(vp.strength_ratio * vp.elastic_strength), bits(vp.strength)) << law;
        const VerifiedPoint& other = fallback.points[m][i];
        if (other.status != VerifiedStatus::found || other.strength != vp.strength)
          ++differs_from_default;
      }
    }
    // Nearly every point is found.
    EXPECT_GE(found, 20) << law;
    // (At alpha = 0 a law may meet the default on the strength grid: bilinear does, being
    // elastic-perfectly-plastic there; verified_spring_test.cc holds Clough's case.)
    if (is_default) {
      EXPECT_EQ(differs_from_default, 0)
          << law << ": the default law is what the search runs without one";
    } else if (alpha > 0.0) {
      EXPECT_GE(differs_from_default, found / 2) << law;
    }
  }
}

TEST(SpringLawRegistry, PublicListIsTheRegistryInOrder) {
  std::vector<std::string_view> registered;
  [&]<class... Laws>(SpringLawList<Laws...>) {
    (registered.push_back(Laws::info.name), ...);
  }(SpringLaws{});
  const std::span<const SpringLaw> laws = spring_laws();
  ASSERT_EQ(laws.size(), registered.size());
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < laws.size(); ++i) {
    EXPECT_EQ(laws[i].name, registered[i]);
    EXPECT_TRUE(names.insert(laws[i].name).second) << laws[i].name << " is listed twice";
  }
  EXPECT_EQ(laws.front().name, SpringParameters{}.model) << "the default law comes first";
  EXPECT_TRUE(laws.front().lane_kernels);
  for (const std::string_view unknown : {"", "elastic", "epp ", "bi-linear"}) {
    EXPECT_FALSE(parse_model(unknown).has_value()) << unknown;
    // A name no law has is refused wherever it is used, never integrated as the default law.
    EXPECT_THROW(spring_law(unknown), std::invalid_argument) << unknown;
    EXPECT_THROW(check_spring({std::string(unknown), 0.0}), std::invalid_argument) << unknown;
    DuctilityParameters p;
    p.spring = {std::string(unknown), 0.0};
    p.values = {2.0};
    p.periods = {0.5};
    EXPECT_THROW(ductility_spectrum(std::vector<double>{0.0, 0.01, 0.02},
                                    std::vector<double>{0.0, 0.1, 0.0}, p),
                 std::invalid_argument)
        << unknown;
  }
}

}  // namespace torvek::hysteresis
