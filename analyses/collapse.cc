// Collapse capacity by scanning the strength grid and bisecting the bracket it finds (see
// torvek/collapse.hpp). Periods are independent and are shared out over threads.
#include "torvek/collapse.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "analyses/hysteresis/analysis_checks.hpp"
#include "analyses/hysteresis/analysis_oscillator.hpp"
#include "analyses/hysteresis/hysteretic_newmark.hpp"
#include "analyses/hysteresis/spring_model.hpp"
#include "analyses/verified/verified_search.hpp"
#include "driver/prepare_record.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/periods.hpp"
#include "torvek/thread_pool.hpp"

namespace torvek {

// An unlisted value also reads "found", because the found case only breaks out to the final
// return.
std::string_view collapse_status_name(CollapseStatus status) {
  switch (status) {
    case CollapseStatus::standing:
      return "standing";
    case CollapseStatus::collapses_when_elastic:
      return "collapses_when_elastic";
    case CollapseStatus::no_motion:
      return "no_motion";
    case CollapseStatus::found:
      break;
  }
  return "found";
}

namespace {

// The scan's ratio between strengths, the verified search's default.
constexpr double kScanRatio = 0.9;

// Carries no data: the catch in integrate only needs to know that the observer stopped the run.
struct Stopped {};  // thrown by the observer at the collapse: the rest of the record is not needed

// The test is made at compile time, so a spring model without a collapsed() member also compiles
// here and counts as never collapsing.
template <class Spring>
bool has_collapsed(const Spring& spring) {
  if constexpr (requires { spring.collapsed(); }) {
    return spring.collapsed();
  } else {
    return false;
  }
}

// After a collapse, peak covers only the part of the record integrated before the stop.
struct Outcome {
  bool collapsed = false;
  double peak = 0;
};

// Integrates one oscillator at yield strength fy. The observer throws Stopped out of
// integrate_hysteretic and it is caught inside the same lambda, so a collapse comes back as a flag
// while other exceptions pass on to the caller.
Outcome integrate(const RecordCoefficients& steps, const PreparedRecord& record,
                  const CollapseParameters& p, const OscillatorProperties& o, double fy) {
  Outcome out;
  hysteresis::with_spring(p.spring, o.omega_squared, fy, [&](auto& spring) {
    try {
      hysteresis::integrate_hysteretic(
          steps, record.time(), record.accel(), o.damping_coefficient, spring,
          [&](const hysteresis::StepState& s, const auto& sp) {
            out.peak = std::max(out.peak, std::fabs(s.displacement));
            if (has_collapsed(sp)) throw Stopped{};
          });
    } catch (const Stopped&) {
      out.collapsed = true;
    }
  });
  return out;
}

// Relies on the grid running downward from eta = 1: the scan stops at the first collapse, and the
// last ratio that stood becomes the upper end of the bracket to bisect.
CollapsePoint solve_period(const RecordCoefficients& steps, const PreparedRecord& record,
                           const CollapseParameters& p, const std::vector<double>& grid,
                           const OscillatorProperties& o, double fe) {
  CollapsePoint c;
  c.period = o.period;
  c.elastic_strength = fe;
  c.collapsing_R = std::numeric_limits<double>::quiet_NaN();
  // Written as a negated comparison so that a NaN Fe ends here too; without a positive Fe there is
  // nothing for the ratios to scale.
  if (!(fe > 0.0)) {
    c.status = CollapseStatus::no_motion;
    c.R = c.strength = c.ductility = std::numeric_limits<double>::quiet_NaN();
    return c;
  }
  // Zero means "none seen yet" for both, which works because the grid's ratios are positive.
  double standing = 0, collapsing = 0;  // strength ratios eta = Fy / Fe
  double standing_peak = 0;
  for (const double eta : grid) {
    const Outcome r = integrate(steps, record, p, o, fe * eta);
    ++c.integrations;
    if (r.collapsed) {
      collapsing = eta;
      break;
    }
    standing = eta;
    standing_peak = r.peak;
  }
  // The very first grid strength collapsed, so there is no standing strength to report and no
  // bracket to bisect.
  if (standing == 0.0) {
    c.status = CollapseStatus::collapses_when_elastic;
    c.R = c.strength = c.ductility = std::numeric_limits<double>::quiet_NaN();
    c.collapsing_R = 1.0;
    return c;
  }
  // The grid ran out without a collapse: R is then that of the weakest strength tried, and
  // collapsing_R stays NaN.
  if (collapsing == 0.0) {
    c.status = CollapseStatus::standing;
  } else {
    // Geometric bisection in R between the last standing and the first collapsing strength.
    while (standing / collapsing - 1.0 > p.resolution) {
      // The geometric mean takes the square root of the bracket's ratio each time. From 0.9 and
      // 0.81 the ratio 1.111 becomes 1.054, 1.027, 1.013 and 1.007, so a resolution of 0.01 takes
      // four integrations.
      const double eta = std::sqrt(standing * collapsing);
      const Outcome r = integrate(steps, record, p, o, fe * eta);
      ++c.integrations;
      if (r.collapsed) {
        collapsing = eta;
      } else {
        standing = eta;
        standing_peak = r.peak;
      }
    }
    c.collapsing_R = 1.0 / collapsing;
  }
  // Reported from the standing end of the bracket, so R, strength and ductility all belong to a
  // run that was integrated and stood. A ratio of 0.5 gives R = 2.
  c.R = 1.0 / standing;
  c.strength = fe * standing;
  // Strength over omega squared is the yield displacement; standing_peak is updated together with
  // standing, so both come from the same run.
  c.ductility = standing_peak / (c.strength / o.omega_squared);
  return c;
}

}  // namespace

CollapseSpectrum collapse_spectrum(std::span<const double> time, std::span<const double> accel,
                                   const CollapseParameters& p) {
  hysteresis::check_record_and_damping(time, accel, p.damping_ratio);
  check_spring(p.spring);
  // An infinite R would put the grid's lower limit at zero; NaN fails the test as well.
  if (!(std::isfinite(p.highest_R) && p.highest_R > 1.0)) {
    throw std::invalid_argument("highest R: " + hysteresis::decimal(p.highest_R) +
                                " is not a reduction factor above 1");
  }
  // With a resolution of zero the bisection could stop only once both ends of the bracket were
  // equal.
  if (!(p.resolution > 0.0 && p.resolution <= 0.1)) {
    throw std::invalid_argument("resolution: " + hysteresis::decimal(p.resolution) +
                                " is not a relative resolution in (0, 0.1]");
  }
  for (double t : p.periods) {
    if (!(std::isfinite(t) && t > 0.0)) {
      throw std::invalid_argument("periods: " + hysteresis::decimal(t) +
                                  " s is not a positive number of seconds");
    }
  }
  const std::vector<double> periods = p.periods.empty() ? routine_periods() : p.periods;
  std::vector<OscillatorProperties> oscillators;
  oscillators.reserve(periods.size());
  for (double t : periods) oscillators.push_back(hysteresis::analysis_oscillator(t, p.damping_ratio));
  const std::vector<double> fe = elastic_strengths(time, accel, p.nsub, oscillators);
  const PreparedRecord record =
      PREPARE_RECORD(time.data(), accel.data(), static_cast<std::int32_t>(time.size()), p.nsub);
  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);
  // The highest R sets the weakest strength: 10 ends the scan at a ratio of 0.1.
  const std::vector<double> grid = scan_grid(kScanRatio, 1.0 / p.highest_R);

  CollapseSpectrum s;
  s.prepared_points = record.rec_npts;
  // Sized before the threads start, so that each period writes only its own element and needs no
  // lock; the record, steps and grid are only read.
  s.points.resize(periods.size());
  parallel_for(periods.size(), p.threads, [&](std::size_t i) {
    s.points[i] = solve_period(steps, record, p, grid, oscillators[i], fe[i]);
  });
  return s;
}

}  // namespace torvek
