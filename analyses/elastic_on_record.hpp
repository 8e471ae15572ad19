// Fe on a record already prepared, for the searches that integrate many strengths on it.
#pragma once

#include <span>
#include <vector>

#include "torvek/elastic_strength.hpp"
#include "analyses/trial_batch.hpp"

namespace torvek {

// The elastic history of each oscillator: its peak |u| and Fe = k x peak.
struct ElasticOnRecord {
  std::vector<double> peaks;
  std::vector<double> strengths;
};
ElasticOnRecord elastic_on_record(std::span<const OscillatorProperties> oscillators,
                                  TrialBatch& batch);

std::vector<double> elastic_strengths(std::span<const OscillatorProperties> oscillators,
                                      TrialBatch& batch);

}  // namespace torvek
