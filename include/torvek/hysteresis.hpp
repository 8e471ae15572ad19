// Spring laws of the inelastic analyses (which hysteresis the oscillator's spring follows) and the
// ways their strength is given.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvek {

// One named parameter a spring law takes beyond alpha ("cap_ductility=4"), as given.
struct LawParameterValue {
  std::string name;
  double value = 0;
};

// Which spring law an analysis integrates, by its name in spring_laws() ("epp", "bilinear",
// "clough", ...; case-insensitive). A name rather than an enumeration, so that a new law is one
// registry entry and callers speak the names the command line and Python speak.
struct SpringParameters {
  // {model, alpha} as callers write it; pdelta and law_parameters are set by name.
  SpringParameters(std::string model_name = "epp", double alpha_ratio = 0)
      : model(std::move(model_name)), alpha(alpha_ratio) {}

  std::string model = "epp";  // the default law, the strength search's own spring (first entry)
  double alpha =
      0;  // post-yield stiffness over elastic stiffness, 0 <= alpha < 1; laws taking alpha
  // P-Delta: the stability coefficient theta, 0 <= theta < 1. The spring force loses theta k u (the
  // gravity load's geometric stiffness), so every slope of the law drops by theta k: the post-yield
  // slope is (alpha - theta) k. 0 leaves the law as it is, bit for bit. Not for epp (the routine's
  // own spring): bilinear with alpha 0 is the same law.
  double pdelta = 0;
  // The law's own parameters (SpringLaw::parameters) given by name; the others take their
  // defaults.
  std::vector<LawParameterValue> law_parameters;
};

// A parameter of a spring law: its name, what it is, its range and its default (which may be
// infinite: "none").
struct LawParameter {
  std::string_view name;
  std::string_view description;
  double lowest;
  double highest;
  bool lowest_included;
  bool highest_included;
  double default_value;
};

// How a spring law takes alpha.
enum class AlphaRule {
  fixed,             // the law's post-yield tangent is its own: alpha must be 0
  post_yield_ratio,  // post-yield stiffness alpha k, 0 <= alpha < 1
};

// One spring law as the front ends see it: its name, a one-line description for help texts, how it
// takes alpha, and whether the strength search integrates it with the lane kernels (their bits;
// the others take the scalar hysteretic integrator, a few times slower).
struct SpringLaw {
  std::string_view name;
  std::string_view description;
  AlphaRule alpha;
  std::string_view
      fixed_tangent;  // AlphaRule::fixed: the post-yield tangent the law keeps, as messages name it
  bool lane_kernels;
  std::span<const LawParameter> parameters = {};  // beyond alpha; empty for most laws
};

// Every spring law, the default (epp) first.
std::span<const SpringLaw> spring_laws();
// The names of the laws the strength search integrates off the lane kernels, for messages:
// "bilinear or clough".
std::string laws_off_the_lane_kernels();
// The names of the laws that take a post-yield stiffness ratio alpha: "bilinear and clough".
std::string laws_taking_alpha();
// The entry of a law by name (case-insensitive), or null when no entry has it.
const SpringLaw* find_spring_law(std::string_view name);
// The entry of a law by name; throws std::invalid_argument naming the laws there are.
const SpringLaw& spring_law(std::string_view name);
// The entry's own spelling of a name spring_law takes ("Clough" -> "clough"), if any.
std::optional<std::string_view> parse_model(std::string_view name);
// Where a law stands in spring_laws(); throws as spring_law does.
std::size_t spring_law_index(std::string_view name);

// How the yield strength of an oscillator is given.
enum class StrengthMeasure {
  yield_strength,     // Fy itself, per unit mass, in the record's acceleration unit
  yield_coefficient,  // Cy: Fy = Cy g, g standard gravity in the record's unit
  reduction_factor,   // R: Fy = Fe / R, Fe the elastic strength of the oscillator under the record
  target_ductility,   // mu: Fy from the verified strength search for that ductility, searched with
                      // the history's own spring law; response histories only
};

std::string_view measure_name(StrengthMeasure measure);  // "strength", "cy", "R", "ductility"

// Fy from a value of the measure (not target_ductility, which needs the search). Throws
// std::invalid_argument unless the value is finite and above 0.
double resolve_strength(StrengthMeasure measure, double value, double elastic_strength,
                        double gravity);

// Throws std::invalid_argument when the model names no law, when alpha is not in [0, 1), or is not 0
// for a law whose post-yield tangent is fixed (epp), when pdelta is not in [0, 1) or is given to epp,
// or when a law parameter is not the law's or is out of its range.
void check_spring(const SpringParameters& spring);

// "name=value" as the front ends take a law parameter; throws std::invalid_argument naming the
// problem. The value is a decimal number or inf.
LawParameterValue parse_law_parameter(std::string_view text);
// The values of the law's parameters in the order of SpringLaw::parameters, the given ones over the
// defaults; throws as check_spring does.
std::vector<double> law_parameter_values(const SpringParameters& spring);
// Every law's parameters, ranges and defaults for a help text: "imk: cap_ductility in (1, inf] =
// inf, ...; imk-pinching: ...".
std::string law_parameters_help();
// The problem with a P-Delta stability coefficient for a law, or "".
std::string check_pdelta(double theta, const SpringLaw& law);

}  // namespace torvek
