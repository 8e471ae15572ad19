// Scaling to a target spectrum for Python (torvek/scaling.hpp): the target as an object, spectra
// as numpy arrays, the factors as a dict of arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/scaling.hpp"

namespace py = pybind11;

namespace torvek::python {

// Puts target spectra and suite scaling on the module. A target comes from parse_target or
// table_target, can be called on an array of periods, and is passed back to scale_to_target. That
// function checks the method name, fills a ScaleOptions, runs the core once and turns its list of
// per-record results into one array per field, so that entry i of those arrays is the i-th record
// of the result. No state is kept between calls.
void bind_scaling(py::module_& m) {
  py::class_<TargetSpectrum>(m, "TargetSpectrum")
      .def_readonly("description", &TargetSpectrum::description)
      .def("__call__", [](const TargetSpectrum& t, const Float64Array& periods) {
        std::vector<double> out;
        for (double p : vector_of(periods)) out.push_back(target_value(t, p));
        return array_of(out);
      });
  // Order matters: scale_to_target takes entry 1 as at_period and entry 0 as least_squares.
  m.attr("scale_methods") =
      py::make_tuple(std::string(kScaleMethods[0]), std::string(kScaleMethods[1]));
  m.def("parse_target", &parse_target, py::arg("text"), py::arg("damping"));
  m.def(
      "table_target",
      [](const Float64Array& periods, const Float64Array& sa, const std::string& description) {
        return table_target(vector_of(periods), vector_of(sa), description);
      },
      py::arg("periods"), py::arg("sa"), py::arg("description"));
  m.def(
      "scale_to_target",
      [](const Float64Array& periods, const std::vector<Float64Array>& spectra,
         const TargetSpectrum& target, const std::string& method, double at_period,
         double range_min, double range_max, double suite_ratio) {
        // Checked before the options are filled, since the choice of enum below would take an
        // unknown name as least squares.
        if (method != kScaleMethods[0] && method != kScaleMethods[1]) {
          refuse_choice("method", method, kScaleMethods);
        }
        ScaleOptions o;
        o.method = method == kScaleMethods[1] ? ScaleMethod::at_period : ScaleMethod::least_squares;
        o.at_period = at_period;
        o.range_min = range_min;
        o.range_max = range_max;
        o.suite_ratio = suite_ratio;
        std::vector<std::vector<double>> sa;
        // One inner vector per spectrum, in the caller's order.
        for (const Float64Array& s : spectra) sa.push_back(vector_of(s));
        const SuiteScale r = scale_to_target(vector_of(periods), sa, target, o);
        // One vector per field, filled in step by the loop below; a result without records gives
        // six empty arrays, not missing keys.
        std::vector<double> scale, individual, misfit, mean_ratio, min_ratio, max_ratio;
        for (const RecordScale& s : r.records) {
          scale.push_back(s.scale);
          individual.push_back(s.individual);
          misfit.push_back(s.misfit);
          mean_ratio.push_back(s.mean_ratio);
          min_ratio.push_back(s.min_ratio);
          max_ratio.push_back(s.max_ratio);
        }
        py::dict d;
        d["scale"] = array_of(scale);
        d["individual_scale"] = array_of(individual);
        d["misfit"] = array_of(misfit);
        d["mean_ratio"] = array_of(mean_ratio);
        d["min_ratio"] = array_of(min_ratio);
        d["max_ratio"] = array_of(max_ratio);
        // From here on the values describe the suite as a whole, with no entry per record.
        d["suite_factor"] = r.suite_factor;
        d["min_mean_ratio"] = r.min_mean_ratio;
        d["target_sa"] = array_of(r.target);
        d["mean_sa"] = array_of(r.mean);
        d["in_range"] = r.in_range;
        return d;
      },
      py::arg("periods"), py::arg("spectra"), py::arg("target"), py::arg("method"),
      py::arg("at_period"), py::arg("range_min"), py::arg("range_max"), py::arg("suite_ratio"));
}

}  // namespace torvek::python
