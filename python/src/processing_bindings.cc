// Record processing for Python (torvek/processing.hpp): numpy arrays in, a dict of the processed
// arrays and the steps done out.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/processing.hpp"

namespace py = pybind11;

namespace torvek::python {
namespace {

// Shared by check_processing and process, so both read the baseline name the same way. An unknown
// name raises a ValueError from either, even from check_processing, which reports other problems
// as text.
ProcessingSteps steps_of(double resample_dt, const std::string& baseline, int baseline_degree,
                         double taper, double pad, double highpass, double lowpass,
                         int filter_order) {
  ProcessingSteps s;
  const auto method = parse_baseline_method(baseline);
  // refuse_choice does not return, so method holds a value when it is dereferenced below.
  if (!method) refuse_choice("baseline", baseline, kBaselineMethods);
  s.resample_dt = resample_dt;
  s.baseline = *method;
  s.baseline_degree = baseline_degree;
  s.taper = taper;
  s.pad = pad;
  s.highpass = highpass;
  s.lowpass = lowpass;
  s.filter_order = filter_order;
  return s;
}

}  // namespace

void bind_processing(py::module_& m) {
  // The cast makes a Python list of strings; wrapping it in a tuple keeps callers from altering
  // the module's list.
  m.attr("baseline_methods") = py::tuple(
      py::cast(std::vector<std::string>(kBaselineMethods.begin(), kBaselineMethods.end())));
  m.def(
      "check_processing",
      [](double resample_dt, const std::string& baseline, int baseline_degree, double taper,
         double pad, double highpass, double lowpass, int filter_order) {
        return check_processing(steps_of(resample_dt, baseline, baseline_degree, taper, pad,
                                         highpass, lowpass, filter_order));
      },
      "The processing steps' problem, or an empty string.");
  m.def(
      "process",
      [](const Float64Array& time, const Float64Array& accel, double resample_dt,
         const std::string& baseline, int baseline_degree, double taper, double pad,
         double highpass, double lowpass, int filter_order) {
        // The steps are built before the arrays are copied, so a wrong baseline name is refused
        // before that work. It also has to happen before the GIL is released, since refusing
        // raises a Python exception type.
        const ProcessingSteps s = steps_of(resample_dt, baseline, baseline_degree, taper, pad,
                                           highpass, lowpass, filter_order);
        const std::vector<double> t = vector_of(time), a = vector_of(accel);
        ProcessedRecord r;
        {
          // Only t, a and s are used without the GIL, and all three belong to this call.
          py::gil_scoped_release release;
          r = process_record(t, a, s);
        }
        py::dict d;
        d["time"] = array_of(r.time);
        d["accel"] = array_of(r.accel);
        // The steps go out as a tuple, in the order process_record listed them.
        d["steps"] = py::tuple(py::cast(r.steps));
        return d;
      },
      "A processed record: a dict of time, accel and the steps done.");
}

}  // namespace torvek::python
