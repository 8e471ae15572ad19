// The front ends' common parameter and record policy (torvek/parameters.hpp), so that the Python
// package accepts and refuses exactly what the command line does, with the same words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>

#include "bindings.hpp"
#include "torvek/parameters.hpp"

namespace py = pybind11;

namespace torvek::python {

void bind_parameters(py::module_& m) {
  m.def("check_damping", &parameters::check_damping, "'' when accepted, else why not");
  m.def("check_ductility", &parameters::check_ductility, "'' when accepted, else why not");
  m.def("check_nsub", &parameters::check_nsub, "'' when accepted, else why not");
  m.def("check_column", &parameters::check_column, "'' when accepted, else why not");
  m.def(
      "check_record",
      [](const py::array_t<double, py::array::c_style>& time, const py::array_t<double, py::array::c_style>& accel) {
        return parameters::check_record(std::span<const double>(time.data(), static_cast<std::size_t>(time.size())),
                                        std::span<const double>(accel.data(), static_cast<std::size_t>(accel.size())));
      },
      "'' when the record is one to compute a spectrum of, else why not");
  m.attr("min_nsub") = parameters::kMinNsub;
  m.attr("max_nsub") = parameters::kMaxNsub;
}

}  // namespace torvek::python
