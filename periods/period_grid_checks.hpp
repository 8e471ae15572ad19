// Checks every grid builder shares.
#pragma once

#include <span>
#include <string>

namespace torvek {

// Throws PeriodGridError, naming `what` and the first offending period (its 1-based item number),
// unless every period is finite, above 0 and above the one before.
void check_increasing(std::span<const double> periods, const std::string& what);

}  // namespace torvek
