// How likely the answer to a search question is yes, from what is known. This only steers which
// strengths the fast engine integrates ahead of time; a wrong guess costs a lane, never a result.
#pragma once

#include <cmath>
#include <vector>

#include "driver/fast/demand_knowledge.hpp"

namespace torvek {

struct QuestionLogs;

// What a knowledge table says about one period's demand curve, in the form the guesses read it:
// every strength with the least demand it is known to have, and the logarithms of the exactly known
// positive points. Taken once from a table that then does not change, so that the many guesses
// made from it form no logarithm of their own but those of the question.
class DemandCurve {
 public:
  void take(const KnowledgeTable& known);
  std::size_t exact_points() const { return logs_.size(); }

 private:
  friend double likely_yes(const DemandCurve& here, const DemandCurve& fallback, const Query& q,
                           double mu, const QuestionLogs& logs, const DemandCurve* before_fallback);
  // The log demand at log strength lx on the power law through the two exact points nearest it,
  // and how far (in log strength) the nearest lies from lx; false when the curve has fewer than
  // two.
  bool power_law_at(double lx, double& log_demand, double* nearest = nullptr) const;
  struct Known {
    double strength;
    double least;  // the exact demand when complete, else a lower bound (0 when none)
    bool complete;
  };
  struct LogPoint {
    double strength, demand;  // natural logarithms
  };
  std::vector<Known> known_;
  std::vector<LogPoint> logs_;
};

// The natural logarithms of a question's strength and of the threshold it is compared with (mu for
// a centre or band question), for the power law. A caller that guesses about the same strength or
// threshold many times forms them once: a logarithm costs about what reading a short curve does.
// Either is read only where its value is positive.
struct QuestionLogs {
  double strength = 0;
  double threshold = 0;
};

// The threshold a question is guessed against: mu for a centre's demand and for the band.
inline double guessed_threshold(const Query& q, double mu) {
  return q.ask == Ask::exact || q.ask == Ask::in_band ? mu : q.threshold;
}

inline QuestionLogs question_logs(const Query& q, double mu) {
  const double t = guessed_threshold(q, mu);
  return QuestionLogs{q.strength > 0.0 ? std::log(q.strength) : 0.0, t > 0.0 ? std::log(t) : 0.0};
}

// `fallback` lends its exact points when `here` has fewer than two (the previous period's curve,
// since neighbouring periods have similar curves). `before_fallback`, when given, is the curve of
// the period before the fallback's: a period that knows no point of its own reads the fallback
// shifted on by half the change between those two.
double likely_yes(const DemandCurve& here, const DemandCurve& fallback, const Query& q, double mu,
                  const QuestionLogs& logs, const DemandCurve* before_fallback = nullptr);

inline double likely_yes(const DemandCurve& here, const DemandCurve& fallback, const Query& q,
                         double mu, const DemandCurve* before_fallback = nullptr) {
  return likely_yes(here, fallback, q, mu, question_logs(q, mu), before_fallback);
}

}  // namespace torvek
