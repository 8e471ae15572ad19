// Pieces of the torvek._core module, each defined in its own source file.
#pragma once

#include <pybind11/pybind11.h>

#include <span>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "torvek/ductility.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/response.hpp"
#include "torvek/torvek.hpp"
#include "torvek/verified.hpp"

namespace torvek::python {

void bind_spectrum(pybind11::module_& m);
void bind_records(pybind11::module_& m);
void bind_elastic(pybind11::module_& m);
void bind_parameters(pybind11::module_& m);
void bind_analyses(pybind11::module_& m);
void bind_table(pybind11::module_& m);
void bind_measures(pybind11::module_& m);
void bind_processing(pybind11::module_& m);
void bind_scaling(pybind11::module_& m);
void bind_batches(pybind11::module_& m);
void bind_units(pybind11::module_& m);

// A 1-D float64 numpy array copied into a vector (TypeError/ValueError naming `name` otherwise).
std::vector<double> series(const pybind11::handle& obj, const char* name);

// A routine spectrum's columns and scalars, and the work its engine did, as plain dicts.
pybind11::dict to_dict(const Spectrum& s);
pybind11::dict stats_dict(const EngineStats& e);
// A verified spectrum as one dict of numpy columns and scalars per ductility.
pybind11::list verified_dicts(const VerifiedSpectrum& v);

// The engine and lane kernel of their names; ValueError naming every choice for another name.
EngineOptions engine_options(const std::string& engine, const std::string& kernel);

// Raises ValueError("ARGUMENT: ...") with the sentence every front end gives for a name that is
// not one of `choices` (torvek::parameters::check_choice).
[[noreturn]] void refuse_choice(std::string_view argument, std::string_view value,
                                std::span<const std::string_view> choices);

// The spring law a model name and alpha give; ValueError naming every law for an unknown name.
SpringParameters spring_of(const std::string& model, double alpha);
// With P-Delta and the law's own parameters (name -> value), checked by check_spring.
SpringParameters spring_of(const std::string& model, double alpha, double pdelta,
                           const std::map<std::string, double>& law_params);

// The strength measure of its name ("strength", "cy", "R", "ductility"); ValueError otherwise.
StrengthMeasure measure_of(const std::string& name);
// A constant-strength spectrum's points as flat numpy columns, period-major.
pybind11::dict columns_of(const DuctilitySpectrum& s);
// A response history's numpy columns and its summary's scalars.
pybind11::dict response_dict(const ResponseHistory& h);

}  // namespace torvek::python
