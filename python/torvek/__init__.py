"""Constant-ductility strength spectra of an elastic-perfectly-plastic oscillator.

For each period, torvek searches the yield strength per unit mass Fy at which a unit-mass
elastic-perfectly-plastic oscillator, shaken by the ground acceleration record, reaches the target
ductility demand (peak relative displacement over yield displacement) within a tolerance. The
verified search (the default) reports the highest such strength, integrated and checked, at any
periods; the routine search is TORVEK's own result on its 400 periods (0.01 s to 4.00 s), each
strength checked. Every record is searched in g, whatever unit it was read in, so a Spectrum's
strengths are the strength coefficients Cy = Fy / (m g); the long table (to_table) reports them as
cy and in m/s2, displacements in metres, with the record's own unit as input_unit.

    >>> import torvek
    >>> rec = torvek.read_record("elcentro1940_ns_dt002.txt", units="g")
    >>> s = torvek.spectrum(rec, ductility=4)
    >>> s.period[99], s.cy[99], s.status[99]   # T = 1.0 s: the verified search by default

Functions: :func:`spectrum` (one record), :func:`spectra` (records x dampings x ductilities on a
thread pool), :func:`elastic` (elastic response spectra at any periods, :func:`period_grid`),
:func:`read_record`, :func:`to_table` and :func:`to_pandas` (long tables), :func:`summarize` (suite statistics),
:func:`default_jobs` (the threads a call runs on unless given jobs=); :mod:`torvek.plot` draws spectra with
matplotlib and :mod:`torvek.dask` spreads them over a Dask cluster.
"""

# Private aliases: the package namespace holds the API (__all__) and nothing else.
import os as _os
import warnings as _warnings
from dataclasses import dataclass as _dataclass, field as _field

import numpy as _np

from . import _core
from . import _validate as _check
from ._errors import BatchError, PlausibilityWarning, ReadError, UnitWarning
from ._table import to_excel, to_pandas, to_table
from ._elastic import ElasticSpectrum, format_period, period_grid
from ._elastic import elastic as _elastic
from ._elastic import spectrum_of as _spectrum_of
from . import _units
from .summary import summarize
from ._analyses import MODELS, CollapseSpectrum, DuctilitySpectrum, ResponseHistory, collapse, ductility, extras, response
from ._analyses import _law, _spring
from ._measures import MEASURE_COLUMNS, MEASURE_UNITS, IntensityMeasures, RotatedSpectrum
from ._pair import PAIR_MEAN_STATUSES, PairSpectrum
from . import _pair
from . import _measures
from ._process import BASELINES
from ._batches import ductility_spectra, response_histories, spectra_extras
from ._process import process as _process
from ._scale import ScaleResult
from ._scale import scale as _scale

__all__ = [
    "BatchError", "FailedJob", "ReadError", "UnitWarning", "Record", "Spectrum", "PERIOD_COUNT", "DEFAULT_NSUB",
    "DEFAULT_DAMPING", "read_record", "parse_record", "spectrum", "spectra",
    "standard_gravity", "to_table", "to_pandas", "to_excel", "summarize", "ENGINES", "KERNELS", "SEARCHES",
    "available_kernels",
    "elastic", "ElasticSpectrum", "period_grid", "format_period",
    "response", "ductility", "extras", "ResponseHistory", "DuctilitySpectrum", "MODELS", "default_jobs",
    "collapse", "CollapseSpectrum",
    "measures", "IntensityMeasures", "MEASURE_COLUMNS", "MEASURE_UNITS", "rotd", "RotatedSpectrum",
    "process", "BASELINES", "scale", "ScaleResult",
    "read_suite", "PlausibilityWarning", "elastic_spectra",
    "spectrum_pair", "PairSpectrum", "PAIR_MEAN_STATUSES", "read_suite_pairs",
    "ductility_spectra", "response_histories", "spectra_extras",
]

__version__ = _core.version

PERIOD_COUNT = _core.period_count  # 400 periods, 0.01 s .. 4.00 s

