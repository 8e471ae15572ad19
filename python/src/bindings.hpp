// Pieces of the torvek._core module, each defined in its own source file.
#pragma once

#include <pybind11/pybind11.h>

namespace torvek::python {

void bind_spectrum(pybind11::module_& m);
void bind_records(pybind11::module_& m);
void bind_elastic(pybind11::module_& m);
void bind_parameters(pybind11::module_& m);
void bind_analyses(pybind11::module_& m);

}  // namespace torvek::python
