/*
 * Holds the table of spring laws and the checks that user input passes before a spring is built
 * from it. The table is generated at compile time from a list of law types, and the lookups, help
 * texts and error messages all read it, so they follow the list. Names resolve through
 * find_spring_law; check_spring then validates the slope ratio, the P-Delta coefficient and the
 * law's own parameters in turn. Bad input is reported by std::invalid_argument with a message
 * naming the item, except in the few functions that return an empty result or a message instead.
 */
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/hysteresis/analysis_checks.hpp"
#include "analyses/hysteresis/spring_laws.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/parameters.hpp"

namespace torvek {
using hysteresis::decimal;

namespace {
// Deduces the laws from the type list and copies each one's info in list order. That order is also
// the numbering spring_law_index returns, so reordering the list renumbers the laws.
template <class... Laws>
constexpr std::array<SpringLaw, sizeof...(Laws)> law_table(hysteresis::SpringLawList<Laws...>) {
  return {Laws::info...};
}
// Has static storage, so the spans, pointers and references handed out below stay valid for the
// whole run.
constexpr auto kSpringLaws = law_table(hysteresis::SpringLaws{});
}  // namespace

std::span<const SpringLaw> spring_laws() { return kSpringLaws; }

namespace {
// The names of the laws `keep` takes, as a message lists them: "a, b or c" (`last` before the
// last).
template <class Keep>
std::string law_names(Keep keep, std::string_view last) {
  // The separator goes before each name but the first, with `last` used before the final one: two
  // names give "a or b", one stands alone, and none gives an empty string.
  std::vector<std::string_view> names;
  for (const SpringLaw& law : kSpringLaws)
    if (keep(law)) names.push_back(law.name);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? last : ", ";
    out += names[i];
  }
  return out;
}
}  // namespace

std::string laws_off_the_lane_kernels() {
  return law_names([](const SpringLaw& law) { return !law.lane_kernels; }, " or ");
}

std::string laws_taking_alpha() {
  return law_names([](const SpringLaw& law) { return law.alpha == AlphaRule::post_yield_ratio; },
                   " and ");
}

// Only the input is lowered, so a law is found only if its name in the table is lower case.
// Returns null for an unknown name.
const SpringLaw* find_spring_law(std::string_view name) {
  std::string lower(name);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const SpringLaw& law : kSpringLaws)
    if (lower == law.name) return &law;
  return nullptr;
}

// The throwing form of the lookup; its message lists every law in the table.
const SpringLaw& spring_law(std::string_view name) {
  if (const SpringLaw* law = find_spring_law(name)) return *law;
  throw std::invalid_argument("model: \"" + std::string(name) + "\" is not a spring law (" +
                              law_names([](const SpringLaw&) { return true; }, " or ") + ")");
}

// Returns the table's own spelling rather than the caller's, and nothing, without throwing, for an
// unknown name.
std::optional<std::string_view> parse_model(std::string_view name) {
  if (const SpringLaw* law = find_spring_law(name)) return law->name;
  return std::nullopt;
}

// The subtraction is valid because spring_law returns a reference into kSpringLaws itself, not a
// copy. An unknown name throws.
std::size_t spring_law_index(std::string_view name) {
  return static_cast<std::size_t>(&spring_law(name) - kSpringLaws.data());
}

std::string_view measure_name(StrengthMeasure measure) {
  switch (measure) {
    case StrengthMeasure::yield_coefficient:
      return "cy";
    case StrengthMeasure::reduction_factor:
      return "R";
    case StrengthMeasure::target_ductility:
      return "ductility";
    case StrengthMeasure::yield_strength:
      break;
  }
  return "strength";
}

// The value is checked first whatever the measure, so the division below comes after that check. A
// coefficient of 0.2 under gravity 9.81 gives 1.962; a reduction factor of 4 on an elastic
// strength of 100 gives 25. Gravity is tested only where it is used, and elastic_strength is not
// tested here.
double resolve_strength(StrengthMeasure measure, double value, double elastic_strength,
                        double gravity) {
  if (const std::string problem = parameters::check_positive(value); !problem.empty()) {
    throw std::invalid_argument(std::string(measure_name(measure)) + ": " + problem);
  }
  switch (measure) {
    case StrengthMeasure::yield_coefficient:
      if (!(std::isfinite(gravity) && gravity > 0.0)) {
        throw std::invalid_argument("gravity: " + decimal(gravity) +
                                    " is not a positive acceleration");
      }
      return value * gravity;
    case StrengthMeasure::reduction_factor:
      return elastic_strength / value;
    case StrengthMeasure::target_ductility:
      throw std::invalid_argument(
          "ductility: a target ductility gives a strength only through the strength search");
    case StrengthMeasure::yield_strength:
      break;
  }
  return value;
}

