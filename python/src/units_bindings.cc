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
#include "torvek/suite_list.hpp"
#include "torvek/units_policy.hpp"

namespace py = pybind11;

namespace torvek::python {

namespace {

// Gives Python the unit constants and conversions of the core, and reads suite lists into dicts.
// Unit names arrive as text and go through unit_of, where an empty name means an unknown unit and
// a name that does not parse raises ValueError. The functions that work on named fields ask
// quantity_of_field instead, and a field without a quantity gets None or passes unchanged. The
// constants are set once, when the module is initialised, and the functions share no state of
// their own.
records::Unit unit_of(const std::string& name) {
  if (name.empty()) return records::Unit::unknown;
  const auto unit = records::parse_unit(name);
  if (!unit) throw py::value_error("units: " + records::unit_problem(name));
  return *unit;
}

}  // namespace

void bind_units(py::module_& m) {
  m.def(
      "plausibility_problem",
      [](const py::handle& time, const py::handle& accel, const std::string& unit) {
        // Only the two series are filled in. The unit is passed as a separate argument, so r.unit
        // keeps its default.
        records::Record r;
        r.time = series(time, "time");
        r.accel = series(accel, "accel");
        return records::plausibility_problem(r, unit_of(unit));
      },
      py::arg("time"), py::arg("accel"), py::arg("unit"),
      "Why a record looks read in the wrong unit (its PGA or sample interval), or ''");
  // The lambda is called on the spot, so the attribute is a list built once and not a function.
  m.attr("suite_columns") = [] {
    py::list out;
    for (const std::string_view c : records::kSuiteColumns) out.append(std::string(c));
    return out;
  }();
  m.def(
      "read_suite",
      [](const std::string& path) {
        // Declared outside the try block so that the rows outlive it.
        std::vector<records::SuiteEntry> entries;
        try {
          entries = records::read_suite_list(path);
        } catch (const records::ReadError& e) {
          // As a record's read error: torvek.ReadError with the list and its line.
          const py::object cls = py::module_::import("torvek._errors").attr("ReadError");
          // Message, file and line are passed separately, so that the Python class receives each
          // as its own argument.
          const py::object exc = cls(py::str(e.message()), py::str(e.file()), e.line());
          // The Python error must be set before the throw: error_already_set takes over the
          // pending error when it is constructed, and pybind11 restores it for the caller.
          PyErr_SetObject(cls.ptr(), exc.ptr());
          throw py::error_already_set();
        }
        py::list out;
        for (const records::SuiteEntry& e : entries) {
          py::dict row;
          row["file"] = e.file;
          row["line"] = e.line;
          // Both arms of the choice need one C++ type, hence the py::object around the text.
          row["unit"] = e.unit ? py::object(py::str(std::string(records::unit_name(*e.unit)))) : py::none();
          row["dt"] = e.dt ? py::object(py::float_(*e.dt)) : py::none();
          // The test asks whether the optional holds a value, not whether the value is nonzero:
          // column 0 comes out as 0, and only an empty one as None.
          row["column"] = e.column ? py::object(py::int_(*e.column)) : py::none();
          row["channel"] = e.channel ? py::object(py::int_(*e.channel)) : py::none();
          row["scale"] = e.scale;
          row["component"] = e.component;
          row["station"] = e.station;
          out.append(row);
        }
        return out;
      },
      py::arg("path"),
      "The rows of a suite list (torvek/suite_list.hpp): file resolved against the list's folder, "
      "0-based column and channel, None where a cell is empty");
  m.attr("assumed_unit") = std::string(records::unit_name(records::kAssumedUnit));
  m.attr("table_strength_unit") = std::string(records::kTableStrengthUnitName);
  m.attr("table_displacement_unit") = std::string(records::kTableDisplacementUnitName);
  // The same function supplies the factor python_rows passes on for the table's displacements, so
  // both use one value.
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
        // A separate vector, converted in place, so the caller's array is left as it was.
        std::vector<double> out(vector_of(fy_in_g));
        for (double& v : out) v = records::strength_in_table_unit(v);
        return array_of(out);
      },
      py::arg("fy_in_g"), "Strengths searched in g, in the tables' unit (m/s2)");
  // Bound directly, so it takes one number at a time, unlike the array function above.
  m.def("strength_in_g", &records::strength_in_g, py::arg("strength"),
        "A strength per unit mass given in the tables' unit (m/s2), in g as the analyses take it");
  m.def(
      "table_unit_of_field",
      [](const std::string& field) -> py::object {
        const auto q = records::quantity_of_field(field);
        // None tells a field without a unit apart from one that has a unit name.
        if (!q) return py::none();
        return py::str(std::string(records::table_unit_name(*q)));
      },
      py::arg("field"),
      "The unit the tables give a named field of an analysis (sd, strength, spring_force, ...), "
      "None for a field without one");
  m.def(
      "in_table_units",
      [](const py::dict& result) {
        // Every field of an analysis run on the record in g that has a unit, in the tables' unit;
        // the others (periods, ductilities, counts, ratios) as they are.
        py::dict out;
        // Results go into a new dict under the same keys and in the same order; the caller's dict
        // is not changed.
        for (const auto& [key, value] : result) {
          const auto q = records::quantity_of_field(py::str(key).cast<std::string>());
          if (!q) {
            // The same Python object is passed on, not a copy, so an array here is shared with the
            // input dict.
            out[key] = value;
          } else if (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)) {
            // A scalar stays a scalar, but an int comes back as a float. Without this branch a
            // single number would go through the array path below.
            out[key] = records::in_table_unit(*q, value.cast<double>());
          } else {
            // Whatever is neither int nor float must convert to an array of doubles; a value that
            // cannot, such as None, raises if its field has a unit.
            std::vector<double> v = vector_of(value.cast<Float64Array>());
            for (double& x : v) x = records::in_table_unit(*q, x);
            out[key] = array_of(v);
          }
        }
        return out;
      },
      py::arg("result"),
      "The fields of an analysis of a record in g in the tables' units (torvek/units_policy.hpp): "
      "strengths and accelerations in m/s2, lengths in m, velocities in m/s, energies in m2/s2, "
      "psa and sa in g");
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
