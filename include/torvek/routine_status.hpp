// What each period of the routine search's result is, once its strength has been integrated again.
//
// The routine accepts a strength when its own comparisons say the demand is close to the target; it
// does not integrate the strength it reports to the end of the record. So a strength is `found`
// only where the demand integrated at it (StrengthChecks::achieved, which compute_batch measures
// with BatchOptions::checks, or torvek::strength_checks) lies in the routine's own band mu (1 -/+
// 0.01); a strength outside it is `off_target`, and a period the search gave up on is `abandoned`.
// Every front end reports these statuses, decided here.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "torvek/torvek.hpp"

namespace torvek {

enum class RoutineStatus {
  found,       // a strength was accepted and the demand integrated at it is inside the band
  off_target,  // a strength was accepted, but its demand is outside the band (or was not measured)
  abandoned,   // the search gave up after 21 moves of the centre: no strength
};

std::string_view routine_status_name(RoutineStatus status);  // "found", "off_target", "abandoned"

// One period: accepted is PeriodResult::found, achieved the demand integrated at its strength (NaN
// where it was not measured, which leaves an accepted strength off target).
RoutineStatus routine_status(bool accepted, double achieved, double target_ductility);

// Every period of a spectrum of that target, from one achieved demand per period (StrengthChecks::
// achieved). Throws std::invalid_argument unless there are kPeriodCount demands.
std::vector<RoutineStatus> routine_statuses(const Spectrum& spectrum,
                                            std::span<const double> achieved,
                                            double target_ductility);

}  // namespace torvek
