// The front ends' common parameter and record policy (torvek/parameters.hpp), so that the Python
// package accepts and refuses exactly what the command line does, with the same words.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <pybind11/stl.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bindings.hpp"
#include "torvek/analysis_memory.hpp"
#include "torvek/hysteresis.hpp"
#include "torvek/memory_budget.hpp"
#include "torvek/kernels.hpp"
#include "torvek/parameters.hpp"
#include "torvek/periods.hpp"
#include "torvek/records.hpp"

namespace py = pybind11;

namespace torvek::python {

namespace {

// The length is passed with each pointer because a string_view need not end in a null character.
// The tuple starts with empty slots, and the loop fills every one before it is returned.
py::tuple names_of(std::span<const std::string_view> names) {
  py::tuple out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) out[i] = py::str(names[i].data(), names[i].size());
  return out;
}

// A whole-number check of the policy (which takes int64) for a Python int of any size. A number
// beyond int64, out of range either way, is checked at the nearest int64 but named as it was given,
// so that the message does not quote a number the caller never wrote.
template <std::string (*Check)(std::int64_t)>
std::string check_whole(const py::int_& value) {
  // For an int beyond long long, Python sets overflow to 1 or -1 and returns -1 without raising.
  // The test must therefore be on overflow: a v of -1 alone could also be the caller's real
  // number.
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow == 0) return Check(v);
  // For example 2**64 sets overflow to 1, so the check runs on 9223372036854775807.
  const std::int64_t nearest = overflow > 0 ? std::numeric_limits<std::int64_t>::max()
                                            : std::numeric_limits<std::int64_t>::min();
  std::string problem = Check(nearest);
  const std::string shown = std::to_string(nearest);
  // Only a number at the very start of the message is exchanged: one that begins with
  // 9223372036854775807 then begins with 18446744073709551616 for an input of 2**64. A message
  // that starts otherwise, or an empty one, is returned unchanged.
  if (problem.starts_with(shown))
    problem.replace(0, shown.size(), py::str(py::handle(value.ptr())).cast<std::string>());
  return problem;
}

}  // namespace

// Throws on every call, whatever check_choice answers, so it is to be called only after a lookup
// has failed. Callers rely on this: they dereference the lookup's result on the following lines.
// The argument's name leads the message, as in "baseline: ...".
void refuse_choice(std::string_view argument, std::string_view value,
                   std::span<const std::string_view> choices) {
  throw py::value_error(std::string(argument) + ": " + parameters::check_choice(value, choices));
}

