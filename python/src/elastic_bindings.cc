// Elastic spectra and period grids for Python: numpy arrays in and out.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "bindings.hpp"
#include "interruptible.hpp"
#include "numpy_arrays.hpp"
#include "torvek/elastic.hpp"
#include "torvek/periods.hpp"

namespace py = pybind11;

namespace torvek::python {
namespace {

// Inputs are copied before the GIL is released, so another thread cannot change them under the run.
py::dict elastic(const Float64Array& time, const Float64Array& accel, double damping,
                 const Float64Array& periods, int points_per_interval) {
  const ElasticSpectrum s =
      run_interruptibly([t = vector_of(time), a = vector_of(accel), p = vector_of(periods), damping,
                         points_per_interval] {
        return compute_elastic_spectrum(t, a, damping, p, ElasticOptions{points_per_interval});
      });
  py::dict d;
  d["period"] = array_of(s.period);
  d["sd"] = array_of(s.sd);
  d["psv"] = array_of(s.psv);
  d["psa"] = array_of(s.psa);
  d["sa"] = array_of(s.sa);
  d["sv"] = array_of(s.sv);
  return d;
}

}  // namespace

void bind_elastic(py::module_& m) {
  // A bad grid is a ValueError carrying the grid builder's message.
  py::register_exception<PeriodGridError>(m, "PeriodGridError", PyExc_ValueError);
  m.def("elastic", &elastic, py::arg("time"), py::arg("accel"), py::arg("damping"),
        py::arg("periods"), py::arg("points_per_interval") = 1,
        "One elastic spectrum; a dict of numpy columns.");
  m.def(
      "period_grid", [](const std::string& text) { return array_of(parse_period_grid(text)); },
      py::arg("text"), "The periods of a grid written as the command line's --periods.");
  m.def(
      "check_periods",
      [](const Float64Array& periods) { return array_of(period_list(vector_of(periods))); },
      py::arg("periods"), "The periods, checked: finite, above 0, strictly increasing.");
  m.def(
      "routine_periods", [] { return array_of(routine_periods()); }, "TORVEK's 400 periods.");
  m.def(
      "is_routine_grid",
      [](const Float64Array& periods) { return is_routine_grid(vector_of(periods)); },
      py::arg("periods"));
  m.def("format_period", &format_period, py::arg("period"),
        "The shortest decimal that gives the period back.");
}

}  // namespace torvek::python
