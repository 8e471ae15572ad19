/*
 * Classifies the outcome of a strength search at each period of a spectrum. An unaccepted result
 * is abandoned; an accepted one is found or off_target, depending on whether its achieved demand
 * lies in the tolerance band around the target.
 */
#include "torvek/routine_status.hpp"

#include <stdexcept>
#include <string>

#include "torvek/parameters.hpp"

namespace torvek {

// The abandoned case shares the final return, so a value outside the enumeration also gets that
// name.
std::string_view routine_status_name(RoutineStatus status) {
  switch (status) {
    case RoutineStatus::found:
      return "found";
    case RoutineStatus::off_target:
      return "off_target";
    case RoutineStatus::abandoned:
      break;
  }
  return "abandoned";
}

RoutineStatus routine_status(bool accepted, double achieved, double target_ductility) {
  // Acceptance is decided first: the achieved demand of an abandoned period is never looked at.
  if (!accepted) return RoutineStatus::abandoned;
  const parameters::DemandBand band =
      parameters::demand_band(target_ductility, parameters::kRoutineTolerance);
  return parameters::in_band(band, achieved) ? RoutineStatus::found : RoutineStatus::off_target;
}

std::vector<RoutineStatus> routine_statuses(const Spectrum& spectrum,
                                            std::span<const double> achieved,
                                            double target_ductility) {
  // Demands and periods are paired by index, so unequal lengths are refused before the loop.
  if (achieved.size() != spectrum.periods.size()) {
    throw std::invalid_argument("routine_statuses: " + std::to_string(achieved.size()) +
                                " achieved demands for " + std::to_string(spectrum.periods.size()) +
                                " periods");
  }
  std::vector<RoutineStatus> out;
  out.reserve(spectrum.periods.size());
  for (std::size_t k = 0; k < spectrum.periods.size(); ++k) {
    out.push_back(routine_status(spectrum.periods[k].found, achieved[k], target_ductility));
  }
  return out;
}

}  // namespace torvek