# Ten sub-steps per sample interval: a 0.02 s record is then integrated at 0.002 s, a fifth of
# the shortest period (0.01 s), which keeps the Newmark step accurate where the spectrum is steepest.
DEFAULT_NSUB = _core.default_nsub
DEFAULT_DAMPING = _core.default_damping  # 5 % of critical, the usual design value
_DEFAULT_TOLERANCE = _core.default_tolerance  # the verified search's band: 1 %, the routine's own
# Every default the command line has too, from the same C++ constants (torvek/parameters.hpp).
_DEFAULT_SEARCH = _core.default_search  # "verified"
_DEFAULT_ENGINE = _core.default_engine  # "fast"
_DEFAULT_KERNEL = _core.default_kernel  # "automatic"
_DEFAULT_MODEL = _core.default_model  # "epp"
_DEFAULT_ERRORS = _core.default_error_policy  # "raise"

ENGINES = _core.engine_names  # "fast", "reference"
SEARCHES = _core.search_names  # "verified", "routine"
KERNELS = tuple(_core.kernel_names())  # "automatic", then every lane kernel compiled in


def available_kernels():
    """The names of KERNELS that this CPU runs ("automatic" always), in the same order."""
    return tuple(_core.available_kernels())

def default_jobs():
    """Threads a call runs on when given jobs=0 (the default): the CPUs this process may run on
    (its affinity mask, as taskset or a container's cpuset sets it), lowered to its control
    group's CPU quota where one is set; at least 1."""
    return _core.default_jobs()


def standard_gravity(unit):
    """Standard gravity (9.80665 m/s2) expressed in `unit` ("g", "m/s2", "cm/s2", "in/s2" or a
    common spelling of one of them, such as "gal"), to turn a strength per unit mass into Cy."""
    if not isinstance(unit, str):
        raise TypeError(f"a unit is a string such as 'g' or 'm/s2', not {type(unit).__name__}")
    return _core.standard_gravity(unit)


def _unit(units):
    """The canonical name of an acceleration unit ("gal" -> "cm/s2"), or None."""
    if units is None:
        return None
    if not isinstance(units, str):
        raise TypeError(f"units must be a string such as 'g' or 'm/s2', not {type(units).__name__}")
    return _core.unit_name(units)


@_dataclass(frozen=True, eq=False)
class Record:
    """A ground-acceleration record: sample times in seconds and accelerations in `unit`."""

    time: _np.ndarray
    accel: _np.ndarray
    unit: str = None            # "g", "m/s2", "cm/s2", "in/s2", or None when not known
    name: str = ""              # file stem, for legends and tables
    path: str = ""
    format: str = "columns"     # reader that produced it
    unit_from_file: bool = False
    description: str = ""
    station: str = ""           # a station or pair id, from a suite list

    def __post_init__(self):
        time, accel = _check.record_arrays(self.time, self.accel)
        object.__setattr__(self, "time", time)
        object.__setattr__(self, "accel", accel)
        object.__setattr__(self, "unit", _unit(self.unit))

    @property
    def dt(self):
        """The first sample interval, seconds."""
        return float(self.time[1] - self.time[0])

    def __len__(self):
        return int(self.time.size)

    def __repr__(self):
        unit = self.unit or "unknown unit"
        return (f"Record({self.name!r}, {self.time.size} samples, {self.time[0]:g}..{self.time[-1]:g} s, "
                f"{unit}, format={self.format!r})")


