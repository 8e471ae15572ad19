// How likely the answer to a search question is yes, from what is known. This only steers which
// strengths the fast engine integrates ahead of time; a wrong guess costs a lane, never a result.
#pragma once

#include <utility>
#include <vector>

#include "driver/demand_knowledge.hpp"

namespace torvek {

using DemandPoints = std::vector<std::pair<double, double>>;  // (strength, exact demand > 0)

// The complete, positive demands of a table, into `out` (cleared first).
void complete_points(const KnowledgeTable& known, DemandPoints& out);

// `previous` holds the previous period's complete points, used when this period knows fewer than two;
// `scratch` is working storage, so that a guess allocates nothing once it has grown.
double likely_yes(const KnowledgeTable& known, const DemandPoints& previous, const Query& q, double mu,
                  DemandPoints& scratch);

}  // namespace torvek
