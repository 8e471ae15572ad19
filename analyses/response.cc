/*
 * Integrates one yielding oscillator through a ground record and returns its history together with
 * peaks, ductility and energy error. The parameters are checked first; then the elastic strength
 * Fe is computed, and the yield strength comes either from Fe or from a search for a target
 * ductility. The prepared record is integrated with a spring of that strength while
 * HistoryRecorder fills the history columns and feeds the energy account. The summary values are
 * read from that account, so they can be set only after the integration.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "driver/prepare_record.hpp"
#include "analyses/hysteresis/analysis_checks.hpp"
#include "analyses/hysteresis/analysis_oscillator.hpp"
#include "analyses/hysteresis/response_account.hpp"
#include "analyses/hysteresis/spring_model.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/response.hpp"
#include "torvek/verified.hpp"

namespace torvek {
namespace {

// The value is tested here for target_ductility alone. Writing the test as !(finite and above 0)
// makes NaN fail it along with zero, negative and infinite values.
void check_parameters(std::span<const double> time, std::span<const double> accel,
                      const ResponseParameters& p) {
  hysteresis::check_record_and_damping(time, accel, p.damping_ratio);
  check_spring(p.spring);
  if (p.measure == StrengthMeasure::target_ductility &&
      !(std::isfinite(p.value) && p.value > 0.0)) {
    throw std::invalid_argument("ductility: " + hysteresis::decimal(p.value) +
                                " is not a number above 0");
  }
}

// The verified search's strength for the target ductility at this period: the highest strength
// whose demand, on the history's own spring law, lies within 1 % of the target.
double searched_strength(std::span<const double> time, std::span<const double> accel,
                         const ResponseParameters& p, double period) {
  // One target and one period give a result with a single point, read below as points[0][0]. The
  // search gets the history's own nsub, damping ratio and spring law, so its strength belongs to
  // the same oscillator.
  const double mu[] = {p.value};
  const double periods[] = {period};
  VerifiedOptions options;
  options.spring = p.spring;
  const VerifiedSpectrum v =
      compute_verified_spectrum(time, accel, p.nsub, p.damping_ratio, mu, periods, options);
  const VerifiedPoint& point = v.points[0][0];
  if (point.status != VerifiedStatus::found) {
    throw std::invalid_argument(
        "ductility " + hysteresis::decimal(p.value) + ": the strength search finds no " +
        "strength for it at this period (" + std::string(verified_status_name(point.status)) + ")");
  }
  return point.strength;
}

// Records every point of the history besides keeping the account.
class HistoryRecorder {
 public:
  // The damping here is the oscillator's damping coefficient, not the damping ratio. The history
  // is held by reference and must outlive the recorder.
  HistoryRecorder(ResponseHistory& h, double damping) : h_(h), account_(damping) {}

  template <class Spring>
  void operator()(const hysteresis::StepState& s, const Spring& spring) {
    // The account takes the step first; otherwise the energies pushed below would lag one point
    // behind the displacements.
    account_(s, spring);
    h_.time.push_back(s.time);
    h_.ground_acceleration.push_back(s.ground_acceleration);
    h_.displacement.push_back(s.displacement);
    h_.velocity.push_back(s.velocity);
    // The state's acceleration is relative to the ground, so the ground's own is added to get the
    // absolute one.
    h_.absolute_acceleration.push_back(s.acceleration + s.ground_acceleration);
    h_.spring_force.push_back(spring.force());
    h_.plastic_displacement.push_back(spring.plastic_displacement());
    h_.input_energy.push_back(account_.input_energy());
    h_.kinetic_energy.push_back(account_.kinetic_energy());
    h_.damping_energy.push_back(account_.damping_energy());
    h_.hysteretic_energy.push_back(account_.hysteretic_energy());
    h_.strain_energy.push_back(account_.strain_energy());
  }

  const hysteresis::ResponseAccount& account() const { return account_; }

 private:
  ResponseHistory& h_;
  hysteresis::ResponseAccount account_;
};

}  // namespace

ResponseHistory response_history(std::span<const double> time, std::span<const double> accel,
                                 const ResponseParameters& parameters) {
  check_parameters(time, accel, parameters);
  const OscillatorProperties o =
      hysteresis::analysis_oscillator(parameters.period, parameters.damping_ratio);
  const double fe = elastic_strengths(time, accel, parameters.nsub, std::span(&o, 1))[0];
  double fy = 0;
  if (parameters.measure == StrengthMeasure::target_ductility) {
    fy = searched_strength(time, accel, parameters, o.period);
  } else {
    fy = resolve_strength(parameters.measure, parameters.value, fe, parameters.gravity);
  }
  // Stops zero, negative, NaN and infinite strengths before the yield displacement is formed,
  // since the ductility below is divided by it.
  if (!(fy > 0.0 && std::isfinite(fy))) {
    throw std::invalid_argument(
        "the record leaves the oscillator at rest (Fe = 0), so R gives no strength");
  }
  const PreparedRecord record = PREPARE_RECORD(
      time.data(), accel.data(), static_cast<std::int32_t>(time.size()), parameters.nsub);
  const RecordCoefficients steps(record.time(), record.accel(), record.rec_npts);

  ResponseHistory h;
  h.omega_squared = o.omega_squared;
  h.damping_coefficient = o.damping_coefficient;
  h.period = o.period;
  h.elastic_strength = fe;
  h.yield_strength = fy;
  // Forces are per unit mass, so omega squared is the elastic stiffness: a strength of 2 with
  // omega squared 100 yields at 0.02.
  h.yield_displacement = fy / o.omega_squared;
  const std::size_t n = static_cast<std::size_t>(record.rec_npts);
  // The recorder appends one value to each of these columns per call, which keeps them equally
  // long. The size comes from the prepared record, whose point count need not be that of the
  // input.
  for (auto* column :
       {&h.time, &h.ground_acceleration, &h.displacement, &h.velocity, &h.absolute_acceleration,
        &h.spring_force, &h.plastic_displacement, &h.input_energy, &h.kinetic_energy,
        &h.damping_energy, &h.hysteretic_energy, &h.strain_energy}) {
    column->reserve(n);
  }

  HistoryRecorder recorder(h, o.damping_coefficient);
  // The generic lambda receives the concrete spring type for the chosen law, so the integrator and
  // the recorder are instantiated for that type.
  hysteresis::with_spring(parameters.spring, o.omega_squared, fy, [&](auto& spring) {
    hysteresis::integrate_hysteretic(steps, record.time(), record.accel(), o.damping_coefficient,
                                     spring, recorder);
  });
  const hysteresis::ResponseAccount& a = recorder.account();
  h.peak_displacement = a.peak_displacement();
  h.ductility = h.peak_displacement / h.yield_displacement;
  h.residual_displacement = a.plastic_displacement();
  h.yield_excursions = a.yield_excursions();
  h.peak_spring_force = a.peak_force();
  h.energy_balance_error = a.balance_error();
  return h;
}

}  // namespace torvek