@_dataclass(frozen=True, eq=False)
class Spectrum:
    """One constant-ductility strength spectrum.

    The arrays have one entry per period, shortest first. ``status`` says what each strength is:
    "found" only where ``achieved``, the ductility demand integrated at the strength, lies inside
    the band ductility x (1 -/+ tolerance). The verified search (the default) reports a strength
    only there and otherwise says why not ("not_reachable", "unresolved", "above_fe",
    "invalid_record"). The routine search (TORVEK's result) keeps every strength it accepted:
    those outside the band are "off_target", the abandoned ones "abandoned" (strength NaN).
    ``found`` is ``status == "found"``.
    """

    period: _np.ndarray          # seconds (the routine's grid: single-precision periods widened)
    strength: _np.ndarray        # yield strength per unit mass in `unit` (g: the record is searched
                                 # in g whatever unit it was read in); NaN where none
    found: _np.ndarray           # bool: status == "found"
    nsub: int
    damping: float
    ductility: float
    engine: str
    prepared_points: int        # samples of the sub-divided record that was integrated
    status: _np.ndarray = None           # str per period (see above)
    achieved: _np.ndarray = None         # ductility demand integrated at the strength (NaN where none)
    elastic_strength: _np.ndarray = None  # Fe = omega^2 x the peak elastic displacement; R = Fe / Fy
    search: str = "routine"              # "verified" or "routine"
    tolerance: float = _DEFAULT_TOLERANCE  # half-width of the band, relative to the ductility
    solutions: _np.ndarray = None        # verified: strength ranges reaching the band seen by its scan
    strength_ratio: _np.ndarray = None   # verified: eta = Fy / Fe
    accepted: _np.ndarray = None         # routine: bool, a strength was accepted (found or off target)
    integrations: _np.ndarray = None     # routine: int32, trial integrations the search ran
    centre_demand: _np.ndarray = None    # routine: ductility demand at the last tested centre strength
    final_centre: _np.ndarray = None     # routine: centre strength the search ended with
    centre_moves: _np.ndarray = None     # routine: int32, bisection moves of the centre
    widening_steps: _np.ndarray = None   # routine: int32, bracket-widening steps
    stats: dict = _field(default_factory=dict)  # work the engine did (integrations run, reused, ...)
    unit: str = None            # unit of strength and elastic_strength: "g", or None when the
                                # record's unit is not known (its numbers searched as they are)
    record: str = ""            # record name, when known
    record_index: int = None    # position of the record in the batch (spectra only)
    model: str = _DEFAULT_MODEL  # spring law of the search: "epp", or "bilinear"/"clough" (verified only)
    alpha: float = 0.0          # post-yield stiffness ratio of bilinear and clough
    pdelta: float = 0.0         # P-Delta stability coefficient theta of the search (verified only)
    law_params: dict = _field(default_factory=dict)  # the law's own parameters given by name
    input_unit: str = None      # the unit the record was read in, when known

    @property
    def reduction(self):
        """Strength reduction factor R = Fe / Fy (NaN where there is no strength, or Fe is not a
        positive number), as the command line's table forms it."""
        fe = self.elastic_strength
        with _np.errstate(divide="ignore", invalid="ignore"):
            return _np.where((self.strength > 0) & (fe > 0) & _np.isfinite(fe), fe / self.strength, _np.nan)

    @property
    def cy(self):
        """Strength coefficient Cy = Fy / (m g); needs the record's unit."""
        if self.unit is None:
            raise ValueError("the record's unit is not known, so Cy cannot be formed; pass units= "
                             "(e.g. units='g') or read the record with read_record")
        return self.strength / standard_gravity(self.unit)

    @property
    def abandoned(self):
        """Number of periods without a strength inside the band."""
        return int(_np.count_nonzero(~self.found))

    def __len__(self):
        return int(self.period.size)

    def __repr__(self):
        name = f"{self.record!r}, " if self.record else ""
        return (f"Spectrum({name}ductility={self.ductility:g}, damping={self.damping:g}, "
                f"nsub={self.nsub}, {self.found.sum()}/{self.period.size} periods found)")


@_dataclass(frozen=True)
class FailedJob:
    """A job of :func:`spectra` that produced no spectrum, and why."""

    record_index: int
    record: str
    damping: float
    ductility: float
    nsub: int
    error: str

    def describe(self):
        name = f" ({self.record})" if self.record else ""
        return (f"record {self.record_index}{name}, damping {self.damping:g}, "
                f"ductility {self.ductility:g}: {self.error}")

    def __bool__(self):
        return False


def _searched_unit(unit):
    """The unit of a spectrum's strengths: the searches take every record of known unit in g."""
    return _core.assumed_unit if unit else None


def _spectrum(result, *, nsub, damping, ductility, engine, unit, record, record_index=None):
    """A routine search's Spectrum, its strengths checked against the band; `unit` is the record's."""
    accepted = result.pop("found")
    # found / off_target / abandoned, as the core decides them from the achieved demands.
    status = _np.array(result.pop("status"), dtype=object)
    return Spectrum(nsub=nsub, damping=damping, ductility=ductility, engine=engine, unit=_searched_unit(unit),
                    input_unit=unit, record=record, record_index=record_index, found=status == "found",
                    accepted=accepted, status=status, search="routine", **result)


def _verified(result, *, nsub, damping, ductility, engine, unit, record, tolerance, model, alpha,
              record_index=None, pdelta=0.0, law_params=None):
    """A verified search's Spectrum; `unit` is the record's."""
    status = _np.array(result.pop("status"), dtype=object)
    return Spectrum(nsub=nsub, damping=damping, ductility=ductility, engine=engine, unit=_searched_unit(unit),
                    input_unit=unit, record=record, record_index=record_index, search="verified",
                    tolerance=tolerance, model=model, alpha=alpha, pdelta=pdelta,
                    law_params=dict(law_params or {}), status=status, found=status == "found", **result)


