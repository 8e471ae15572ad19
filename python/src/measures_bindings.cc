// Intensity measures and the rotated spectra of a pair of components for Python.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/measures.hpp"
#include "torvek/pair_strength.hpp"
#include "torvek/rotd.hpp"
#include "torvek/suite_list.hpp"

namespace py = pybind11;

namespace torvek::python {
namespace {

// accel in g; inputs copied before the GIL is released.
py::dict measures(const Float64Array& time, const Float64Array& accel_g, double bracket_threshold,
                  double konno_ohmachi_b) {
  // The copies need the GIL, and vector_of raises a ValueError here for an array that is not
  // one-dimensional, before any computation starts.
  const std::vector<double> t = vector_of(time), a = vector_of(accel_g);
  IntensityOptions options;
  options.bracket_threshold = bracket_threshold;
  options.konno_ohmachi_b = konno_ohmachi_b;
  // Declared outside the block below so that the result outlives the stretch without the GIL; the
  // dict can only be filled once that block has ended and the GIL is held again.
  IntensityMeasures m;
  {
    // If the computation throws, unwinding destroys this object and takes the GIL back before
    // pybind11 turns the exception into a Python one.
    py::gil_scoped_release release;
    m = compute_intensity_measures(t, a, options);
  }
  py::dict d;
  // Each column holds a pointer to a member of IntensityMeasures, so m.*c.value reads that
  // measure's field. measure_columns() walks the same table, which keeps the scalar keys here
  // equal to the names it reports; a column added to the table appears in both without a change
  // here.
  for (const MeasureColumn& c : intensity_measure_columns())
    d[py::str(std::string(c.name))] = m.*c.value;
  // The arrays and the note are set by hand after the loop, so a table column of the same name
  // would be overwritten by them.
  d["velocity"] = array_of(m.velocity);
  d["displacement"] = array_of(m.displacement);
  d["husid"] = array_of(m.husid);
  d["fourier_frequency"] = array_of(m.fourier.frequency);
  d["fourier_amplitude"] = array_of(m.fourier.amplitude);
  d["smooth_frequency"] = array_of(m.smooth_frequency);
  d["smooth_amplitude"] = array_of(m.smooth_amplitude);
  d["fourier_note"] = m.fourier_note;
  return d;
}

py::dict rotated(const Float64Array& time, const Float64Array& h1, const Float64Array& h2,
                 double damping, const Float64Array& periods, double angle_step) {
  // All four vectors are made while the GIL is held, so the block below touches C++ data only.
  const std::vector<double> t = vector_of(time), a1 = vector_of(h1), a2 = vector_of(h2),
                            p = vector_of(periods);
  RotatedSpectrum r;
  {
    py::gil_scoped_release release;
    r = compute_rotated_spectrum(t, a1, a2, damping, p, angle_step);
  }
  py::dict d;
  d["period"] = array_of(r.period);
  d["psa_h1"] = array_of(r.psa_h1);
  d["psa_h2"] = array_of(r.psa_h2);
  d["geometric_mean"] = array_of(r.geometric_mean);
  d["rotd50"] = array_of(r.rotd50);
  d["rotd100"] = array_of(r.rotd100);
  d["rotd100_angle"] = array_of(r.rotd100_angle);
  return d;
}

}  // namespace

void bind_measures(py::module_& m) {
  m.def("measures", &measures, py::arg("time"), py::arg("accel_g"), py::arg("bracket_threshold"),
        py::arg("konno_ohmachi_b"), "Intensity measures of one record in g; a dict.");
  m.def(
      "measure_columns",
      [] {
        py::list out;
        for (const MeasureColumn& c : intensity_measure_columns()) {
          out.append(
              py::make_tuple(std::string(c.name), std::string(c.unit), std::string(c.meaning)));
        }
        return out;
      },
      "(name, unit, meaning) of each scalar measure, in the tables' order.");
  m.def(
      "pair_problem",
      [](const Float64Array& t1, const Float64Array& t2) {
        // A pair that does not fit is reported as text and not raised; an exception comes only
        // from the conversion, when a time array is not one-dimensional.
        return pair_problem(vector_of(t1), vector_of(t2));
      },
      py::arg("time1"), py::arg("time2"), "Why two components cannot be rotated together, or ''.");
  m.def("rotated_spectrum", &rotated, py::arg("time"), py::arg("h1"), py::arg("h2"),
        py::arg("damping"), py::arg("periods"), py::arg("angle_step"),
        "RotD50, RotD100 and the geometric mean of a pair of components; a dict.");
  m.def(
      "pair_strength_means",
      [](const Float64Array& s1, const std::vector<bool>& found1, const Float64Array& s2,
         const std::vector<bool>& found2) {
        const std::vector<double> a = vector_of(s1), b = vector_of(s2);
        // std::vector<bool> is no span of bool: copied into plain bools first.
        auto bools = [](const std::vector<bool>& v) {
          // An empty list of flags is fine: a zero-length array is allocated and the copy does
          // nothing.
          auto out = std::make_unique<bool[]>(v.size());
          std::copy(v.begin(), v.end(), out.get());
          return out;
        };
        // The spans passed below point into these two buffers, so both must stay alive until
        // pair_strength_means has returned.
        const auto f1 = bools(found1), f2 = bools(found2);
        const std::vector<PairMean> means = pair_strength_means(
            a, {f1.get(), found1.size()}, b, {f2.get(), found2.size()});
        // Values and statuses are appended in the same pass, so entry i of the status list
        // explains entry i of the array, including why a value is NaN.
        std::vector<double> value;
        py::list status;
        for (const PairMean& mean : means) {
          value.push_back(mean.value);
          status.append(std::string(pair_mean_status_name(mean.status)));
        }
        return py::make_tuple(array_of(value), status);
      },
      py::arg("strength1"), py::arg("found1"), py::arg("strength2"), py::arg("found2"),
      "The geometric mean of two components' strengths where both are found (NaN elsewhere), "
      "and each period's status; a (values, statuses) tuple.");
  m.def(
      "suite_pairs",
      [](const std::string& path) {
        try {
          py::list out;
          for (const records::SuitePair& p :
               records::suite_pairs(records::read_suite_list(path), path)) {
            out.append(py::make_tuple(p.h1, p.h2));
          }
          return out;
        } catch (const records::ReadError& e) {
          // As read_suite's errors: torvek.ReadError with the list and its line.
          const py::object cls = py::module_::import("torvek._errors").attr("ReadError");
          // The exception object is built first and then set as Python's pending error, because
          // error_already_set takes over whatever error is pending when it is constructed. Setting
          // the error after that, or not at all, would leave it nothing to carry.
          const py::object exc = cls(py::str(e.message()), py::str(e.file()), e.line());
          PyErr_SetObject(cls.ptr(), exc.ptr());
          throw py::error_already_set();
        }
      },
      py::arg("path"),
      "The pairs of a suite list's rows by station id (torvek/suite_list.hpp): (h1, h2) row "
      "indices.");
  m.def(
      "pair_mean_statuses",
      [] {
        py::list out;
        // The names come from the same function that pair_strength_means uses for its statuses, so
        // a script can compare the two as plain strings.
        for (const PairMeanStatus s : kPairMeanStatuses)
          out.append(std::string(pair_mean_status_name(s)));
        return out;
      },
      "The statuses of a pair's geometric mean, found first.");
}

}  // namespace torvek::python
