// A question the strength search asks about the ductility demand at one strength.
#pragma once

namespace torvek {

// below / above: is the demand < / > the threshold; exact: the demand itself (a centre's, which
// decides the move). in_band is never asked by the search: explorations of the fast engine ask it
// of an assumed centre demand, whether it lies within 1 % of mu.
enum class Ask { below, above, exact, in_band };

struct Query {
  double strength;
  Ask ask;
  double threshold;  // for below / above
};

}  // namespace torvek
