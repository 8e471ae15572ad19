// Fe on a record already prepared, for the searches that integrate many strengths on it.
#pragma once

#include <span>
#include <vector>

#include "torvek/elastic_strength.hpp"
#include "analyses/trial_batch.hpp"

namespace torvek {

std::vector<double> elastic_strengths(std::span<const OscillatorProperties> oscillators, TrialBatch& batch);

}  // namespace torvek
