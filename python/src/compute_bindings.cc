// compute_spectrum and compute_batch for Python.
//
// Records come in as 1-D float64 numpy arrays (the Python layer converts array-likes first; this
// module checks again so that calling it directly cannot crash). They are copied into vectors
// before the GIL is released, so another Python thread that writes to or resizes the caller's
// arrays while a spectrum runs cannot pull memory from under the computation.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/batch.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/parameters.hpp"
#include "torvek/periods.hpp"
#include "torvek/routine_status.hpp"
#include "torvek/torvek.hpp"
#include "torvek/thread_pool.hpp"
#include "torvek/verified.hpp"

namespace py = pybind11;

namespace torvek::python {

// Runs its checks from broad to narrow, array then dtype then rank, and each step relies on the
// one before it. The result is a plain copy that holds no reference to Python memory, so callers
// can go on using it once the GIL is released; this function itself needs the GIL. An empty 1-D
// array passes and gives an empty vector.
std::vector<double> series(const py::handle& obj, const char* name) {
  if (!py::isinstance<py::array>(obj)) {
    throw py::type_error(std::string(name) + " must be a numpy array of float64");
  }
  auto array = py::reinterpret_borrow<py::array>(obj);
  // An equivalence test, not identity: an array that crossed a pickle (a Dask worker's) carries a
  // dtype object of its own. A byte-swapped float64 is not equivalent and is refused.
  if (!py::isinstance<py::array_t<double>>(array)) {
    throw py::type_error(std::string(name) + " must have dtype float64, not " +
                         py::str(array.dtype()).cast<std::string>());
  }
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) + " must be one-dimensional, not " +
                          std::to_string(array.ndim()) + "-dimensional");
  }
  // The borrow reinterprets without converting, so it is only right because the dtype was checked
  // above. The unchecked view does no bounds checks per element, which is why the loop runs
  // strictly to shape(0). Going through the view also honours strides: a slice such as a[::2] is
  // copied in its logical order.
  const auto values = py::reinterpret_borrow<py::array_t<double>>(array).unchecked<1>();
  std::vector<double> out(static_cast<std::size_t>(values.shape(0)));
  for (py::ssize_t i = 0; i < values.shape(0); ++i) out[static_cast<std::size_t>(i)] = values(i);
  return out;
}

// The match is exact and case-sensitive, so "Fast" is refused. No return is needed at the end
// because refuse_choice is declared [[noreturn]] and always raises.
Engine parse_engine(const std::string& name) {
  if (name == "fast") return Engine::fast;
  if (name == "reference") return Engine::reference;
  refuse_choice("engine", name, parameters::kEngineNames);
}

// The name is compared with the kernels compiled in, not with those this CPU runs, so passing here
// says nothing about CPU support. The name goes on as a string.
std::string parse_kernel(const std::string& name) {
  for (const std::string_view k : kernel_names()) {
    if (name == k) return name;
  }
  refuse_choice("kernel", name, kernel_names());
}

// Braced initialisers are evaluated left to right, so when both names are wrong the error is about
// the engine.
EngineOptions engine_options(const std::string& engine, const std::string& kernel) {
  return EngineOptions{parse_engine(engine), parse_kernel(kernel)};
}

namespace {
// Copies one member of every PeriodResult, picked by a member pointer, into a new numpy array. T
// sets the dtype Python sees, and the member is cast to it.
template <typename T, typename Field>
py::array_t<T> column(const Spectrum& s, Field field) {
  // The array starts uninitialised; the loop below writes all kPeriodCount entries.
  py::array_t<T> out(kPeriodCount);
  auto view = out.template mutable_unchecked<1>();
  for (int k = 0; k < kPeriodCount; ++k) view(k) = static_cast<T>(s.periods[k].*field);
  return out;
}

}  // namespace

