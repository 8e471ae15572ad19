// The one units policy (torvek/units_policy.hpp) for the Python package: records converted to g
// for the searches, strengths reported in m/s2 and Cy, displacements in metres, by the arithmetic
// the command line's table uses.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/records.hpp"
#include "torvek/units_policy.hpp"

namespace py = pybind11;

namespace torvek::python {

namespace {

records::Unit unit_of(const std::string& name) {
  if (name.empty()) return records::Unit::unknown;
  const auto unit = records::parse_unit(name);
  if (!unit) throw py::value_error("units: " + records::unit_problem(name));
  return *unit;
}

}  // namespace

void bind_units(py::module_& m) {
  m.attr("assumed_unit") = std::string(records::unit_name(records::kAssumedUnit));
  m.attr("table_strength_unit") = std::string(records::kTableStrengthUnitName);
  m.attr("table_displacement_unit") = std::string(records::kTableDisplacementUnitName);
  m.attr("metres_per_g_s2") = records::metres_per_g_s2();
  m.def(
      "accelerations_in_g",
      [](const py::handle& accel, const std::string& unit) {
        const std::vector<double> a = series(accel, "accel");
        return array_of(records::accelerations_in_g(a, unit_of(unit)));
      },
      py::arg("accel"), py::arg("unit"),
      "The accelerations in g, as both searches take them ('' for a record of unknown unit: "
      "left as it is)");
  m.def(
      "strength_in_table_unit",
      [](const Float64Array& fy_in_g) {
        std::vector<double> out(vector_of(fy_in_g));
        for (double& v : out) v = records::strength_in_table_unit(v);
        return array_of(out);
      },
      py::arg("fy_in_g"), "Strengths searched in g, in the tables' unit (m/s2)");
  m.def(
      "displacement_unit_name",
      [](const std::string& unit) {
        return std::string(records::displacement_unit_name(unit_of(unit)));
      },
      py::arg("unit"), "The length unit of histories and elastic spectra of a record in `unit`");
  m.def(
      "displacement_factor",
      [](const std::string& unit) { return records::displacement_factor(unit_of(unit)); },
      py::arg("unit"),
      "What takes a displacement in `unit` s^2 into displacement_unit_name(unit)");
}

}  // namespace torvek::python
