// The verified search over a prepared record, driven through a batch of trial integrations.
#pragma once

#include <span>

#include "torvek/elastic_strength.hpp"
#include "torvek/verified.hpp"
#include "analyses/trial_batch.hpp"

namespace torvek {

// The scan grid: eta_0 = 1, eta_{j+1} = eta_j x ratio, every eta_j >= lowest.
std::vector<double> scan_grid(double ratio, double lowest);

// Fills periods, ductilities, elastic_strengths, points and scan_strengths; the arguments are
// already checked. The batch decides how the strengths are integrated; the decisions depend only on
// what is known of each demand, so every batch gives the same result.
VerifiedSpectrum run_verified_search(std::span<const OscillatorProperties> oscillators,
                                     std::span<const double> ductilities,
                                     const VerifiedOptions& options, TrialBatch& batch);

}  // namespace torvek