def _as_record(item, where="", units=None):
    """(time, accel, unit, name) of a Record, a (time, accel) pair or anything with those fields."""
    if isinstance(item, Record):
        return item.time, item.accel, units or item.unit, item.name
    if hasattr(item, "time") and hasattr(item, "accel"):
        return (*_check.record_arrays(item.time, item.accel, where), units or getattr(item, "unit", None),
                str(getattr(item, "name", "") or ""))
    if isinstance(item, (str, bytes, _os.PathLike)):
        raise TypeError(f"{where}a record must be a Record or a (time, accel) pair, not a path; "
                        f"read it with torvek.read_record first")
    try:
        time, accel = item
    except (TypeError, ValueError):
        raise TypeError(f"{where}a record must be a Record or a (time, accel) pair, "
                        f"not {type(item).__name__}") from None
    return (*_check.record_arrays(time, accel, where), units, "")


def spectrum(time, accel=None, *, ductility, nsub=DEFAULT_NSUB, damping=DEFAULT_DAMPING,
             search=_DEFAULT_SEARCH, periods=None, tolerance=_DEFAULT_TOLERANCE, engine=_DEFAULT_ENGINE,
             kernel=_DEFAULT_KERNEL, units=None, model=_DEFAULT_MODEL, alpha=0.0, jobs=0,
             pdelta=0.0, law_params=None, max_memory=None):
    """The constant-ductility strength spectrum of one record.

    ``spectrum(time, accel, ductility=4)`` or ``spectrum(record, ductility=4)``.

    time, accel: sample times (s) and ground accelerations, 1-D array-likes of real numbers of
        equal length (at least two samples); any unit for accel (see units): the searches take it
        in g, and the strengths come out in g.
    ductility: target ductility demand (required, > 0; 1 gives the elastic strength).
    nsub: sub-steps per sample interval (default 10; 1 integrates at the record's own step).
    damping: viscous damping ratio, fraction of critical (default 0.05).
    search: "verified" (default): the highest strength whose integrated demand lies within
        `tolerance` of the ductility, at any `periods`; or "routine": TORVEK's own result, bit for
        bit, on its 400 periods, each strength checked (status "off_target" outside the band).
    periods: the periods (s) of the verified search, anything period_grid takes (a sequence, or the
        command line's --periods syntax such as "log:0.05:10:60"); default the routine's 400.
    tolerance: the verified search's band, a fraction of the ductility (default 0.01).
    engine: "fast" (default) or "reference"; both give the same bits.
    kernel: lane kernel of the fast engine: "automatic" (widest the CPU runs; "avx512" only when
        named), "scalar", "sse2", "avx2", "avx512".
    units: the unit of accel ("g", "m/s2", "cm/s2", "in/s2") when it is not a Record's, for Cy.
    model, alpha: the verified search's spring law, "epp" (default, the lane kernels), "bilinear" or
        "clough" (the hysteretic integrators, slower), and its post-yield stiffness ratio
        (0 <= alpha < 1, bilinear and clough). Fe is the same for every law. The routine search has
        the epp spring only. extras(record, s, model=s.model, alpha=s.alpha) gives back `achieved`.
    pdelta, law_params: P-Delta and the law's own parameters, as for response(); the verified
        search only.
    jobs: threads the verified search runs on (its periods in chunks side by side; with bilinear
        and clough the trial integrations share them too); 0 (default) is default_jobs(). The
        result, stats included, does not depend on it.
    max_memory: working-set budget in MiB (None, the default: three quarters of the physical
        memory); a record whose prepared copy cannot fit raises MemoryError, with the figure,
        before anything is computed.

    The GIL is released while the spectrum is computed.
    """
    if accel is None:
        t, a, unit, name = _as_record(time, units=_unit(units))
    else:
        t, a = _check.record_arrays(time, accel)
        unit, name = _unit(units), ""
    nsub = _check.nsub(nsub)
    damping = _check.damping(damping)
    ductility = _check.ductility(ductility)
    engine = _check.choice(engine, "engine", ENGINES)
    kernel = _check.choice(kernel, "kernel", KERNELS)
    search = _check.choice(search, "search", SEARCHES)
    tolerance = _check.tolerance(tolerance)
    if search == "routine":
        # In the order the command line checks them: the routine's own grid, band and spring first.
        model = _check.choice(model, "model", MODELS)
        _check.routine_search(period_grid(periods).tolist(), tolerance, model, _check.number(alpha, "alpha"))
    model, alpha = _spring(model, alpha)
    jobs = _check.jobs(jobs)
    _check.fits_memory(len(t), nsub, _check.max_memory(max_memory), name or "record")
    # The one units policy: both searches take the record in g (torvek/units_policy.hpp).
    a = _core.accelerations_in_g(a, unit or "")
    if search == "routine":
        result = _core.spectrum(t, a, nsub, damping, ductility, engine, kernel)
        return _spectrum(result, nsub=nsub, damping=damping, ductility=ductility, engine=engine,
                         unit=unit, record=name)
    grid = _np.asarray(period_grid(periods))
    law = _law(pdelta, law_params)
    result = _core.verified_spectrum(t, a, nsub, damping, [ductility], grid.tolist(), tolerance, engine,
                                     kernel, model, alpha, jobs, **law)[0]
    return _verified(result, nsub=nsub, damping=damping, ductility=ductility, engine=engine, unit=unit,
                     record=name, tolerance=tolerance, model=model, alpha=alpha, **law)


