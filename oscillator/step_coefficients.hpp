// Newmark step coefficients formed once instead of at every step of every integration.
//
// The literal integrator recomputes about a dozen divisions per step from the step length. Those
// values depend only on the record, so the fast kernels read them from here and form the few terms
// that involve the damping coefficient per lane. Each is formed by exactly the expression, in
// exactly the order, that the literal integrator uses, so the kernels see the same bits.
//
// Four of a step's coefficients depend on its length alone, and a record has few distinct lengths
// (a uniformly sampled one, or one subdivided, differs only in the last bits of its time
// differences), so they are kept once per distinct length (by the length's bits) and a step keeps
// its ground acceleration, the index of its length and its run of zero h: 16 bytes a step where
// all seven values would take 64. The two ground terms are formed from the accelerations when a
// step is read, by the same subtraction from the same operands as before, so they keep their bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvek {

// One time step from point i to point i + 1 of the prepared record, as the integrators read it.
struct StepCoefficients {
  double dag;          // ag_i - ag_{i+1}: the load increment's ground term
  double ag;           // ag_{i+1}
  double minus_ag;     // 0 - ag_{i+1}
  double r2;           // (gamma / beta) / dt
  double h;            // ((gamma / (beta 2)) - 1) dt
  double inv_beta_dt;  // 1 / (beta dt)
  double stiff;        // (1 / beta) / (dt dt)
  // How many steps from this one on (this one included) have an h that is a zero, +0 or -0: the
  // steps where the lane kernels may take their step without h (oscillator/fast/lane_kernel.inc).
  std::int32_t zero_h_run;
};

// The coefficients of one step length dt.
struct StepLength {
  double r2, h, inv_beta_dt, stiff;
};

// What the table keeps of a step: ag_{i+1}, its length's index and its run of zero h. Entry 0 of
// the table is the record's first point (its ag, no length), so that every step has the entry
// before it.
struct StoredStep {
  double ag;
  std::uint32_t length;
  std::int32_t zero_h_run;
};

// Steps of a record from some step on: steps[i] is that step plus i, formed from the stored step,
// the one before it and its length. Adding n moves the start n steps on.
class StepRun {
 public:
  StepRun() = default;
  StepRun(const StoredStep* first, const StepLength* lengths) : step_(first), length_(lengths) {}

  StepCoefficients operator[](std::int32_t i) const {
    const StoredStep& s = step_[i];
    const StepLength& l = length_[s.length];
    return {step_[i - 1].ag - s.ag, s.ag,    0.0 - s.ag,  l.r2, l.h,
            l.inv_beta_dt,          l.stiff, s.zero_h_run};
  }
  StepRun operator+(std::int32_t n) const { return {step_ + n, length_}; }

 private:
  const StoredStep* step_ = nullptr;  // step_[-1] is the point the first step starts from
  const StepLength* length_ = nullptr;
};

class RecordCoefficients {
 public:
  // time and ground_accel hold npts entries; fewer than two points give no step.
  RecordCoefficients(const double* time, const double* ground_accel, std::int32_t npts);

  StepRun steps() const {
    return stored_.empty() ? StepRun{} : StepRun{stored_.data() + 1, lengths_.data()};
  }
  std::int32_t step_count() const {
    return stored_.empty() ? 0 : static_cast<std::int32_t>(stored_.size()) - 1;
  }
  // Distinct step lengths (by their bits).
  std::size_t length_count() const { return lengths_.size(); }
  // Bytes the table holds: a stored step per point, a StepLength per distinct length.
  std::size_t bytes() const {
    return stored_.size() * sizeof(StoredStep) + lengths_.size() * sizeof(StepLength);
  }

 private:
  std::vector<StoredStep> stored_;
  std::vector<StepLength> lengths_;
};

}  // namespace torvek
