// The inelastic analyses for Python: response histories and constant-strength spectra, numpy in
// and numpy out. The Python layer (torvek/_analyses.py) checks the arguments first; the C++ API
// checks them again, so a direct call cannot crash.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bindings.hpp"
#include "interruptible.hpp"
#include "numpy_arrays.hpp"
#include "torvek/collapse.hpp"
#include "torvek/ductility.hpp"
#include "torvek/response.hpp"

namespace py = pybind11;

namespace torvek::python {

// Turns the model's name into spring parameters. An unknown name goes to refuse_choice along with
// the names of the known laws; the code after it dereferences m, so refuse_choice must throw and
// not return.
SpringParameters spring_of(const std::string& model, double alpha) {
  const auto m = parse_model(model);
  if (!m) {
    std::vector<std::string_view> names;
    for (const SpringLaw& law : spring_laws()) names.push_back(law.name);
    refuse_choice("model", model, names);
  }
  // Only the model and alpha are set here and nothing is checked beyond the name. The longer
  // overload fills in the rest and calls check_spring.
  return {std::string(*m), alpha};
}

SpringParameters spring_of(const std::string& model, double alpha, double pdelta,
                           const std::map<std::string, double>& law_params) {
  SpringParameters s = spring_of(model, alpha);
  s.pdelta = pdelta;
  // The map is walked in key order, so the law's parameters arrive sorted by name, whatever order
  // the Python caller used.
  for (const auto& [name, value] : law_params) s.law_parameters.push_back({name, value});
  // The check comes last because it needs the model, alpha, pdelta and law parameters together. It
  // also comes before any integration starts.
  check_spring(s);
  return s;
}

StrengthMeasure measure_of(const std::string& name) {
  // The accepted spellings come from measure_name, but the list of measures here and the names in
  // the error text are written by hand. A new measure has to be added to both.
  for (StrengthMeasure m : {StrengthMeasure::yield_strength, StrengthMeasure::yield_coefficient,
                            StrengthMeasure::reduction_factor, StrengthMeasure::target_ductility}) {
    if (name == measure_name(m)) return m;
  }
  throw py::value_error("measure must be 'strength', 'cy', 'R' or 'ductility', not '" + name + "'");
}

// The points as flat numpy columns, period-major: shaped (periods, values) by the Python layer.
py::dict columns_of(const DuctilitySpectrum& s) {
  const std::size_t n = s.points.size();
  // The field is a pointer to a member, so one lambda serves the columns taken from differently
  // named fields, and s.points[i].*field reads that field from point i. The values are converted
  // to double, which is why the integer excursions get their own array below. Creating arrays
  // needs the GIL, so this function must run after the calculation, back on a thread that holds
  // it.
  auto column = [&](auto field) {
    py::array_t<double> out(static_cast<py::ssize_t>(n));
    double* o = out.mutable_data();
    for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<double>(s.points[i].*field);
    return out;
  };
  py::array_t<std::int32_t> excursions(static_cast<py::ssize_t>(n));
  for (std::size_t i = 0; i < n; ++i) excursions.mutable_data()[i] = s.points[i].yield_excursions;
  py::dict d;
  d["period"] = column(&DuctilityPoint::period);
  d["strength"] = column(&DuctilityPoint::strength);
  d["elastic_strength"] = column(&DuctilityPoint::elastic_strength);
  d["yield_displacement"] = column(&DuctilityPoint::yield_displacement);
  d["ductility"] = column(&DuctilityPoint::ductility);
  d["peak_displacement"] = column(&DuctilityPoint::peak_displacement);
  d["residual_displacement"] = column(&DuctilityPoint::residual_displacement);
  d["hysteretic_energy"] = column(&DuctilityPoint::hysteretic_energy);
  d["input_energy"] = column(&DuctilityPoint::input_energy);
  d["inelastic_ratio"] = column(&DuctilityPoint::inelastic_ratio);
  d["yield_excursions"] = excursions;
  // One number for the whole spectrum, not a column; code that reshapes the columns by period has
  // to leave it out.
  d["prepared_points"] = s.prepared_points;
  return d;
}

// Splits the history into arrays over time, made by array_of, and plain scalars for the whole run.
// The caller's history is a local that ends with the call, so the arrays have to own their data.
// The keys are what Python code looks up, so renaming one changes the interface.
py::dict response_dict(const ResponseHistory& h) {
  py::dict d;
  d["time"] = array_of(h.time);
  d["ground_acceleration"] = array_of(h.ground_acceleration);
  d["displacement"] = array_of(h.displacement);
  d["velocity"] = array_of(h.velocity);
  d["absolute_acceleration"] = array_of(h.absolute_acceleration);
  d["spring_force"] = array_of(h.spring_force);
  d["plastic_displacement"] = array_of(h.plastic_displacement);
  d["input_energy"] = array_of(h.input_energy);
  d["kinetic_energy"] = array_of(h.kinetic_energy);
  d["damping_energy"] = array_of(h.damping_energy);
  d["hysteretic_energy"] = array_of(h.hysteretic_energy);
  d["strain_energy"] = array_of(h.strain_energy);
  d["period"] = h.period;
  d["omega_squared"] = h.omega_squared;
  d["damping_coefficient"] = h.damping_coefficient;
  d["elastic_strength"] = h.elastic_strength;
  d["yield_strength"] = h.yield_strength;
  d["yield_displacement"] = h.yield_displacement;
  d["peak_displacement"] = h.peak_displacement;
  d["ductility"] = h.ductility;
  d["residual_displacement"] = h.residual_displacement;
  d["yield_excursions"] = h.yield_excursions;
  d["peak_spring_force"] = h.peak_spring_force;
  d["energy_balance_error"] = h.energy_balance_error;
  return d;
}

namespace {

// The c_style and forcecast flags make pybind11 convert the input to contiguous doubles before the
// body runs, so integer arrays, float32 arrays and strided slices are accepted as well.
py::dict response(const py::array_t<double, py::array::c_style | py::array::forcecast>& time,
                  const py::array_t<double, py::array::c_style | py::array::forcecast>& accel,
                  double period, double damping, const std::string& measure, double value,
                  double gravity, std::int32_t nsub, const std::string& model, double alpha,
                  double pdelta, const std::map<std::string, double>& law_params) {
  // The samples are copied into C++ vectors while the GIL is held, so the calculation does not
  // touch numpy memory.
  std::vector<double> t = vector_of(time), a = vector_of(accel);
  ResponseParameters p;
  p.period = period;
  p.damping_ratio = damping;
  p.measure = measure_of(measure);
  p.value = value;
  p.gravity = gravity;
  p.nsub = nsub;
  p.spring = spring_of(model, alpha, pdelta, law_params);
  // The lambda owns what it works on: t and a are moved in and p is copied. The outer t and a must
  // not be used after this, as their contents have gone into the lambda.
  const ResponseHistory h = run_interruptibly(
      [t = std::move(t), a = std::move(a), p] { return response_history(t, a, p); });
  return response_dict(h);
}

py::dict ductility(const py::array_t<double, py::array::c_style | py::array::forcecast>& time,
                   const py::array_t<double, py::array::c_style | py::array::forcecast>& accel,
                   const std::string& measure, const std::vector<double>& values, double gravity,
                   double damping, std::int32_t nsub, const std::string& model, double alpha,
                   const std::vector<double>& periods, unsigned jobs, double pdelta,
                   const std::map<std::string, double>& law_params) {
  std::vector<double> t = vector_of(time), a = vector_of(accel);
  DuctilityParameters p;
  p.nsub = nsub;
  p.damping_ratio = damping;
  p.spring = spring_of(model, alpha, pdelta, law_params);
  p.measure = measure_of(measure);
  p.values = values;
  p.gravity = gravity;
  p.periods = periods;
  // jobs is unsigned, so pybind11 refuses a negative number with a TypeError before this function
  // is entered.
  p.threads = jobs;
  const DuctilitySpectrum s = run_interruptibly(
      [t = std::move(t), a = std::move(a), p] { return ductility_spectrum(t, a, p); });
  // Python objects are built only here, from the finished C++ result; the lambda above handles
  // plain C++ data.
  return columns_of(s);
}

py::dict demands(const py::array_t<double, py::array::c_style | py::array::forcecast>& time,
                 const py::array_t<double, py::array::c_style | py::array::forcecast>& accel,
                 const std::vector<double>& periods, const std::vector<double>& strengths,
                 double damping, std::int32_t nsub, const std::string& model, double alpha,
                 unsigned jobs, double pdelta, const std::map<std::string, double>& law_params) {
  std::vector<double> t = vector_of(time), a = vector_of(accel);
  // The measure, values and gravity keep their defaults, since the strengths are given directly
  // and travel as a separate argument, one for each period.
  DuctilityParameters p;
  p.nsub = nsub;
  p.damping_ratio = damping;
  p.spring = spring_of(model, alpha, pdelta, law_params);
  p.periods = periods;
  p.threads = jobs;
  // strengths is a reference to the caller's argument, and naming it in the capture list copies
  // it, so the lambda keeps its own vector as it does for the samples.
  const DuctilitySpectrum s = run_interruptibly([t = std::move(t), a = std::move(a), p, strengths] {
    return demands_at_strengths(t, a, p, strengths);
  });
  return columns_of(s);
}

py::dict collapse(const py::array_t<double, py::array::c_style | py::array::forcecast>& time,
                  const py::array_t<double, py::array::c_style | py::array::forcecast>& accel,
                  double damping, std::int32_t nsub, const std::string& model, double alpha,
                  const std::vector<double>& periods, double highest_R, double resolution,
                  unsigned jobs, double pdelta, const std::map<std::string, double>& law_params) {
  const std::vector<double> t = vector_of(time), a = vector_of(accel);
  CollapseParameters p;
  p.nsub = nsub;
  p.damping_ratio = damping;
  p.spring = spring_of(model, alpha, pdelta, law_params);
  p.periods = periods;
  p.highest_R = highest_R;
  p.resolution = resolution;
  p.threads = jobs;
  // Declared outside the block so that the result outlives the scope that releases the GIL.
  CollapseSpectrum s;
  {
    // Other Python threads can run while the spectrum is computed. Nothing in this block may touch
    // a Python object. The GIL is taken back when the block ends, also when collapse_spectrum
    // throws, so it is held again for the lists and dict below and for turning an exception into a
    // Python one.
    py::gil_scoped_release release;
    s = collapse_spectrum(t, a, p);
  }
  // The points are structs, so their fields are gathered into one vector each, all in the order of
  // s.points; row i of every column then belongs to the same point. status is a Python list
  // because it holds text.
  std::vector<double> period, fe, r, strength, collapsing, mu;
  std::vector<std::int32_t> integrations;
  py::list status;
  for (const CollapsePoint& c : s.points) {
    period.push_back(c.period);
    fe.push_back(c.elastic_strength);
    r.push_back(c.R);
    strength.push_back(c.strength);
    collapsing.push_back(c.collapsing_R);
    mu.push_back(c.ductility);
    integrations.push_back(c.integrations);
    status.append(std::string(collapse_status_name(c.status)));
  }
  py::dict d;
  d["period"] = array_of(period);
  d["elastic_strength"] = array_of(fe);
  d["R"] = array_of(r);
  d["strength"] = array_of(strength);
  d["collapsing_R"] = array_of(collapsing);
  d["ductility"] = array_of(mu);
  // Given a pointer and no owner object, the pybind11 array copies the data, so the local vector
  // may go away on return. Built this way the column stays int32.
  d["integrations"] = py::array_t<std::int32_t>(static_cast<py::ssize_t>(integrations.size()),
                                                integrations.data());
  d["status"] = status;
  return d;
}

}  // namespace

void bind_analyses(py::module_& m) {
  // The py::arg names are matched to the C++ parameters by position alone. The compiler checks
  // their number but not their order, so two swapped names of the same type would pass values to
  // the wrong parameter without an error. The last two have defaults, so a caller may leave out
  // pdelta and law_params.
  m.def("collapse", &collapse, py::arg("time"), py::arg("accel"), py::arg("damping"),
        py::arg("nsub"), py::arg("model"), py::arg("alpha"), py::arg("periods"),
        py::arg("highest_R"), py::arg("resolution"), py::arg("jobs"), py::arg("pdelta") = 0.0,
        py::arg("law_params") = std::map<std::string, double>{},
        "The collapse capacity per period through collapse_spectrum; a dict of numpy columns.");
  m.def(
      "spring_laws",
      [] {
        py::list out;
        // The list follows the order of the C++ table, which is what puts the default law first. A
        // law without parameters gets an empty list, so Python code can loop over the key without
        // testing for it.
        for (const SpringLaw& law : spring_laws()) {
          py::dict d;
          d["name"] = std::string(law.name);
          d["description"] = std::string(law.description);
          // The enum is reduced to a yes or no for Python: true for AlphaRule::fixed, false for
          // any other rule.
          d["alpha_fixed"] = law.alpha == AlphaRule::fixed;
          d["fixed_tangent"] = std::string(law.fixed_tangent);
          d["lane_kernels"] = law.lane_kernels;
          py::list parameters;
          for (const LawParameter& p : law.parameters) {
            py::dict q;
            q["name"] = std::string(p.name);
            q["description"] = std::string(p.description);
            // The bounds come with separate flags for whether each end is itself allowed, so a
            // caller can tell an open range from a closed one, such as above 0 from 0 or more.
            q["lowest"] = p.lowest;
            q["highest"] = p.highest;
            q["lowest_included"] = p.lowest_included;
            q["highest_included"] = p.highest_included;
            q["default"] = p.default_value;
            parameters.append(q);
          }
          d["parameters"] = parameters;
          out.append(d);
        }
        return out;
      },
      "Every spring law (name, description, alpha_fixed, fixed_tangent, lane_kernels, parameters: "
      "name, description, lowest, highest, lowest_included, highest_included, default), the "
      "default first.");
  m.def("response", &response, py::arg("time"), py::arg("accel"), py::arg("period"),
        py::arg("damping"), py::arg("measure"), py::arg("value"), py::arg("gravity"),
        py::arg("nsub"), py::arg("model"), py::arg("alpha"), py::arg("pdelta") = 0.0,
        py::arg("law_params") = std::map<std::string, double>{},
        "One response history through response_history; a dict of numpy columns and scalars.");
  // The argument order differs between these functions: here periods follows alpha, while in
  // demands it comes straight after accel. Callers that pass by position cannot reuse one order
  // for both.
  m.def("ductility", &ductility, py::arg("time"), py::arg("accel"), py::arg("measure"),
        py::arg("values"), py::arg("gravity"), py::arg("damping"), py::arg("nsub"),
        py::arg("model"), py::arg("alpha"), py::arg("periods"), py::arg("jobs"),
        py::arg("pdelta") = 0.0, py::arg("law_params") = std::map<std::string, double>{},
        "A constant-strength spectrum through ductility_spectrum; a dict of flat numpy columns.");
  m.def("demands", &demands, py::arg("time"), py::arg("accel"), py::arg("periods"),
        py::arg("strengths"), py::arg("damping"), py::arg("nsub"), py::arg("model"),
        py::arg("alpha"), py::arg("jobs"), py::arg("pdelta") = 0.0,
        py::arg("law_params") = std::map<std::string, double>{},
        "Demands and extras at one strength per period through demands_at_strengths; flat numpy "
        "columns.");
}

}  // namespace torvek::python