void bind_parameters(py::module_& m) {
  // The check functions hand a refusal back as text; an exception arises only when pybind11 cannot
  // convert the argument itself, for example a string given for a number.
  m.def("check_damping", &parameters::check_damping, "'' when accepted, else why not");
  m.def("check_ductility", &parameters::check_ductility, "'' when accepted, else why not");
  // check_whole takes the Python int as an object, so a huge value gets the policy's own message
  // and not pybind11's TypeError for a failed integer conversion.
  m.def("check_nsub", &check_whole<parameters::check_nsub>, "'' when accepted, else why not");
  m.def("check_column", &check_whole<parameters::check_column>, "'' when accepted, else why not");
  m.def("check_channel", &check_whole<parameters::check_channel>, "'' when accepted, else why not");
  m.def(
      "check_record",
      [](const py::array_t<double, py::array::c_style>& time,
         const py::array_t<double, py::array::c_style>& accel) {
        // The spans look straight into the numpy buffers without a copy, so the GIL stays held for
        // the whole check. Releasing it would let another thread change the samples while they are
        // read.
        return parameters::check_record(
            std::span<const double>(time.data(), static_cast<std::size_t>(time.size())),
            std::span<const double>(accel.data(), static_cast<std::size_t>(accel.size())));
      },
      "'' when the record is one to compute a spectrum of, else why not");
  m.def("check_positive", &parameters::check_positive, "'' when accepted, else why not");
  m.def("check_max_input_size", &check_whole<parameters::check_max_input_size>,
        "'' when accepted, else why not");
  m.def("check_tolerance", &parameters::check_tolerance, "'' when accepted, else why not");
  m.def("check_max_memory", &check_whole<parameters::check_max_memory>,
        "'' when accepted, else why not");
  m.def(
      "memory_refusal",
      [](std::size_t samples, std::int32_t nsub, std::size_t columns, std::uint64_t budget_mib) {
        // Shifting by 20 turns MiB into bytes, so 512 becomes 536870912. The default is used as it
        // comes, because memory_refusal takes either figure in the same parameter.
        const std::uint64_t budget =
            budget_mib != 0 ? budget_mib << 20 : default_memory_budget();
        return memory_refusal(analysis_memory(samples, nsub, columns), budget, nsub, "nsub",
                              "max_memory");
      },
      py::arg("samples"), py::arg("nsub"), py::arg("columns"), py::arg("budget_mib"),
      "'' when the analysis of a record that long fits the budget (MiB; 0: the default), else "
      "why not, with the figure");
  m.attr("response_history_columns") = kResponseHistoryColumns;
  m.def(
      "check_alpha",
      [](const std::string& model, double alpha) {
        // The name must be one that parse_model knows, since its result is dereferenced directly;
        // the same holds for check_routine_spring below.
        const SpringLaw& law = spring_law(*parse_model(model));
        // A law whose alpha is fixed is checked against its own fixed_tangent, with its name
        // passed along; the other laws share the general check, which looks at alpha alone.
        return law.alpha == AlphaRule::fixed
                   ? parameters::check_alpha(alpha, law.name, law.fixed_tangent)
                   : parameters::check_alpha(alpha);
      },
      "'' when alpha suits the spring law named, else why not");
  m.def(
      "check_routine_periods",
      [](const std::vector<double>& periods) {
        // The grid is compared here and the policy sees only the yes or no, so its message cannot
        // depend on which period differs.
        return parameters::check_routine_periods(is_routine_grid(periods));
      },
      "'' when the periods are the routine search's own, else why the routine search refuses them");
  m.def("check_routine_tolerance", &parameters::check_routine_tolerance,
        "'' when the tolerance is the routine search's own, else why not");
  m.def(
      "check_routine_spring",
      [](const std::string& model, double alpha) {
        // The law enters the check only through its lane_kernels flag, so two laws with the same
        // flag get the same answer for the same alpha.
        return parameters::check_routine_spring(spring_law(*parse_model(model)).lane_kernels, alpha,
                                                laws_off_the_lane_kernels());
      },
      "'' when the spring law is the routine search's own, else why not");
  m.def(
      "check_choice",
      [](const std::string& value, const std::vector<std::string>& choices) {
        // The views borrow the characters of choices, which lives until the call returns; they
        // must not be kept any longer.
        const std::vector<std::string_view> names(choices.begin(), choices.end());
        return parameters::check_choice(value, names);
      },
      "'' when the value is one of the names, else why not");
  // The fixed lists of names the package's arguments take, held once in C++ for every front end.
  m.attr("engine_names") = names_of(parameters::kEngineNames);
  m.attr("search_names") = names_of(parameters::kSearchNames);
  m.attr("plot_quantities") = names_of(parameters::kPlotQuantities);
  m.attr("batch_error_policies") = names_of(parameters::kBatchErrorPolicies);
  // The same list is passed to refuse_choice when a reader's format is unknown, so this attribute
  // and that message agree.
  m.attr("format_choices") = names_of(records::format_choices());
  m.attr("routine_tolerance") = parameters::kRoutineTolerance;
  m.attr("default_nsub") = parameters::kDefaultNsub;
  m.attr("default_damping") = parameters::kDefaultDamping;
  m.attr("default_tolerance") = parameters::kDefaultTolerance;
  m.attr("default_engine") = std::string(parameters::kDefaultEngine);
  m.attr("default_search") = std::string(parameters::kDefaultSearch);
  m.attr("default_error_policy") = std::string(parameters::kDefaultBatchErrorPolicy);
  // The default model and the default kernel are whatever stands first in their lists. Reordering
  // either list changes a default, and neither list may be empty when the module is imported.
  m.attr("default_model") = std::string(spring_laws().front().name);
  m.attr("default_kernel") = std::string(kernel_names().front());
  m.attr("min_nsub") = parameters::kMinNsub;
  m.attr("max_nsub") = parameters::kMaxNsub;
}

}  // namespace torvek::python
