// Spring laws of the inelastic analyses (which hysteresis the oscillator's spring follows) and the
// ways their strength is given.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvek {

// Which spring law an analysis integrates, by its name in spring_laws() ("epp", "bilinear",
// "clough", ...; case-insensitive). A name rather than an enumeration, so that a new law is one
// registry entry and callers speak the names the command line and Python speak.
struct SpringParameters {
  std::string model = "epp";  // the default law, the strength search's own spring (first entry)
  double alpha =
      0;  // post-yield stiffness over elastic stiffness, 0 <= alpha < 1; laws taking alpha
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
// for a law whose post-yield tangent is fixed (epp).
void check_spring(const SpringParameters& spring);

}  // namespace torvek