py::dict stats_dict(const EngineStats& e) {
  py::dict stats;
  stats["integrations_requested"] = e.integrations_requested;
  stats["integrations_run"] = e.integrations_run;
  stats["reused"] = e.reused;
  stats["settled_early"] = e.settled_early;
  stats["steps"] = e.steps;
  stats["steps_skipped"] = e.steps_skipped;
  stats["kernel_passes"] = e.kernel_passes;
  stats["kernel"] = std::string(e.kernel);
  return stats;
}

// Index i means the same period in every column. Strength is copied as it stands even where found
// is false, so a reader has to consult found before using it.
py::dict to_dict(const Spectrum& s) {
  py::dict d;
  d["period"] = column<double>(s, &PeriodResult::period);
  d["strength"] = column<double>(s, &PeriodResult::strength);
  d["found"] = column<bool>(s, &PeriodResult::found);
  d["integrations"] = column<std::int32_t>(s, &PeriodResult::integrations);
  d["centre_demand"] = column<double>(s, &PeriodResult::centre_demand);
  d["final_centre"] = column<double>(s, &PeriodResult::final_centre);
  d["centre_moves"] = column<std::int32_t>(s, &PeriodResult::centre_moves);
  d["widening_steps"] = column<std::int32_t>(s, &PeriodResult::widening_steps);
  d["prepared_points"] = s.prepared_points;
  d["stats"] = stats_dict(s.stats);
  return d;
}

namespace {

// What the routine's strengths achieve: Fe at the routine's oscillators and the demand integrated
// at every accepted strength (NaN where the period was abandoned), in one call that records each
// oscillator's elastic run once for both. Pure C++, run without the GIL.
using RoutineCheck = StrengthChecks;
// Builds two parallel lists, oscillators and strengths, and hands them to strength_checks
// together. It needs a finished Spectrum, since the strengths come from it, and the nsub and
// damping ratio that spectrum was computed with.
RoutineCheck routine_check(const std::vector<double>& t, const std::vector<double>& a,
                           std::int32_t nsub, double damping_ratio, const Spectrum& s,
                           const EngineOptions& options) {
  std::vector<OscillatorProperties> all;
  std::vector<double> strengths;
  // k counts from 1 for routine_oscillator while periods counts from 0, so k = 1 pairs with
  // periods[0].
  for (int k = 1; k <= kPeriodCount; ++k) {
    all.push_back(routine_oscillator(k, damping_ratio));
    const PeriodResult& p = s.periods[k - 1];
    // A period without a strength still takes a slot. Leaving it out would shift every later
    // strength onto the wrong oscillator: with k = 3 not found, index 2 holds NaN and index 3
    // still belongs to k = 4.
    strengths.push_back(p.found ? p.strength : std::numeric_limits<double>::quiet_NaN());
  }
  return strength_checks(t, a, nsub, all, strengths, options);
}

// The checks and the status of every period they decide (torvek/routine_status.hpp).
void add_check(py::dict& d, const Spectrum& s, double target_ductility, const RoutineCheck& c) {
  d["elastic_strength"] = array_of(c.elastic);
  d["achieved"] = array_of(c.achieved);
  py::list status;
  for (const RoutineStatus st : routine_statuses(s, c.achieved, target_ductility)) {
    status.append(py::str(std::string(routine_status_name(st))));
  }
  d["status"] = status;
}

py::dict spectrum(const py::object& time, const py::object& accel, std::int32_t nsub,
                  double damping_ratio, double target_ductility, const std::string& engine,
                  const std::string& kernel) {
  const std::vector<double> t = series(time, "time");
  const std::vector<double> a = series(accel, "accel");
  const EngineOptions options = engine_options(engine, kernel);
  // Declared outside the block so that both outlive it: they are filled without the GIL and turned
  // into Python objects after it is held again.
  Spectrum result;
  RoutineCheck check;
  {
    // The GIL comes back when this object is destroyed, also when the computation throws, so
    // pybind11 translates the exception with the GIL held. Nothing inside the block may touch a
    // Python object.
    py::gil_scoped_release release;
    result =
        compute_spectrum(t, a, SpectrumParameters{nsub, damping_ratio, target_ductility}, options);
    check = routine_check(t, a, nsub, damping_ratio, result, options);
  }
  py::dict d = to_dict(result);
  add_check(d, result, target_ductility, check);
  return d;
}

}  // namespace

