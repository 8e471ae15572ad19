// Lane passes: trial integrations packed into lane-kernel passes, each lane started at its
// strength's first yield on its oscillator's elastic trajectory, and strengths that never yield
// answered from the trajectory alone. The kernels are bit-identical to the literal integrator, and
// an integration resumed on the elastic trajectory is too (oscillator/fast/elastic_prefix.hpp), so
// every answer is the literal one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "oscillator/fast/elastic_prefix.hpp"
#include "oscillator/fast/lane_kernels.hpp"
#include "oscillator/step_coefficients.hpp"

namespace torvek {

struct LaneJob {
  double stiffness;  // omega^2 of the lane's oscillator
  double damping;    // its damping coefficient 2 xi omega
  double strength;
  double exit_ratio;  // as the lane kernels take it
};

struct LaneOutcome {
  double peak;           // peak |u|; when not complete, of the part integrated
  bool complete;         // integrated (or known) to the end of the record
  std::int32_t pass;     // which pass of the call carried it; -1: answered without a pass
  std::int32_t steps;    // steps this lane integrated
  std::int32_t skipped;  // leading steps taken from the elastic trajectory instead
};

class LanePasses {
 public:
  // checkpoint_stride 0: the record's own (elastic_checkpoint_stride); tests choose others.
  LanePasses(const LaneKernel& kernel, const RecordCoefficients& coefficients,
             std::int32_t checkpoint_stride = 0)
      : kernel_(kernel),
        coefficients_(coefficients),
        prefixes_(kernel, coefficients, checkpoint_stride) {}

  // Answers every job. Jobs that must integrate are ordered by the step they may start at and
  // packed up to one widest kernel's lanes a pass, each pass on the narrowest kernel that holds its
  // lanes and starting at its lanes' earliest start (a lane that could start later follows its
  // elastic trajectory there, bit for bit). Returns the number of passes run.
  std::int32_t run(std::span<const LaneJob> jobs, std::span<LaneOutcome> outcomes);

  ElasticPrefixes& prefixes() { return prefixes_; }
  const LaneKernel& kernel() const { return kernel_; }
  const RecordCoefficients& coefficients() const { return coefficients_; }

 private:
  const LaneKernel& kernel_;
  const RecordCoefficients& coefficients_;
  ElasticPrefixes prefixes_;
  // Working storage, kept between calls.
  std::vector<double> stiffness_, damping_;
  std::vector<const ElasticTrajectory*> trajectory_;
  std::vector<std::int32_t> start_;  // checkpoint index
  std::vector<std::uint32_t> order_;
};

}  // namespace torvek
