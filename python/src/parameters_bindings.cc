// The front ends' common parameter and record policy (torvek/parameters.hpp), so that the Python
// package accepts and refuses exactly what the command line does, with the same words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <pybind11/stl.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bindings.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/kernels.hpp"
#include "torvek/parameters.hpp"
#include "torvek/periods.hpp"
#include "torvek/records.hpp"

namespace py = pybind11;

namespace torvek::python {

namespace {

py::tuple names_of(std::span<const std::string_view> names) {
  py::tuple out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) out[i] = py::str(names[i].data(), names[i].size());
  return out;
}

}  // namespace

void refuse_choice(std::string_view argument, std::string_view value,
                   std::span<const std::string_view> choices) {
  throw py::value_error(std::string(argument) + ": " + parameters::check_choice(value, choices));
}

void bind_parameters(py::module_& m) {
  m.def("check_damping", &parameters::check_damping, "'' when accepted, else why not");
  m.def("check_ductility", &parameters::check_ductility, "'' when accepted, else why not");
  m.def("check_nsub", &parameters::check_nsub, "'' when accepted, else why not");
  m.def("check_column", &parameters::check_column, "'' when accepted, else why not");
  m.def(
      "check_record",
      [](const py::array_t<double, py::array::c_style>& time,
         const py::array_t<double, py::array::c_style>& accel) {
        return parameters::check_record(
            std::span<const double>(time.data(), static_cast<std::size_t>(time.size())),
            std::span<const double>(accel.data(), static_cast<std::size_t>(accel.size())));
      },
      "'' when the record is one to compute a spectrum of, else why not");
  m.def("check_positive", &parameters::check_positive, "'' when accepted, else why not");
  m.def("check_max_input_size", &parameters::check_max_input_size,
        "'' when accepted, else why not");
  m.def("check_tolerance", &parameters::check_tolerance, "'' when accepted, else why not");
  m.def(
      "check_alpha",
      [](const std::string& model, double alpha) {
        const SpringLaw& law = spring_law(*parse_model(model));
        return law.alpha == AlphaRule::fixed
                   ? parameters::check_alpha(alpha, law.name, law.fixed_tangent)
                   : parameters::check_alpha(alpha);
      },
      "'' when alpha suits the spring law named, else why not");
  m.def(
      "check_routine_periods",
      [](const std::vector<double>& periods) {
        return parameters::check_routine_periods(is_routine_grid(periods));
      },
      "'' when the periods are the routine search's own, else why the routine search refuses them");
  m.def("check_routine_tolerance", &parameters::check_routine_tolerance,
        "'' when the tolerance is the routine search's own, else why not");
  m.def(
      "check_routine_spring",
      [](const std::string& model, double alpha) {
        return parameters::check_routine_spring(spring_law(*parse_model(model)).lane_kernels, alpha,
                                                laws_off_the_lane_kernels());
      },
      "'' when the spring law is the routine search's own, else why not");
  m.def(
      "check_choice",
      [](const std::string& value, const std::vector<std::string>& choices) {
        const std::vector<std::string_view> names(choices.begin(), choices.end());
        return parameters::check_choice(value, names);
      },
      "'' when the value is one of the names, else why not");
  // The fixed lists of names the package's arguments take, held once in C++ for every front end.
  m.attr("engine_names") = names_of(parameters::kEngineNames);
  m.attr("search_names") = names_of(parameters::kSearchNames);
  m.attr("plot_quantities") = names_of(parameters::kPlotQuantities);
  m.attr("batch_error_policies") = names_of(parameters::kBatchErrorPolicies);
  m.attr("format_choices") = names_of(records::format_choices());
  m.attr("routine_tolerance") = parameters::kRoutineTolerance;
  m.attr("default_nsub") = parameters::kDefaultNsub;
  m.attr("default_damping") = parameters::kDefaultDamping;
  m.attr("default_tolerance") = parameters::kDefaultTolerance;
  m.attr("default_engine") = std::string(parameters::kDefaultEngine);
  m.attr("default_search") = std::string(parameters::kDefaultSearch);
  m.attr("default_error_policy") = std::string(parameters::kDefaultBatchErrorPolicy);
  m.attr("default_model") = std::string(spring_laws().front().name);
  m.attr("default_kernel") = std::string(kernel_names().front());
  m.attr("min_nsub") = parameters::kMinNsub;
  m.attr("max_nsub") = parameters::kMaxNsub;
}

}  // namespace torvek::python