// Turns each row of v.points, one per ductility, into columns over the periods. Periods, elastic
// strengths, prepared_points and stats belong to the whole search and are repeated in every dict,
// so adding up stats over three ductilities would count the same work three times.
py::list verified_dicts(const VerifiedSpectrum& v) {
  py::list out;
  for (std::size_t d = 0; d < v.points.size(); ++d) {
    std::vector<double> strength, ratio, achieved;
    std::vector<std::int32_t> solutions;
    std::vector<std::string> status;
    for (const VerifiedPoint& p : v.points[d]) {
      strength.push_back(p.strength);
      ratio.push_back(p.strength_ratio);
      achieved.push_back(p.achieved);
      solutions.push_back(p.solutions);
      status.emplace_back(verified_status_name(p.status));
    }
    py::dict r;
    r["period"] = array_of(v.periods);
    r["elastic_strength"] = array_of(v.elastic_strengths);
    r["strength"] = array_of(strength);
    r["strength_ratio"] = array_of(ratio);
    r["achieved"] = array_of(achieved);
    r["solutions"] = array_of(solutions);
    r["status"] = status;
    r["prepared_points"] = v.prepared_points;
    r["stats"] = stats_dict(v.stats);
    out.append(r);
  }
  return out;
}

namespace {

// The verified search for every ductility at once (they share its scan). One dict per ductility.
py::list verified_spectrum(const py::object& time, const py::object& accel, std::int32_t nsub,
                           double damping_ratio, const std::vector<double>& ductilities,
                           const std::vector<double>& periods, double tolerance,
                           const std::string& engine, const std::string& kernel,
                           const std::string& model, double alpha, unsigned jobs) {
  const std::vector<double> t = series(time, "time");
  const std::vector<double> a = series(accel, "accel");
  VerifiedOptions options;
  options.tolerance = tolerance;
  options.engine = engine_options(engine, kernel);
  // The two-argument overload takes only the model and alpha; this entry point has no P-Delta or
  // law parameters to pass on.
  options.spring = spring_of(model, alpha);
  options.threads = jobs;
  VerifiedSpectrum v;
  {
    py::gil_scoped_release release;
    v = compute_verified_spectrum(t, a, nsub, damping_ratio, ductilities, periods, options);
  }
  return verified_dicts(v);
}

// Every record with every damping and ductility, in cross_jobs order (record, then damping, then
// ductility). Returns one (dict, "") or (None, error) pair per job.
py::list spectra(const py::sequence& records, std::int32_t nsub,
                 const std::vector<double>& dampings, const std::vector<double>& ductilities,
                 const std::string& engine, const std::string& kernel, unsigned workers) {
  // Kept in the order of the input, so a job's record index is valid for both owned and batch. It
  // has to last until the checks below, which read the samples from it again.
  std::vector<std::pair<std::vector<double>, std::vector<double>>> owned;
  owned.reserve(records.size());
  for (const py::handle item : records) {
    // The sequence test comes first so that an item with no length gets this message rather than
    // an error from len.
    if (!py::isinstance<py::sequence>(item) || py::len(item) != 2) {
      throw py::type_error("each record must be a (time, accel) pair");
    }
    const auto pair = py::reinterpret_borrow<py::sequence>(item);
    owned.emplace_back(series(pair[0], "time"), series(pair[1], "accel"));
  }
  std::vector<BatchRecord> batch;
  batch.reserve(owned.size());
  for (const auto& [t, a] : owned) batch.push_back(BatchRecord{t, a});

  // Ductility varies fastest. With 2 records, 2 dampings and 3 ductilities there are 12 jobs, and
  // job 7 = 1*6 + 0*3 + 1 is record 1, damping 0, ductility 1, all counted from 0.
  const std::vector<BatchJob> jobs = cross_jobs(batch.size(), nsub, dampings, ductilities);
  BatchOptions options;
  options.threads = workers;
  options.engine = engine_options(engine, kernel);
  options.checks = true;  // measured in the searches' spare lanes where the lane kernels run
  std::vector<BatchResult> results;
  // One slot per job, in step with results. A failed job leaves its slot default-constructed, and
  // the output loop never reads it.
  std::vector<RoutineCheck> checks(jobs.size());
  {
    py::gil_scoped_release release;
    results = compute_batch(batch, jobs, options);
    for (std::size_t j = 0; j < results.size(); ++j) {
      if (!results[j].spectrum) continue;
      // Checks that came with the batch result are taken as they are. Otherwise they are computed
      // here, one job after another, with that job's own damping ratio.
      if (results[j].checks) {
        checks[j] = *results[j].checks;
        continue;
      }
      const auto& [t, a] = owned[jobs[j].record];
      checks[j] = routine_check(t, a, nsub, jobs[j].parameters.damping_ratio, *results[j].spectrum,
                                options.engine);
    }
  }
  py::list out;
  // Every job yields exactly one pair, failed or not, so the caller can match the list to the jobs
  // by position.
  for (std::size_t j = 0; j < results.size(); ++j) {
    const BatchResult& r = results[j];
    if (r.spectrum) {
      py::dict d = to_dict(*r.spectrum);
      add_check(d, *r.spectrum, jobs[j].parameters.target_ductility, checks[j]);
      out.append(py::make_tuple(d, py::str("")));
    } else {
      out.append(py::make_tuple(py::none(), py::str(r.error)));
    }
  }
  return out;
}

}  // namespace

