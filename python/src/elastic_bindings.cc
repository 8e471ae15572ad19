// Elastic spectra and period grids for Python: numpy arrays in and out.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "bindings.hpp"
#include "torvek/elastic.hpp"
#include "torvek/periods.hpp"

namespace py = pybind11;

namespace torvek::python {
namespace {

// The Python layer hands over contiguous float64 arrays; they are copied before the GIL is released.
std::vector<double> copy(const py::array_t<double, py::array::c_style | py::array::forcecast>& a) {
  if (a.ndim() != 1) throw py::value_error("expected a one-dimensional array");
  return std::vector<double>(a.data(), a.data() + a.size());
}

py::array_t<double> array(const std::vector<double>& v) {
  py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), out.mutable_data());
  return out;
}

py::dict elastic(const py::array_t<double, py::array::c_style | py::array::forcecast>& time,
                 const py::array_t<double, py::array::c_style | py::array::forcecast>& accel, double damping,
                 const py::array_t<double, py::array::c_style | py::array::forcecast>& periods,
                 int points_per_interval) {
  const std::vector<double> t = copy(time), a = copy(accel), p = copy(periods);
  ElasticSpectrum s;
  {
    py::gil_scoped_release release;
    s = compute_elastic_spectrum(t, a, damping, p, ElasticOptions{points_per_interval});
  }
  py::dict d;
  d["period"] = array(s.period);
  d["sd"] = array(s.sd);
  d["psv"] = array(s.psv);
  d["psa"] = array(s.psa);
  d["sa"] = array(s.sa);
  d["sv"] = array(s.sv);
  return d;
}

}  // namespace

void bind_elastic(py::module_& m) {
  // A bad grid is a ValueError carrying the grid builder's message.
  py::register_exception<PeriodGridError>(m, "PeriodGridError", PyExc_ValueError);
  m.def("elastic", &elastic, py::arg("time"), py::arg("accel"), py::arg("damping"), py::arg("periods"),
        py::arg("points_per_interval") = 1, "One elastic spectrum; a dict of numpy columns.");
  m.def("period_grid", [](const std::string& text) { return array(parse_period_grid(text)); }, py::arg("text"),
        "The periods of a grid written as the command line's --periods.");
  m.def("check_periods", [](const py::array_t<double, py::array::c_style | py::array::forcecast>& periods) {
    return array(period_list(copy(periods)));
  }, py::arg("periods"), "The periods, checked: finite, above 0, strictly increasing.");
  m.def("routine_periods", [] { return array(routine_periods()); }, "TORVEK's 400 periods.");
  m.def("is_routine_grid", [](const py::array_t<double, py::array::c_style | py::array::forcecast>& periods) {
    return is_routine_grid(copy(periods));
  }, py::arg("periods"));
  m.def("format_period", &format_period, py::arg("period"), "The shortest decimal that gives the period back.");
}

}  // namespace torvek::python
