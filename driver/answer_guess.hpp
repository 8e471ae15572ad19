// How likely the answer to a search question is yes, from what is known. This only steers which
// strengths the fast engine integrates ahead of time; a wrong guess costs a lane, never a result.
#pragma once

#include <vector>

#include "driver/demand_knowledge.hpp"

namespace torvek {

// What a knowledge table says about one period's demand curve, in the form the guesses read it:
// every strength with the least demand it is known to have, and the logarithms of the exactly known
// positive points. Taken once from a table that then does not change, so that the many guesses
// made from it form no logarithm of their own but those of the question.
class DemandCurve {
 public:
  void take(const KnowledgeTable& known);
  std::size_t exact_points() const { return logs_.size(); }

 private:
  friend double likely_yes(const DemandCurve& here, const DemandCurve& fallback, const Query& q, double mu);
  struct Known {
    double strength;
    double least;   // the exact demand when complete, else a lower bound (0 when none)
    bool complete;
  };
  struct LogPoint {
    double strength, demand;  // natural logarithms
  };
  std::vector<Known> known_;
  std::vector<LogPoint> logs_;
};

// `fallback` lends its exact points when `here` has fewer than two (the previous period's curve,
// since neighbouring periods have similar curves).
double likely_yes(const DemandCurve& here, const DemandCurve& fallback, const Query& q, double mu);

}  // namespace torvek
