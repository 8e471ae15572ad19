// Batches of spectra for torvek.spectra, run as `torvek spectrum` runs them: every record converted
// to g by the units policy, the verified search one job per record and damping for all ductilities
// (they share its scan), the routine search through compute_batch with the checks of
// check_routine, all on the one thread pool (torvek/search_runs.hpp). The tables are then the
// command line's bit for bit. The other analyses' batches (elastic, constant-strength, response
// histories, a spectrum's extras) run the single-record routines, one job per record (or record and
// period), on the same pool, so each result is the single-record call's.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "interruptible.hpp"
#include "numpy_arrays.hpp"
#include "torvek/batch.hpp"
#include "torvek/ductility.hpp"
#include "torvek/elastic.hpp"
#include "torvek/records.hpp"
#include "torvek/response.hpp"
#include "torvek/routine_status.hpp"
#include "torvek/search_runs.hpp"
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
                        const std::string& model, double alpha, unsigned jobs, double pdelta,
                        const std::map<std::string, double>& law_params) {
  // Shared with the work, which may outlive this call when Ctrl-C stops it (interruptible.hpp).
  const auto owned = std::make_shared<const OwnedRecords>(owned_records(records));
  VerifiedOptions options;
  options.tolerance = tolerance;
  options.engine = engine_options(engine, kernel);
  options.spring = spring_of(model, alpha, pdelta, law_params);
  RunSettings settings;
  settings.nsub = nsub;
  settings.threads = jobs;
  settings.engine = options.engine;
  const std::vector<VerifiedJobResult> results =
      run_interruptibly([owned, dampings, ductilities, periods, options, settings] {
        return run_verified(owned->batch, dampings, ductilities, periods, options, settings);
      });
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
  const auto owned = std::make_shared<const OwnedRecords>(owned_records(records));
  const std::vector<BatchJob> batch_jobs =
      cross_jobs(owned->batch.size(), nsub, dampings, ductilities);
  BatchOptions options;
  options.threads = jobs;
  options.engine = engine_options(engine, kernel);
  options.checks = true;  // Fe and each strength's demand, in the searches' spare lanes
  RunSettings settings;
  settings.nsub = nsub;
  settings.threads = jobs;
  settings.engine = options.engine;
  auto [results, checks] = run_interruptibly([owned, dampings, batch_jobs, options, settings] {
    std::vector<BatchResult> results = compute_batch(owned->batch, batch_jobs, options);
    RoutineChecks checks = check_routine(owned->batch, dampings, batch_jobs, results, settings);
    return std::pair{std::move(results), std::move(checks)};
  });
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
  auto [results, errors] = run_interruptibly([time = std::move(time), accel = std::move(accel),
                                               damping, periods, points_per_interval, jobs] {
    std::vector<ElasticSpectrum> results(time.size());
    std::vector<std::string> errors(time.size());
    parallel_for(time.size(), jobs, [&](std::size_t r) {
      try {
        results[r] = compute_elastic_spectrum(time[r], accel[r], damping, periods,
                                              ElasticOptions{points_per_interval});
      } catch (const std::exception& e) {
        errors[r] = e.what();
      }
    });
    return std::pair{std::move(results), std::move(errors)};
  });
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

// (time, accel) pairs copied out of Python, to be owned by the work (it may outlive the call when
// Ctrl-C stops it: interruptible.hpp).
using Series = std::vector<std::vector<double>>;

std::pair<Series, Series> owned_pairs(const py::sequence& records) {
  Series time, accel;
  for (const py::handle item : records) {
    if (!py::isinstance<py::sequence>(item) || py::len(item) != 2) {
      throw py::type_error("each record must be a (time, accel) pair");
    }
    const auto pair = py::reinterpret_borrow<py::sequence>(item);
    time.push_back(series(pair[0], "time"));
    accel.push_back(series(pair[1], "accel"));
  }
  return {std::move(time), std::move(accel)};
}

// Jobs that each run their periods on threads of their own, side by side: as many jobs at once as
// there are threads (or jobs), each with the threads left over, as run_verified shares them. A
// job's periods do not depend on how many threads compute them, so neither do the results.
struct Sharing {
  unsigned side_by_side = 1, each = 1;
};

Sharing share_threads(std::size_t count, unsigned jobs) {
  const unsigned threads = resolve_jobs(jobs);
  const auto side = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, threads));
  return {side, std::max(1u, threads / side)};
}