// Stops at the first problem, so a spring with several faults reports one. The law comes first
// because the later checks depend on it.
void check_spring(const SpringParameters& spring) {
  // The front ends' rule (torvek/parameters.hpp), so that the library and they word it alike.
  const SpringLaw& law = spring_law(spring.model);
  const std::string problem =
      law.alpha == AlphaRule::fixed
          ? parameters::check_alpha(spring.alpha, law.name, law.fixed_tangent)
          : parameters::check_alpha(spring.alpha);
  if (!problem.empty()) throw std::invalid_argument("alpha: " + problem);
  if (const std::string p = check_pdelta(spring.pdelta, law); !p.empty()) {
    throw std::invalid_argument("pdelta: " + p);
  }
  // Called for its exceptions alone; the values are discarded.
  law_parameter_values(spring);
}

namespace {
// A square bracket marks a bound that is itself allowed, a round one a bound that is not, matching
// the tests in in_range.
std::string range_text(const LawParameter& p) {
  return std::string(p.lowest_included ? "[" : "(") + decimal(p.lowest) + ", " +
         decimal(p.highest) + (p.highest_included ? "]" : ")");
}

bool in_range(const LawParameter& p, double v) {
  // NaN is outside every range. Infinity is accepted where the upper bound is infinite and
  // included.
  if (std::isnan(v)) return false;
  const bool above = p.lowest_included ? v >= p.lowest : v > p.lowest;
  const bool below = p.highest_included ? v <= p.highest : v < p.highest;
  return above && below;
}
}  // namespace

// Returns the reason for refusal without a prefix, or an empty string when theta is accepted. A
// law with fixed alpha accepts only zero.
std::string check_pdelta(double theta, const SpringLaw& law) {
  if (!(std::isfinite(theta) && theta >= 0.0 && theta < 1.0)) {
    return decimal(theta) + " is not a stability coefficient from 0 up to, not including, 1";
  }
  if (theta != 0.0 && law.alpha == AlphaRule::fixed) {
    return "the " + std::string(law.name) +
           " law is the routine's own spring and takes no P-Delta; bilinear with alpha 0 is the "
           "same law";
  }
  return {};
}

// Splits at the first equals sign, so "a=b=2" has the value "b=2" and is refused as a number. The
// name is not looked up here; law_parameter_values does that once the law is known.
LawParameterValue parse_law_parameter(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    throw std::invalid_argument("law parameter \"" + std::string(text) +
                                "\" is not NAME=VALUE");
  }
  // A copy, because strtod needs a terminated string and a string_view does not promise one.
  const std::string value(text.substr(eq + 1));
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // The whole value must be consumed, so "0.5x" is refused. The empty value needs its own test:
  // strtod stops at its start, which is also its end.
  if (value.empty() || end != value.c_str() + value.size()) {
    throw std::invalid_argument("law parameter \"" + std::string(text) + "\": \"" + value +
                                "\" is not a number");
  }
  return {std::string(text.substr(0, eq)), v};
}

// Returns one value per parameter in the law's own order, whatever order they were given in. For
// parameters a and b with defaults 1 and 2, giving only b=5 yields {1, 5}.
std::vector<double> law_parameter_values(const SpringParameters& spring) {
  const SpringLaw& law = spring_law(spring.model);
  std::vector<double> values;
  for (const LawParameter& p : law.parameters) values.push_back(p.default_value);
  // Tracked apart from the values, since a given value may equal the default and a repeat must
  // still be caught.
  std::vector<bool> given(values.size(), false);
  for (const LawParameterValue& g : spring.law_parameters) {
    std::size_t i = 0;
    while (i < law.parameters.size() && law.parameters[i].name != g.name) ++i;
    if (i == law.parameters.size()) {
      std::string names;
      for (const LawParameter& p : law.parameters) names += (names.empty() ? "" : ", ") + std::string(p.name);
      throw std::invalid_argument("law parameter " + g.name + ": the " + std::string(law.name) +
                                  " law has no such parameter" +
                                  (names.empty() ? std::string(" (it takes none)")
                                                 : " (it takes " + names + ")"));
    }
    // Tested before the range, so a repeated name is reported as such even when its second value
    // is also out of range.
    if (given[i]) {
      throw std::invalid_argument("law parameter " + g.name + " is given twice");
    }
    if (!in_range(law.parameters[i], g.value)) {
      throw std::invalid_argument("law parameter " + g.name + ": " + decimal(g.value) +
                                  " is outside " + range_text(law.parameters[i]));
    }
    given[i] = true;
    values[i] = g.value;
  }
  return values;
}

// Laws are separated by semicolons and their parameters by commas, each with its range and
// default. Laws without parameters are skipped, and the separator depends on text already written,
// so a skipped law leaves no stray semicolon.
std::string law_parameters_help() {
  std::string out;
  for (const SpringLaw& law : kSpringLaws) {
    if (law.parameters.empty()) continue;
    if (!out.empty()) out += "; ";
    out += std::string(law.name) + ": ";
    bool first = true;
    for (const LawParameter& p : law.parameters) {
      out += (first ? "" : ", ") + std::string(p.name) + " in " + range_text(p) + " = " +
             decimal(p.default_value);
      first = false;
    }
  }
  return out;
}

}  // namespace torvek
