// Trial integrations with a spring law other than the lane kernels' elastic-perfectly-plastic one
// (bilinear, Clough), by the scalar hysteretic Newmark integrator of the inelastic analyses. Each
// request is one integration, stopped once its demand reaches the request's exit ratio (as a lane
// kernel stops a lane); a batch is shared out over up to `jobs` threads.
//
// Requests with an infinite strength (the elastic strength Fe) go to the epp batch given, so Fe is
// the same whatever the spring law: an elastic history does not depend on the law.
#pragma once

#include <memory>

#include "torvek/hysteresis.hpp"
#include "analyses/trial_batch.hpp"

namespace torvek {

// The record and the elastic batch must outlive the returned batch. spring.model is not epp. jobs
// 0: torvek::default_jobs(). `steps`, when given, is the record's step table shared with other
// batches (it must outlive this one); otherwise the batch makes its own.
std::unique_ptr<TrialBatch> make_hysteretic_trial_batch(const PreparedRecord& record,
                                                        const SpringParameters& spring,
                                                        unsigned jobs, TrialBatch& elastic,
                                                        const RecordCoefficients* steps = nullptr);

}  // namespace torvek
