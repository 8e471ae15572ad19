// Trial integrations of a hysteretic spring law on the lane kernels (oscillator/fast/
// lane_spring_kernels.hpp): the requests packed in the order given into passes of the chosen
// kernel, each lane the scalar hysteretic integrator's answer bit for bit. A request's answer is
// complete unless its demand reached its exit ratio, as the scalar batch decides it (a lane that
// has reached it keeps integrating until its pass stops, and its peak only grows, so the decision
// is the same; only the peak of an incomplete answer, of which nothing is read but that, differs).
//
// Requests with an infinite strength (the elastic strength Fe) go to the epp batch given, as the
// scalar batch sends them, so Fe does not depend on the law.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "analyses/trial_batch.hpp"
#include "oscillator/fast/lane_spring_kernels.hpp"
#include "torvek/hysteresis.hpp"

namespace torvek {

// The lane body that integrates `spring`, if one does: none for a law without one, or with
// P-Delta (a wrapper the lanes do not integrate).
std::optional<LaneSpringLaw> lane_spring_law(const SpringParameters& spring);

// lane_spring_law(spring) has a value; `kernel` is a kernel name (select_lane_kernel). The step
// table (of the record the elastic batch integrates) and the elastic batch must outlive the
// returned batch. Passes are shared out over
// up to `jobs` threads of the one pool (0: torvek::default_jobs()).
std::unique_ptr<TrialBatch> make_lane_spring_trial_batch(const SpringParameters& spring,
                                                         std::string_view kernel, unsigned jobs,
                                                         TrialBatch& elastic,
                                                         const RecordCoefficients& steps);

}  // namespace torvek