// One (dict or None, error) per job, in order.
template <typename Result, typename ToDict>
py::list outcomes(const std::vector<Result>& results, const std::vector<std::string>& errors,
                  ToDict to_dict) {
  py::list out;
  for (std::size_t j = 0; j < results.size(); ++j) {
    if (errors[j].empty()) {
      out.append(py::make_tuple(to_dict(results[j]), py::str("")));
    } else {
      out.append(py::make_tuple(py::none(), py::str(errors[j])));
    }
  }
  return out;
}

// Constant-strength spectra of many records through ductility_spectrum, one job per record;
// gravities[r] is standard gravity in record r's unit (for Cy). One (dict or None, error) per
// record.
py::list ductility_batch(const py::sequence& records, const std::string& measure,
                         const std::vector<double>& values, const std::vector<double>& gravities,
                         double damping, std::int32_t nsub, const std::string& model, double alpha,
                         const std::vector<double>& periods, unsigned jobs, double pdelta,
                         const std::map<std::string, double>& law_params) {
  auto [time, accel] = owned_pairs(records);
  if (gravities.size() != time.size()) throw py::value_error("one gravity per record is needed");
  DuctilityParameters p;
  p.nsub = nsub;
  p.damping_ratio = damping;
  p.spring = spring_of(model, alpha, pdelta, law_params);
  p.measure = measure_of(measure);
  p.values = values;
  p.periods = periods;
  auto [results, errors] = run_interruptibly(
      [time = std::move(time), accel = std::move(accel), gravities, p, jobs] {
        std::vector<DuctilitySpectrum> results(time.size());
        std::vector<std::string> errors(time.size());
        const Sharing sharing = share_threads(time.size(), jobs);
        parallel_for(time.size(), sharing.side_by_side, [&](std::size_t r) {
          DuctilityParameters each = p;
          each.gravity = gravities[r];
          each.threads = sharing.each;
          try {
            results[r] = ductility_spectrum(time[r], accel[r], each);
          } catch (const std::exception& e) {
            errors[r] = e.what();
          }
        });
        return std::pair{std::move(results), std::move(errors)};
      });
  return outcomes(results, errors, columns_of);
}

// Response histories of many records at many periods through response_history, one job per
// record and period (record-major); gravities[r] as for ductility_batch. One (dict or None,
// error) per job.
py::list response_batch(const py::sequence& records, const std::vector<double>& periods,
                        double damping, const std::string& measure, double value,
                        const std::vector<double>& gravities, std::int32_t nsub,
                        const std::string& model, double alpha, unsigned jobs, double pdelta,
                        const std::map<std::string, double>& law_params) {
  auto [time, accel] = owned_pairs(records);
  if (gravities.size() != time.size()) throw py::value_error("one gravity per record is needed");
  ResponseParameters p;
  p.damping_ratio = damping;
  p.measure = measure_of(measure);
  p.value = value;
  p.nsub = nsub;
  p.spring = spring_of(model, alpha, pdelta, law_params);
  auto [results, errors] = run_interruptibly(
      [time = std::move(time), accel = std::move(accel), gravities, periods, p, jobs] {
        const std::size_t count = time.size() * periods.size();
        std::vector<ResponseHistory> results(count);
        std::vector<std::string> errors(count);
        parallel_for(count, jobs, [&](std::size_t j) {
          const std::size_t r = j / periods.size();
          ResponseParameters each = p;
          each.period = periods[j % periods.size()];
          each.gravity = gravities[r];
          try {
            results[j] = response_history(time[r], accel[r], each);
          } catch (const std::exception& e) {
            errors[j] = e.what();
          }
        });
        return std::pair{std::move(results), std::move(errors)};
      });
  return outcomes(results, errors, response_dict);
}

// One spectrum's extras: the record it was computed from, its periods and strengths.
struct ExtrasJob {
  std::size_t record = 0;
  std::vector<double> periods, strengths;
  double damping = 0;
  std::int32_t nsub = 0;
};

