// torvek._core: the compiled half of the torvek Python package. The public Python API lives in
// the pure-Python package around it (torvek/__init__.py), which validates arguments, chooses the
// defaults and wraps the plain dicts returned here into result objects.
#include <pybind11/pybind11.h>

#include "bindings.hpp"

PYBIND11_MODULE(_core, m) {
  m.doc() = "Compiled core of the torvek package; use the functions of `torvek` instead.";
  m.attr("version") = TORVEK_VERSION;  // the project's version, from CMake
  torvek::python::bind_spectrum(m);
  torvek::python::bind_records(m);
  torvek::python::bind_elastic(m);
  torvek::python::bind_parameters(m);
  torvek::python::bind_analyses(m);
  torvek::python::bind_table(m);
  torvek::python::bind_batches(m);
  torvek::python::bind_units(m);
}
