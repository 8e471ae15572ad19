// Pieces of the torvek._core module, each defined in its own source file.
#pragma once

#include <pybind11/pybind11.h>

#include <span>
#include <map>
#include <string>
#include <string_view>

#include "torvek/hysteresis.hpp"

namespace torvek::python {

void bind_spectrum(pybind11::module_& m);
void bind_records(pybind11::module_& m);
void bind_elastic(pybind11::module_& m);
void bind_parameters(pybind11::module_& m);
void bind_analyses(pybind11::module_& m);
void bind_table(pybind11::module_& m);
void bind_measures(pybind11::module_& m);

// Raises ValueError("ARGUMENT: ...") with the sentence every front end gives for a name that is
// not one of `choices` (torvek::parameters::check_choice).
[[noreturn]] void refuse_choice(std::string_view argument, std::string_view value,
                                std::span<const std::string_view> choices);

// The spring law a model name and alpha give; ValueError naming every law for an unknown name.
SpringParameters spring_of(const std::string& model, double alpha);
// With P-Delta and the law's own parameters (name -> value), checked by check_spring.
SpringParameters spring_of(const std::string& model, double alpha, double pdelta,
                           const std::map<std::string, double>& law_params);

}  // namespace torvek::python
