#include "driver/fast/demand_knowledge.hpp"

namespace torvek {

Answer settle(const DemandKnowledge& k, Ask ask, double threshold) {
  if (k.complete) {
    switch (ask) {
      case Ask::below:
        return k.demand < threshold ? Answer::yes : Answer::no;
      case Ask::above:
        return k.demand > threshold ? Answer::yes : Answer::no;
      case Ask::exact:
      case Ask::in_band:
        return Answer::yes;
    }
  }
  // A positive partial ratio L bounds the final demand from below (D >= L): the peak only grows and
  // division by a positive yield displacement is monotone.
  const double L = k.ratio_bound;
  if (ask == Ask::below && L > 0.0 && L >= threshold) return Answer::no;
  if (ask == Ask::above && L > 0.0 && L > threshold) return Answer::yes;
  return Answer::unknown;
}

}  // namespace torvek
