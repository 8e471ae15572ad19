// Peak-oriented spring with a capped backbone and cyclic deterioration driven by the hysteretic
// energy dissipated, after the modified Ibarra-Medina-Krawinkler model; with pinched reloading as
// an option.
//
// Backbone (mirrored for negative displacement): elastic stiffness k up to (dy, Fy), hardening at
// alpha k up to the capping point at cap_ductility dy, then the post-capping line of slope
// cap_slope k (< 0) down to the residual strength residual Fy, which holds on to the ultimate
// displacement ultimate_ductility dy. There the spring fails: its force drops to zero at the end of
// the step that reaches it and stays there. A residual of zero fails the spring where the
// post-capping line reaches zero force.
//
// Cycles follow the peak-oriented law of CloughSpring: unloading at the unloading stiffness to zero
// force, then reloading along the line that aims at the largest excursion reached on the side it
// heads to, the target lying on the current backbone; pinched, the reloading first aims at the
// break point (z + pinch_displacement (u_peak - z), pinch_force F_target), z where the force
// changed sign, and from there at the peak.
//
// Deterioration: an excursion ends when the force changes sign. Its hysteretic energy E_i (the
// spring's work since the previous change of sign, all of it dissipated since the force is zero at
// both ends) gives, for each mode with an energy capacity E_t = lambda Fy dy,
//   beta_i = (E_i / (E_t - sum_{j <= i} E_j)) ^ exponent,
// taken as 1 once the capacity is spent. At that change of sign the yield strength and the
// hardening stiffness shrink by (1 - beta_s) (strength, not below the residual), the post-capping
// line moves toward the origin by (1 - beta_c) of its intercept (capping), and the unloading
// stiffness shrinks by (1 - beta_k). A beta of 1 fails the spring. Deterioration acts on both sides
// alike. An infinite lambda turns its mode off; with every lambda infinite and no cap the law is
// CloughSpring, bit for bit (the same lines traced in the same order).
#pragma once

#include <array>
#include <limits>

#include "analyses/hysteresis/spring_path.hpp"

namespace torvek::hysteresis {

struct DeterioratingParameters {
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  double cap_ductility = kNone;       // capping displacement over dy, > 1
  double cap_slope = -0.1;            // post-capping stiffness over k, -1 < cap_slope < 0
  double residual = 0;                // residual strength over Fy, 0 <= residual < 1
  double ultimate_ductility = kNone;  // ultimate displacement over dy, > 1
  double lambda_strength = kNone;     // energy capacities over Fy dy, > 0
  double lambda_cap = kNone;
  double lambda_unloading = kNone;
  double exponent = 1;            // c, > 0
  bool pinching = false;          // reloading through the break point
  double pinch_force = 1;         // kappa_f, 0 < kappa_f <= 1
  double pinch_displacement = 1;  // kappa_d, 0 < kappa_d < 1 when pinching
};

// Line indices a trial reports (SpringTrial::line).
enum DeterioratingLine : int {
  kElasticLine = 0,
  kReloadLine = 1,     // toward the peak, or toward the break point when pinched
  kHardeningLine = 2,  // the backbone from yield to the cap
  kCapLine = 3,        // post-capping
  kResidualLine = 4,
  kPinchedLine = 5,  // from the break point to the peak
  kFailedLine = 6,
};

class DeterioratingSpring {
 public:
  // k > 0, yield_strength > 0, 0 <= alpha < 1; parameters within their ranges (checked by the
  // callers: law_parameter_values).
  DeterioratingSpring(double k, double yield_strength, double alpha,
                      const DeterioratingParameters& p);

  SpringTrial trial(double du) const;
  void commit(double du, const SpringTrial& trial);

  double displacement() const { return u_; }
  double force() const { return f_; }
  double tangent() const { return tangent_; }
  double stiffness() const { return ku_; }  // the current unloading stiffness
  bool yielding() const { return yielding_; }
  double plastic_displacement() const { return u_ - (f_ / ku_); }
  // The most negative slope a step can meet (the post-capping one), for the equilibrium bracket.
  double softest_slope() const { return has_cap_ ? kc_ : 0.0; }

  // Failed: the ultimate displacement reached, the strength gone to zero on the post-capping
  // branch, or an energy capacity spent. The force is zero from then on.
  bool collapsed() const { return failed_; }

  // The deterioration's account: energy dissipated up to the last change of sign of the force, the
  // number of excursions ended, the current yield strength, post-capping intercept and unloading
  // stiffness, and the last excursion's betas (strength, capping, unloading).
  double dissipated_at_last_reversal() const { return dissipated_; }
  int excursions() const { return excursions_; }
  double yield_strength() const { return fy_; }
  double cap_intercept() const { return fref_; }
  std::array<double, 3> last_betas() const { return betas_; }
  // The target on each side (displacement, force).
  double positive_peak_displacement() const { return peak_pos_u_; }
  double negative_peak_displacement() const { return peak_neg_u_; }
  double positive_peak_force() const { return peak_pos_f_; }
  double negative_peak_force() const { return peak_neg_f_; }

 private:
  // A piece of the step: up to `end` (signed, from the step's start) the path is the envelope of
  // the elastic line from where the previous piece ended and the lines listed.
  struct Piece {
    double end = 0;
    std::array<int, 4> lines{};
    int count = 0;
  };
  struct Reload;
  SpringLine line_at(int which, double u, bool up) const;
  // first_line, when given, receives the line the step starts on.
  SpringTrial trace(const Piece* pieces, int count, double du, const Reload& r,
                    int* first_line) const;
  SpringTrial trial_without_reversal(double du, int* first_line = nullptr) const;
  // Offset from u to where the force reaches zero if the step crosses it and that change of sign
  // deteriorates the spring; 0 otherwise.
  double deteriorating_reversal(double du) const;
  void reverse_at_zero(double x0);
  void deteriorate(double dissipated);
  double backbone_magnitude(double u_abs) const;
  void fail();

  double k0_, fy0_, fy_, hardening_, dy_, ku_;
  bool has_cap_;
  double kc_ = 0, fref_ = 0, fr_, u_ult_;
  DeterioratingParameters p_;
  bool deteriorates_;
  double u_ = 0, f_ = 0, tangent_;
  bool yielding_ = false, has_yielded_ = false, failed_ = false;
  double peak_pos_u_, peak_pos_f_, peak_neg_u_, peak_neg_f_;
  bool pos_at_yield_ = true, neg_at_yield_ = true;
  double zero_pos_ = 0, zero_neg_ = 0;
  // The work done on the spring so far and up to the last change of sign of its force.
  double work_ = 0, dissipated_ = 0;
  int excursions_ = 0;
  std::array<double, 3> betas_{};
};

}  // namespace torvek::hysteresis