def spectra(records, *, ductility, damping=DEFAULT_DAMPING, nsub=DEFAULT_NSUB, search=_DEFAULT_SEARCH,
            periods=None, tolerance=_DEFAULT_TOLERANCE, model=_DEFAULT_MODEL, alpha=0.0, jobs=0,
            engine=_DEFAULT_ENGINE, kernel=_DEFAULT_KERNEL, errors=_DEFAULT_ERRORS, threads=None, pdelta=0.0,
            law_params=None, max_memory=None):
    """Spectra of many records for every damping and ductility, on the one pool of worker threads,
    run as `torvek spectrum` runs them: the same table (to_table) bit for bit.

    records: a sequence of Records and/or (time, accel) pairs; each is searched in g, whatever
        unit it was read in (a pair of unknown unit as it is).
    ductility, damping: a number or a sequence of numbers.
    search, periods, tolerance, model, alpha, pdelta, law_params: as for spectrum(). The verified
        search (the default) runs one job per record and damping for all ductilities, which share
        its scan; the routine search one job per record, damping and ductility, each strength
        checked.
    jobs: worker threads; 0 (default) is default_jobs(), the cores this process may use. The
        results do not depend on it. threads= is the older name of the same keyword and still
        works; jobs= is preferred.

    Returns a list with one Spectrum per (record, damping, ductility), in this order: record by
    record as given; within a record, damping by damping as given; within a damping, ductility by
    ductility as given. Element ``(r * len(damping) + d) * len(ductility) + u`` is record r,
    damping d, ductility u, whatever order the threads finished in.

    Bad arguments raise TypeError/ValueError before anything runs. A job that fails while running
    (a sub-divided record too large to hold, memory exhausted) does not stop the others: with
    errors="raise" (default) a BatchError is raised once all jobs are done, carrying the failures
    and the full result list; with errors="keep" the list is returned with a FailedJob (which is
    falsy) in place of each failed spectrum.
    max_memory: working-set budget in MiB (None, the default: three quarters of the physical
    memory); when one record's prepared copy cannot fit, MemoryError names it with the figure
    before any job runs.

    The GIL is released while the batch runs.
    """
    if isinstance(records, (Record, str, bytes, _os.PathLike)) or not hasattr(records, "__iter__"):
        raise TypeError("records must be a sequence of Records and/or (time, accel) pairs")
    records = list(records)
    prepared = [_as_record(item, f"record {i}: ") for i, item in enumerate(records)]
    dampings = _check.values(damping, _check.damping, "damping")
    ductilities = _check.values(ductility, _check.ductility, "ductility")
    nsub = _check.nsub(nsub)
    jobs = _check.jobs(jobs, threads)
    engine = _check.choice(engine, "engine", ENGINES)
    kernel = _check.choice(kernel, "kernel", KERNELS)
    search = _check.choice(search, "search", SEARCHES)
    tolerance = _check.tolerance(tolerance)
    errors = _check.choice(errors, "errors", _core.batch_error_policies)
    if search == "routine":
        model = _check.choice(model, "model", MODELS)
        _check.routine_search(period_grid(periods).tolist(), tolerance, model, _check.number(alpha, "alpha"))
    model, alpha = _spring(model, alpha)
    law = _law(pdelta, law_params)
    budget = _check.max_memory(max_memory)
    for i, (t, _, _, name) in enumerate(prepared):
        _check.fits_memory(len(t), nsub, budget, name or f"record {i}")
    triples = [(t, a, unit or "") for t, a, unit, _ in prepared]

    results, failures = [], []

    def failed(r, xi, mu, error):
        job = FailedJob(record_index=r, record=prepared[r][3], damping=xi, ductility=mu, nsub=nsub, error=error)
        failures.append(job)
        results.append(job)

    if search == "routine":
        raw = _core.routine_batch(triples, nsub, dampings, ductilities, engine, kernel, jobs)
        order = ((r, xi, mu) for r in range(len(prepared)) for xi in dampings for mu in ductilities)
        for (r, xi, mu), (result, error) in zip(order, raw):
            _, _, unit, name = prepared[r]
            if result is None:
                failed(r, xi, mu, error)
            else:
                results.append(_spectrum(result, nsub=nsub, damping=xi, ductility=mu, engine=engine,
                                         unit=unit, record=name, record_index=r))
    else:
        grid = _np.asarray(period_grid(periods)).tolist()
        raw = _core.verified_batch(triples, nsub, dampings, ductilities, grid, tolerance, engine, kernel,
                                   model, alpha, jobs, **law)
        order = ((r, xi) for r in range(len(prepared)) for xi in dampings)
        for (r, xi), (per_ductility, error) in zip(order, raw):
            _, _, unit, name = prepared[r]
            for u, mu in enumerate(ductilities):
                if per_ductility is None:
                    failed(r, xi, mu, error)
                else:
                    results.append(_verified(per_ductility[u], nsub=nsub, damping=xi, ductility=mu,
                                             engine=engine, unit=unit, record=name, tolerance=tolerance,
                                             model=model, alpha=alpha, record_index=r))
    if failures and errors == "raise":
        raise BatchError(failures, results)
    return results


