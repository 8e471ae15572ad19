"""Batch forms of the inelastic analyses: many records on the one pool of worker threads.

Each batch takes its arguments exactly as the single-record call does, checks them all before
anything runs, hands every record to the C++ routine the single-record call uses (one job per
record, or per record and period) and builds each result as that call builds it, so the list
holds, bit for bit, what the single-record calls would return one after the other.
"""

import dataclasses as _dataclasses
import os as _os

from . import _core
from . import _validate as _check
from . import _units
from ._analyses import (_ductility_result, _extras_inputs, _extras_result, _given, _gravity, _law, _positive,
                        _response_result, _spring, _strength)
from ._errors import BatchError


def _records(records, units):
    """(time, accel, unit, name) of every record, as the single-record calls take one."""
    from . import Record, _as_record, _unit
    if isinstance(records, (Record, str, bytes, _os.PathLike)) or not hasattr(records, "__iter__"):
        raise TypeError("records must be a sequence of Records and/or (time, accel) pairs")
    unit = _unit(units)
    return [_as_record(item, f"record {i}: ", units=unit) for i, item in enumerate(records)]


def _periods(periods):
    """The grid of ductility(): [] for the routine's 400 periods, else strictly increasing."""
    if periods is None:
        return []
    grid = _check.values(periods, lambda v: _positive(v, "periods"), "periods")
    if any(b <= a for a, b in zip(grid, grid[1:])):
        raise ValueError("periods must be strictly increasing")
    return grid


def _collect(raw, make, failed, errors):
    """The results in order, a FailedJob in each failed job's place; BatchError with errors="raise"."""
    errors = _check.choice(errors, "errors", _core.batch_error_policies)
    results, failures = [], []
    for j, (result, error) in enumerate(raw):
        if result is None:
            job = failed(j, error)
            failures.append(job)
            results.append(job)
        else:
            results.append(make(j, result))
    if failures and errors == "raise":
        raise BatchError(failures, results)
    return results


def _by_unit_known(prepared, jobs_per_record, run):
    """The core's results for every record, the records whose unit is known and those whose unit is
    not run as two batches: a strength= value is taken in g for the first (from m/s2, the units
    policy) and as given for the second, as the single-record call takes it. run(indices, unit)
    runs the records `indices` with `unit` standing for their kind; its results are record-major,
    jobs_per_record per record."""
    raw = [None] * (len(prepared) * jobs_per_record)
    for known in (True, False):
        indices = [r for r, (_, _, unit, _) in enumerate(prepared) if bool(unit) == known]
        if not indices:
            continue
        out = run(indices, _units.ANALYSED_UNIT if known else None)
        for k, r in enumerate(indices):
            raw[r * jobs_per_record:(r + 1) * jobs_per_record] = out[k * jobs_per_record:(k + 1) * jobs_per_record]
    return raw


def _failed_job(record_index, name, damping, nsub, error):
    from . import FailedJob
    return FailedJob(record_index=record_index, record=name, damping=damping, ductility=float("nan"),
                     nsub=nsub, error=error)


def ductility_spectra(records, *, R=None, cy=None, strength=None, damping=_core.default_damping, periods=None,
                      model=_core.default_model, alpha=0.0, nsub=_core.default_nsub, jobs=0, units=None,
                      pdelta=0.0, law_params=None, errors=_core.default_error_policy):
    """Constant-strength spectra of many records: the list
    ``[torvek.ductility(record, R=..., ...) for record in records]``, bit for bit, whatever `jobs`.

    records: Records and/or (time, accel) pairs. The other arguments as for torvek.ductility
    (units=, when given, is the unit of every record, as there). Records run side by side on the
    pool, each over its periods on the threads left over (jobs: 0, the default, is
    torvek.default_jobs()). A record that fails does not stop the others: errors="raise" (default)
    raises torvek.BatchError once all are done, errors="keep" returns the list with a
    torvek.FailedJob in its place. The GIL is released while they run.
    """
    prepared = _records(records, units)
    measure, values = _strength(strength, cy, R, plural=True)
    values = _check.values(values, lambda v: _positive(v, measure), measure)
    damping = _check.damping(damping)
    nsub = _check.nsub(nsub)
    model, alpha = _spring(model, alpha)
    jobs = _check.jobs(jobs)
    grid = _periods(periods)
    law = _law(pdelta, law_params)
    inputs = [(t, _units.in_g(a, unit)) for t, a, unit, _ in prepared]
    gravities = [_gravity(measure, unit) for _, _, unit, _ in prepared]
    raw = _by_unit_known(prepared, 1, lambda indices, unit: _core.ductility_batch(
        [inputs[r] for r in indices], measure, [_given(measure, v, unit) for v in values],
        [gravities[r] for r in indices], damping, nsub, model, alpha, grid, jobs, **law))

    def make(r, out):
        _, _, unit, name = prepared[r]
        return _ductility_result(out, values, measure, model, alpha, damping, unit, name)

    return _collect(raw, make, lambda r, error: _failed_job(r, prepared[r][3], damping, nsub, error), errors)


