// Batches of spectra for torvek.spectra, run as `torvek spectrum` runs them: every record converted
// to g by the units policy, the verified search one job per record and damping for all ductilities
// (they share its scan), the routine search through compute_batch with the checks of
// check_routine, all on the one thread pool (torvek/spectrum_runs.hpp). The tables are then the
// command line's bit for bit.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "numpy_arrays.hpp"
#include "torvek/batch.hpp"
#include "torvek/elastic.hpp"
#include "torvek/records.hpp"
#include "torvek/routine_status.hpp"
#include "torvek/spectrum_runs.hpp"
#include "torvek/thread_pool.hpp"
#include "torvek/units_policy.hpp"
#include "torvek/verified.hpp"

namespace py = pybind11;

namespace torvek::python {
namespace {

// The batch's records, owned here (copied before the GIL is released) and in g.
struct OwnedRecords {
  std::vector<std::vector<double>> time, accel_g;
  std::vector<BatchRecord> batch;
};

OwnedRecords owned_records(const py::sequence& records) {
  OwnedRecords o;
  for (const py::handle item : records) {
    if (!py::isinstance<py::sequence>(item) || py::len(item) != 3) {
      throw py::type_error("each record must be a (time, accel, unit) triple");
    }
    const auto triple = py::reinterpret_borrow<py::sequence>(item);
    o.time.push_back(series(triple[0], "time"));
    const std::vector<double> accel = series(triple[1], "accel");
    const std::string unit = py::cast<std::string>(triple[2]);
    records::Unit u = records::Unit::unknown;
    if (!unit.empty()) {
      const auto parsed = records::parse_unit(unit);
      if (!parsed) throw py::value_error("units: " + records::unit_problem(unit));
      u = *parsed;
    }
    o.accel_g.push_back(records::accelerations_in_g(accel, u));
  }
  for (std::size_t i = 0; i < o.time.size(); ++i)
    o.batch.push_back(BatchRecord{o.time[i], o.accel_g[i]});
  return o;
}

// One (list of dicts, one per ductility, or None, error) per record and damping, record-major.
py::list verified_batch(const py::sequence& records, std::int32_t nsub,
                        const std::vector<double>& dampings, const std::vector<double>& ductilities,
                        const std::vector<double>& periods, double tolerance,
                        const std::string& engine, const std::string& kernel,
                        const std::string& model, double alpha, unsigned jobs) {
  const OwnedRecords owned = owned_records(records);
  VerifiedOptions options;
  options.tolerance = tolerance;
  options.engine = engine_options(engine, kernel);
  options.spring = spring_of(model, alpha);
  RunSettings settings;
  settings.nsub = nsub;
  settings.threads = jobs;
  settings.engine = options.engine;
  std::vector<VerifiedJobResult> results;
  {
    py::gil_scoped_release release;
    results = run_verified(owned.batch, dampings, ductilities, periods, options, settings);
  }
  py::list out;
  for (const VerifiedJobResult& r : results) {
    if (r.spectrum) {
      out.append(py::make_tuple(verified_dicts(*r.spectrum), py::str("")));
    } else {
      out.append(py::make_tuple(py::none(), py::str(r.error)));
    }
  }
  return out;
}

// One (dict or None, error) per job of cross_jobs (record, then damping, then ductility).
py::list routine_batch(const py::sequence& records, std::int32_t nsub,
                       const std::vector<double>& dampings, const std::vector<double>& ductilities,
                       const std::string& engine, const std::string& kernel, unsigned jobs) {
  const OwnedRecords owned = owned_records(records);
  const std::vector<BatchJob> batch_jobs =
      cross_jobs(owned.batch.size(), nsub, dampings, ductilities);
  BatchOptions options;
  options.threads = jobs;
  options.engine = engine_options(engine, kernel);
  options.checks = true;  // Fe and each strength's demand, in the searches' spare lanes
  RunSettings settings;
  settings.nsub = nsub;
  settings.threads = jobs;
  settings.engine = options.engine;
  std::vector<BatchResult> results;
  RoutineChecks checks;
  {
    py::gil_scoped_release release;
    results = compute_batch(owned.batch, batch_jobs, options);
    checks = check_routine(owned.batch, dampings, batch_jobs, results, settings);
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  py::list out;
  for (std::size_t j = 0; j < results.size(); ++j) {
    const BatchResult& r = results[j];
    if (!r.spectrum) {
      out.append(py::make_tuple(py::none(), py::str(r.error)));
      continue;
    }
    const double mu = batch_jobs[j].parameters.target_ductility;
    const std::size_t elastic_at =
        batch_jobs[j].record * dampings.size() +
        static_cast<std::size_t>(j / ductilities.size() % dampings.size());
    py::dict d = to_dict(*r.spectrum);
    std::vector<double> achieved(kPeriodCount, nan);
    py::list status;
    for (int k = 0; k < kPeriodCount; ++k) {
      if (checks.achieved[j][k]) achieved[k] = *checks.achieved[j][k];
      // As the command line's table classifies them: an accepted strength left unmeasured is off
      // target.
      status.append(py::str(std::string(
          routine_status_name(routine_status(r.spectrum->periods[k].found, achieved[k], mu)))));
    }
    d["elastic_strength"] = array_of(checks.elastic[elastic_at]);
    d["achieved"] = array_of(achieved);
    d["status"] = status;
    out.append(py::make_tuple(d, py::str("")));
  }
  return out;
}

// Elastic spectra of many records on the pool, one record per job, in the records' own units.
// One (dict or None, error) per record.
py::list elastic_batch(const py::sequence& records, double damping,
                       const std::vector<double>& periods, int points_per_interval, unsigned jobs) {
  std::vector<std::vector<double>> time, accel;
  for (const py::handle item : records) {
    if (!py::isinstance<py::sequence>(item) || py::len(item) != 2) {
      throw py::type_error("each record must be a (time, accel) pair");
    }
    const auto pair = py::reinterpret_borrow<py::sequence>(item);
    time.push_back(series(pair[0], "time"));
    accel.push_back(series(pair[1], "accel"));
  }
  std::vector<ElasticSpectrum> results(time.size());
  std::vector<std::string> errors(time.size());
  {
    py::gil_scoped_release release;
    parallel_for(time.size(), jobs, [&](std::size_t r) {
      try {
        results[r] = compute_elastic_spectrum(time[r], accel[r], damping, periods,
                                              ElasticOptions{points_per_interval});
      } catch (const std::exception& e) {
        errors[r] = e.what();
      }
    });
  }
  py::list out;
  for (std::size_t r = 0; r < results.size(); ++r) {
    if (!errors[r].empty()) {
      out.append(py::make_tuple(py::none(), py::str(errors[r])));
      continue;
    }
    const ElasticSpectrum& e = results[r];
    py::dict d;
    d["period"] = array_of(e.period);
    d["sd"] = array_of(e.sd);
    d["psv"] = array_of(e.psv);
    d["psa"] = array_of(e.psa);
    d["sa"] = array_of(e.sa);
    d["sv"] = array_of(e.sv);
    out.append(py::make_tuple(d, py::str("")));
  }
  return out;
}

}  // namespace

void bind_batches(py::module_& m) {
  m.def("elastic_batch", &elastic_batch, py::arg("records"), py::arg("damping"), py::arg("periods"),
        py::arg("points_per_interval") = 1, py::arg("jobs") = 0,
        "(time, accel) records through compute_elastic_spectrum on the pool; one (dict or None, "
        "error) per record");
  m.def("verified_batch", &verified_batch, py::arg("records"), py::arg("nsub"),
        py::arg("damping_ratios"), py::arg("target_ductilities"), py::arg("periods"),
        py::arg("tolerance"), py::arg("engine") = "fast", py::arg("kernel") = "automatic",
        py::arg("model") = "epp", py::arg("alpha") = 0.0, py::arg("jobs") = 0,
        "(time, accel, unit) records x dampings through run_verified, in g; one (list of dicts "
        "per ductility or None, error) per record and damping");
  m.def("routine_batch", &routine_batch, py::arg("records"), py::arg("nsub"),
        py::arg("damping_ratios"), py::arg("target_ductilities"), py::arg("engine") = "fast",
        py::arg("kernel") = "automatic", py::arg("jobs") = 0,
        "(time, accel, unit) records x dampings x ductilities through compute_batch and "
        "check_routine, in g; one (dict or None, error) per job");
}

}  // namespace torvek::python