def elastic(time, accel=None, *, damping=DEFAULT_DAMPING, periods=None, points_per_interval=1,
            units=None):
    return _elastic(time, accel, damping=damping, periods=periods,
                    points_per_interval=points_per_interval, units=units, as_record=_as_record,
                    unit_name=_unit)


elastic.__doc__ = _elastic.__doc__


def measures(time, accel=None, *, units=None, bracket_threshold=0.05, konno_ohmachi_b=40.0):
    return _measures.measures(time, accel, units=units, bracket_threshold=bracket_threshold,
                              konno_ohmachi_b=konno_ohmachi_b, as_record=_as_record)


measures.__doc__ = _measures.measures.__doc__


def rotd(h1, h2, *, damping=DEFAULT_DAMPING, periods=None, units=None, angle_step=1.0):
    return _measures.rotd(h1, h2, damping=damping, periods=periods, units=units,
                          angle_step=angle_step, as_record=_as_record, period_grid=period_grid)


rotd.__doc__ = _measures.rotd.__doc__


def spectrum_pair(h1, h2, *, ductility, units=None, **options):
    return _pair.spectrum_pair(h1, h2, spectrum=spectrum, units=units, ductility=ductility, **options)


spectrum_pair.__doc__ = _pair.spectrum_pair.__doc__

def process(time, accel=None, *, resample=None, baseline="none", baseline_degree=None, taper=None, pad=None,
            highpass=None, lowpass=None, filter_order=4, units=None):
    return _process(time, accel, resample=resample, baseline=baseline, baseline_degree=baseline_degree,
                    taper=taper, pad=pad, highpass=highpass, lowpass=lowpass, filter_order=filter_order,
                    units=_unit(units), as_record=_as_record, make_record=Record)


process.__doc__ = _process.__doc__


def scale(records, *, target, range, method="lsq", at_period=None, suite_ratio=None, damping=DEFAULT_DAMPING,
          periods=None, units=None):
    return _scale(records, target=target, range=range, method=method, at_period=at_period,
                  suite_ratio=suite_ratio, damping=damping, periods=periods, units=_unit(units),
                  as_record=_as_record, elastic=elastic, period_grid=period_grid, unit_gravity=standard_gravity)


scale.__doc__ = _scale.__doc__