void bind_spectrum(py::module_& m) {
  m.attr("period_count") = kPeriodCount;
  m.def(
      "kernel_names",
      [] {
        py::list out;
        for (const std::string_view k : kernel_names()) out.append(py::str(std::string(k)));
        return out;
      },
      "'automatic' and every lane kernel compiled in, narrowest first.");
  m.def(
      "available_kernels",
      [] {
        py::list out;
        for (const std::string_view k : available_kernels()) out.append(py::str(std::string(k)));
        return out;
      },
      "The kernel names this CPU runs ('automatic' always).");
  // The py::arg names attach to the parameters by position. Reordering damping_ratio and
  // target_ductility in only one place would still compile, since both are double, and would swap
  // their meaning for keyword callers.
  m.def("spectrum", &spectrum, py::arg("time"), py::arg("accel"), py::arg("nsub"),
        py::arg("damping_ratio"), py::arg("target_ductility"), py::arg("engine") = "fast",
        py::arg("kernel") = "automatic",
        "One spectrum through compute_spectrum; returns a dict of numpy columns and scalars.");
  m.def("verified_spectrum", &verified_spectrum, py::arg("time"), py::arg("accel"), py::arg("nsub"),
        py::arg("damping_ratio"), py::arg("target_ductilities"), py::arg("periods"),
        py::arg("tolerance"), py::arg("engine") = "fast", py::arg("kernel") = "automatic",
        py::arg("model") = "epp", py::arg("alpha") = 0.0, py::arg("jobs") = 0,
        "The verified search through compute_verified_spectrum; one dict of numpy columns per "
        "ductility.");
  m.def(
      "spectra", &spectra, py::arg("records"), py::arg("nsub"), py::arg("damping_ratios"),
      py::arg("target_ductilities"), py::arg("engine") = "fast", py::arg("kernel") = "automatic",
      py::arg("workers") = 0,
      "Records x dampings x ductilities through compute_batch; one (dict or None, error) per job.");
  m.def(
      "default_jobs", &default_jobs,
      "Threads a pool runs on when given 0: the cores this process may use (affinity, CPU quota).");
}

}  // namespace torvek::python