def response_histories(records, *, period, damping=_core.default_damping, strength=None, cy=None, R=None,
                       ductility=None, model=_core.default_model, alpha=0.0, nsub=_core.default_nsub, units=None,
                       pdelta=0.0, law_params=None, jobs=0, errors=_core.default_error_policy):
    """Response histories of many records at one or more periods: the list
    ``[torvek.response(record, period=T, ...) for record in records for T in periods]`` (record by
    record, then period by period as given), bit for bit, whatever `jobs`.

    period: a number or a sequence of numbers (s, each > 0). The other arguments as for
    torvek.response; jobs, errors as for ductility_spectra. One job per record and period.
    """
    prepared = _records(records, units)
    periods = _check.values(period, lambda v: _positive(v, "period"), "period")
    damping = _check.damping(damping)
    nsub = _check.nsub(nsub)
    model, alpha = _spring(model, alpha)
    measure, value = _strength(strength, cy, R, plural=False, ductility=ductility)
    value = _positive(value, measure)
    jobs = _check.jobs(jobs)
    law = _law(pdelta, law_params)
    inputs = [(t, _units.in_g(a, unit)) for t, a, unit, _ in prepared]
    gravities = [_gravity(measure, unit) for _, _, unit, _ in prepared]
    raw = _by_unit_known(prepared, len(periods), lambda indices, unit: _core.response_batch(
        [inputs[r] for r in indices], periods, damping, measure, _given(measure, value, unit),
        [gravities[r] for r in indices], nsub, model, alpha, jobs, **law))

    def make(j, out):
        _, _, unit, name = prepared[j // len(periods)]
        return _response_result(out, model, alpha, damping, unit, name)

    def failed(j, error):
        r = j // len(periods)
        return _failed_job(r, prepared[r][3], damping, nsub, f"period {periods[j % len(periods)]:g} s: {error}")

    return _collect(raw, make, failed, errors)


def spectra_extras(records, spectra, *, model=_core.default_model, alpha=0.0, jobs=0, pdelta=0.0,
                   law_params=None, errors=_core.default_error_policy):
    """The extras of many strength spectra: the list
    ``[torvek.extras(records[s.record_index], s, ...) for s in spectra]``, bit for bit, whatever
    `jobs`.

    records: the records the spectra were computed from (Records and/or (time, accel) pairs), as
    given to torvek.spectra; spectra: Spectrum objects, each taken with the record its
    record_index names (the list torvek.spectra returns). Spectra without a record_index
    (torvek.spectrum's) are paired with the records by position, one record per spectrum.
    model, alpha, pdelta, law_params as for torvek.extras; jobs, errors as for ductility_spectra.
    One job per spectrum.
    """
    from . import Spectrum
    prepared = _records(records, None)
    spectra = list(spectra)
    model, alpha = _spring(model, alpha)
    jobs = _check.jobs(jobs)
    law = _law(pdelta, law_params)
    # Each record as extras() takes it for the spectrum: in g where the spectrum was searched in g.
    # A record is handed to the core once for each way it is taken.
    inputs, index_of, work, names = [], {}, [], []
    for i, s in enumerate(spectra):
        if not isinstance(s, Spectrum):
            raise TypeError(f"spectrum {i}: spectra_extras takes Spectrum objects, not {type(s).__name__}")
        r = s.record_index
        if r is None:
            if len(spectra) != len(prepared):
                raise ValueError(f"spectrum {i} has no record_index: give one record per spectrum, in order")
            r = i
        if not 0 <= r < len(prepared):
            raise ValueError(f"spectrum {i}: record_index {r} names no record of the {len(prepared)} given")
        t, a, unit, name = prepared[r]
        key = (r, bool(unit) and s.unit == _units.ANALYSED_UNIT)
        taken, periods, strengths = _extras_inputs(a, unit, s, what=f"spectrum {i}")
        if key not in index_of:
            index_of[key] = len(inputs)
            inputs.append((t, taken))
        work.append((index_of[key], periods.tolist(), strengths.tolist(), float(s.damping), int(s.nsub)))
        names.append((r, unit, name, strengths))
    raw = _core.extras_batch(inputs, work, model, alpha, jobs, **law)

    def make(j, out):
        _, unit, name, strengths = names[j]
        return _extras_result(out, spectra[j], strengths, model, alpha, unit, name)

    def failed(j, error):
        r, _, name, _ = names[j]
        job = _failed_job(r, name, float(spectra[j].damping), int(spectra[j].nsub), error)
        return _dataclasses.replace(job, ductility=float(spectra[j].ductility))

    return _collect(raw, make, failed, errors)