def elastic_spectra(records, *, damping=DEFAULT_DAMPING, periods=None, points_per_interval=1, jobs=0):
    """Elastic response spectra of many records on the pool, one record per job: the list
    ``[torvek.elastic(record, damping=..., periods=..., points_per_interval=...) for record in records]``,
    bit for bit, whatever `jobs` (0: default_jobs()). records: Records and/or (time, accel)
    pairs. A record that fails raises torvek.BatchError once all are done (its results keep the
    others, with a FailedJob in the failed one's place). The GIL is released while they run."""
    if isinstance(records, (Record, str, bytes, _os.PathLike)) or not hasattr(records, "__iter__"):
        raise TypeError("records must be a sequence of Records and/or (time, accel) pairs")
    prepared = [_as_record(item, f"record {i}: ") for i, item in enumerate(records)]
    damping = _check.damping(damping)
    if isinstance(points_per_interval, bool) or not isinstance(points_per_interval, int):
        raise TypeError(f"points_per_interval must be an integer, not {type(points_per_interval).__name__}")
    if not 1 <= points_per_interval <= 1000:
        raise ValueError(f"points_per_interval must be from 1 to 1000, not {points_per_interval}")
    grid = period_grid(periods)
    # The one units policy: computed on the records in g, given in the tables' units (_elastic.spectrum_of).
    raw = _core.elastic_batch([(t, _units.in_g(a, u)) for t, a, u, _ in prepared], damping, _np.asarray(grid).tolist(),
                              points_per_interval, _check.jobs(jobs))
    results, failures = [], []
    for r, ((_, _, unit, name), (result, error)) in enumerate(zip(prepared, raw)):
        if result is None:
            failed = FailedJob(record_index=r, record=name, damping=damping, ductility=float("nan"), nsub=0,
                               error=error)
            failures.append(failed)
            results.append(failed)
        else:
            results.append(_spectrum_of(result, unit, damping=damping, points_per_interval=points_per_interval,
                                        record=name))
    if failures:
        raise BatchError(failures, results)
    return results


def _record_from(result, units, strict=False):
    record = Record(**result)
    # What real motions reach (torvek/units_policy.hpp): outside it, most likely a unit slip.
    problem = _core.plausibility_problem(record.time, record.accel, record.unit or "")
    if problem and strict:
        raise ReadError(problem + " (refused by strict=True)", record.path or record.name, 0)
    if problem:
        _warnings.warn(f"{record.path or record.name}: {problem}", PlausibilityWarning, stacklevel=3)
    if not record.unit_from_file and units is None:
        # As the command line notes it: a file without a stated unit is read as g (plain columns),
        # which is right for most exchanged column files but silently wrong for the rest.
        told = f"read as {record.unit}" if record.unit else "its unit is not known, so Cy cannot be formed"
        _warnings.warn(f"{record.path or record.name}: the file does not state its acceleration unit; "
                       f"{told} (pass units='g', 'm/s2', 'cm/s2' or 'in/s2' to say which it is)",
                       UnitWarning, stacklevel=3)
    return record


def read_record(path, format=None, units=None, dt=None, column=1, max_input_size=256, input_wait=30.0,
                channel=1, strict=False):
    """Reads a ground-motion record file.

    format: None or "auto" to detect it from the content, or one of "peer" (PEER NGA .AT2),
        "cosmos" (COSMOS V2), "csmip" (CSMIP/CDMG V2), "smc" (USGS SMC), "knet" (K-NET/KiK-net),
        "esm" (ESM ASCII), "columns" (plain text: time and acceleration columns).
    units: the acceleration unit where the file does not state one ("g", "m/s2", "cm/s2",
        "in/s2"); a unit the file states wins. A file that states none, read without units=, is
        taken to be in g with a torvek.UnitWarning saying so.
    dt: the sample interval for a one-column file; without it, the one a header line states
        ("Time Step: 0.005").
    column: for plain columns, which acceleration column, counting from 1 = the first after the
        time column (as --column on the command line).
    max_input_size: the largest file read, in MiB (as --max-input-size); a larger one is refused.
    input_wait: seconds a FIFO or a device may give no data before the read is given up (as
        --input-wait).
    channel: for a file holding several channels (COSMOS, CSMIP), which one, counting from 1 (as
        --channel).
    strict: a record whose peak acceleration (above 5 g or below 1e-4 g in the unit read) or sample
        interval (outside 1e-4 .. 0.1 s) looks like a unit slip raises torvek.ReadError instead of
        the torvek.PlausibilityWarning it gets otherwise (as --strict).

    Returns a Record, its accelerations in the unit of the file (not converted). Raises
    FileNotFoundError for a missing file, IsADirectoryError for a directory and torvek.ReadError
    (a ValueError) with the reader's message, file and line for a file it cannot read (among them
    files beyond the input size limit, compressed or UTF-16 files). A FIFO or a device is read
    as a stream.
    """
    max_input_size = _check.max_input_size(max_input_size)
    input_wait = _check.positive(input_wait, "input_wait")
    path = _os.fspath(path)
    if isinstance(path, bytes):
        path = _os.fsdecode(path)
    if _os.path.isdir(path):
        raise IsADirectoryError(21, "is a directory, not a record file", path)
    if not _os.path.exists(path):
        raise FileNotFoundError(2, "no such record file", path)
    return _record_from(_core.read_record(path, *_read_options(format, units, dt, column),
                                          min(max_input_size, 2**44) << 20, input_wait,
                                          _check.column(channel, "channel")), units, strict)


