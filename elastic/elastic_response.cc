/*
 * Two observers on the same stepping loop: one folds each state into running maxima of absolute
 * values, the other stores the states in order. Neither checks the record, so callers must already
 * have met the conditions of step_through_record.
 */
#include "elastic/elastic_response.hpp"

#include <algorithm>

namespace torvek::elastic {

ElasticPeaks elastic_peaks(std::span<const double> time, std::span<const double> accel,
                           double omega, double damping_ratio, int points_per_interval) {
  ElasticPeaks p;
  step_through_record(time, accel, omega, damping_ratio, points_per_interval,
                      [&p](const ElasticState& s) {
                        p.displacement = std::max(p.displacement, std::fabs(s.displacement));
                        p.velocity = std::max(p.velocity, std::fabs(s.velocity));
                        p.absolute_acceleration =
                            std::max(p.absolute_acceleration, std::fabs(s.absolute_acceleration));
                      });
  return p;
}

std::vector<ElasticState> elastic_history(std::span<const double> time,
                                          std::span<const double> accel, double omega,
                                          double damping_ratio) {
  std::vector<ElasticState> out;
  // With one point per interval the observer runs once per sample, the state at rest included, so
  // this capacity is exact for a non-empty record.
  out.reserve(accel.size());
  step_through_record(time, accel, omega, damping_ratio, 1,
                      [&out](const ElasticState& s) { out.push_back(s); });
  return out;
}

}  // namespace torvek::elastic