// The extras of many strength spectra through demands_at_strengths, one job per spectrum; each
// job is (record index, periods, strengths, damping, nsub). One (dict or None, error) per job.
py::list extras_batch(const py::sequence& records, const py::sequence& spectra,
                      const std::string& model, double alpha, unsigned jobs, double pdelta,
                      const std::map<std::string, double>& law_params) {
  auto [time, accel] = owned_pairs(records);
  std::vector<ExtrasJob> work;
  for (const py::handle item : spectra) {
    const auto job = py::cast<py::tuple>(item);
    if (job.size() != 5) {
      throw py::type_error("each job must be (record, periods, strengths, damping, nsub)");
    }
    ExtrasJob e{py::cast<std::size_t>(job[0]), py::cast<std::vector<double>>(job[1]),
                py::cast<std::vector<double>>(job[2]), py::cast<double>(job[3]),
                py::cast<std::int32_t>(job[4])};
    if (e.record >= time.size()) throw py::index_error("a job names a record not given");
    work.push_back(std::move(e));
  }
  const SpringParameters spring = spring_of(model, alpha, pdelta, law_params);
  auto [results, errors] = run_interruptibly(
      [time = std::move(time), accel = std::move(accel), work = std::move(work), spring, jobs] {
        std::vector<DuctilitySpectrum> results(work.size());
        std::vector<std::string> errors(work.size());
        const Sharing sharing = share_threads(work.size(), jobs);
        parallel_for(work.size(), sharing.side_by_side, [&](std::size_t j) {
          const ExtrasJob& e = work[j];
          DuctilityParameters p;
          p.nsub = e.nsub;
          p.damping_ratio = e.damping;
          p.spring = spring;
          p.periods = e.periods;
          p.threads = sharing.each;
          try {
            results[j] = demands_at_strengths(time[e.record], accel[e.record], p, e.strengths);
          } catch (const std::exception& ex) {
            errors[j] = ex.what();
          }
        });
        return std::pair{std::move(results), std::move(errors)};
      });
  return outcomes(results, errors, columns_of);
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
        py::arg("pdelta") = 0.0, py::arg("law_params") = std::map<std::string, double>{},
        "(time, accel, unit) records x dampings through run_verified, in g; one (list of dicts "
        "per ductility or None, error) per record and damping");
  m.def("routine_batch", &routine_batch, py::arg("records"), py::arg("nsub"),
        py::arg("damping_ratios"), py::arg("target_ductilities"), py::arg("engine") = "fast",
        py::arg("kernel") = "automatic", py::arg("jobs") = 0,
        "(time, accel, unit) records x dampings x ductilities through compute_batch and "
        "check_routine, in g; one (dict or None, error) per job");
  m.def("ductility_batch", &ductility_batch, py::arg("records"), py::arg("measure"),
        py::arg("values"), py::arg("gravities"), py::arg("damping"), py::arg("nsub"),
        py::arg("model"), py::arg("alpha"), py::arg("periods"), py::arg("jobs"),
        py::arg("pdelta") = 0.0, py::arg("law_params") = std::map<std::string, double>{},
        "(time, accel) records through ductility_spectrum on the pool; one (dict of flat columns "
        "or None, error) per record");
  m.def("response_batch", &response_batch, py::arg("records"), py::arg("periods"),
        py::arg("damping"), py::arg("measure"), py::arg("value"), py::arg("gravities"),
        py::arg("nsub"), py::arg("model"), py::arg("alpha"), py::arg("jobs"),
        py::arg("pdelta") = 0.0, py::arg("law_params") = std::map<std::string, double>{},
        "(time, accel) records x periods through response_history on the pool; one (dict or "
        "None, error) per record and period, record-major");
  m.def("extras_batch", &extras_batch, py::arg("records"), py::arg("jobs_of_spectra"),
        py::arg("model"), py::arg("alpha"), py::arg("jobs"), py::arg("pdelta") = 0.0,
        py::arg("law_params") = std::map<std::string, double>{},
        "(time, accel) records and (record, periods, strengths, damping, nsub) jobs through "
        "demands_at_strengths on the pool; one (dict of flat columns or None, error) per job");
}

}  // namespace torvek::python