def parse_record(content, name="<memory>", format=None, units=None, dt=None, column=1, channel=1,
                 strict=False):
    """Like read_record, for the content of a file held in memory (str or bytes)."""
    if isinstance(content, str):
        content = content.encode("utf-8")
    if not isinstance(content, (bytes, bytearray, memoryview)):
        raise TypeError(f"content must be str or bytes, not {type(content).__name__}")
    return _record_from(_core.parse_record(bytes(content), str(name),
                                           *_read_options(format, units, dt, column),
                                           _check.column(channel, "channel")), units, strict)


def read_suite(path, **read_options):
    """Reads the records of a suite list: a CSV file with a heading row naming its columns, one
    row per record, as ``torvek spectrum --suite`` reads it:

        file,unit,dt,column,channel,scale,component,station
        elcentro.txt,g,,,,,elc_ns,ELC
        ce36456.V2,,,,2,,ce_ch2,CE

    file (required; relative to the list's folder), unit (where the file states none), dt, column
    and channel (from 1), scale (every acceleration multiplied by it), component (the record's
    name in tables) and station (kept as Record.station). Empty cells take the defaults; blank
    lines and lines starting with # are skipped. read_options (format=, units=, dt=, column=,
    max_input_size=, input_wait=, channel=) apply to every row, under what the row states.

    Returns a list of Records. A bad list raises torvek.ReadError naming the list and its line; a
    record that cannot be read raises torvek.ReadError naming the list's line and the file's.
    """
    path = _os.fsdecode(_os.fspath(path))
    if not _os.path.exists(path):
        raise FileNotFoundError(2, "no such suite list", path)
    records = []
    for row in _core.read_suite(path):
        options = dict(read_options)
        for key in ("unit", "dt", "column", "channel"):
            if row[key] is not None:
                options["units" if key == "unit" else key] = row[key] + 1 if key in ("column", "channel") else row[key]
        try:
            record = read_record(row["file"], **options)
        except (ReadError, OSError) as error:
            raise ReadError(f"{row['file']}: {error}", path, row["line"]) from error
        accel = record.accel * row["scale"] if row["scale"] != 1.0 else record.accel
        records.append(Record(record.time, accel, unit=record.unit, name=row["component"] or record.name,
                              path=record.path, format=record.format, unit_from_file=record.unit_from_file,
                              description=record.description, station=row["station"]))
    return records


def read_suite_pairs(path, **read_options):
    """The pairs of horizontal components of a suite list, as ``--pair --suite`` takes them: the
    two rows sharing a station id, H1 the row that comes first, in the order of the stations'
    first rows.

    Returns a list of (station, h1, h2), h1 and h2 Records read as read_suite reads them. A list
    whose rows do not pair up (a row without a station, a station with one row or three) raises
    torvek.ReadError naming the list's line before any record is read.
    """
    path = _os.fsdecode(_os.fspath(path))
    if not _os.path.exists(path):
        raise FileNotFoundError(2, "no such suite list", path)
    pairs = _core.suite_pairs(path)
    records = read_suite(path, **read_options)
    return [(records[a].station, records[a], records[b]) for a, b in pairs]


def _read_options(format, units, dt, column):
    if format is not None and not isinstance(format, str):
        raise TypeError(f"format must be a string such as 'peer' or 'columns', not {type(format).__name__}")
    if units is not None and not isinstance(units, str):
        raise TypeError(f"units must be a string such as 'g' or 'm/s2', not {type(units).__name__}")
    if dt is not None:
        dt = _check.positive(dt, "dt")
    return format, units, dt, _check.column(column)
