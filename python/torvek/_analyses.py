"""Inelastic analyses: the response history of one oscillator and constant-strength spectra.

Both take the spring law as a parameter: "epp" (the strength search's elastic-perfectly-plastic
spring, post-yield tangent 0.001 per unit mass; the default), "bilinear" (kinematic hardening,
post-yield stiffness alpha k; alpha = 0 is exactly elastic-perfectly-plastic) or "clough"
(peak-oriented stiffness-degrading, on the bilinear backbone of alpha).

Units follow the one units policy (torvek/units_policy.hpp), as the command line's tables: response()
and ductility() analyse the record in g and report strengths, accelerations and spring forces per unit
mass in m/s2 (strength= is given in m/s2 too), Cy in g, displacements in m, velocities in m/s and
energies per unit mass in m2/s2, whatever unit the record was read in (`input_unit`), so the same
motion in any unit gives the same numbers. A record whose unit is not known is analysed as its
numbers are, and its results keep them (unit None). extras() gives the same units for a spectrum
searched in g.
"""

import math as _math
from dataclasses import dataclass as _dataclass

import numpy as _np

from . import _core
from . import _units
from . import _validate as _check

# The spring-law registry of the library: every law's name, description and rules, the default first.
SPRING_LAWS = {law["name"]: law for law in _core.spring_laws()}
MODELS = tuple(SPRING_LAWS)


def _strength(strength, cy, R, plural, ductility=None):
    given = [(name, v) for name, v in (("strength", strength), ("cy", cy), ("R", R), ("ductility", ductility))
             if v is not None]
    if len(given) != 1:
        what = "strengths one way: strength=, cy= or R=" if plural else \
            "strength one way: strength=, cy=, R= or ductility="
        raise TypeError(f"give the {what}")
    return given[0]


def _positive(value, name):
    return _check.positive(value, name)


def _spring(model, alpha):
    model = _check.choice(model, "model", MODELS)
    return model, _check.alpha(model, alpha)


def _law(pdelta, law_params):
    """pdelta and law_params as the core takes them (it checks their ranges against the law's
    registry entry: SPRING_LAWS[model]["parameters"])."""
    pdelta = _check.number(pdelta, "pdelta")
    if law_params is None:
        return {"pdelta": pdelta, "law_params": {}}
    if not hasattr(law_params, "items"):
        raise TypeError("law_params must be a mapping of parameter names to numbers, e.g. "
                        "{'cap_ductility': 4}")
    params = {}
    for name, value in law_params.items():
        if not isinstance(name, str):
            raise TypeError(f"law_params: the name {name!r} is not a string")
        params[name] = _check.number(value, f"law_params[{name!r}]")
    return {"pdelta": pdelta, "law_params": params}


def _gravity(measure, unit):
    """Standard gravity in the unit the record is analysed in: g (1), the record's unit known."""
    if measure == "cy" and unit is None:
        raise ValueError("cy needs the record's unit: pass a Record that has one, or units=")
    return 1.0


def _given(measure, value, unit):
    """A strength value as the analysis of the record in g takes it: strength= from m/s2 into g."""
    return _units.strength_in_g(value, unit) if measure == "strength" else value


@_dataclass(frozen=True, eq=False)
class ResponseHistory:
    """One oscillator's history, one entry per step of the prepared record (numpy arrays), and
    its summary."""

    time: _np.ndarray
    ground_acceleration: _np.ndarray
    displacement: _np.ndarray
    velocity: _np.ndarray
    absolute_acceleration: _np.ndarray
    spring_force: _np.ndarray
    plastic_displacement: _np.ndarray
    input_energy: _np.ndarray
    kinetic_energy: _np.ndarray
    damping_energy: _np.ndarray
    hysteretic_energy: _np.ndarray
    strain_energy: _np.ndarray
    period: float
    omega_squared: float
    damping_coefficient: float
    elastic_strength: float       # Fe, the strength that keeps the oscillator elastic
    yield_strength: float         # Fy
    yield_displacement: float     # Fy / omega^2
    peak_displacement: float
    ductility: float
    residual_displacement: float  # plastic displacement at the end of the record
    yield_excursions: int
    peak_spring_force: float
    energy_balance_error: float   # worst |input - held| over the largest input energy
    model: str = "epp"
    alpha: float = 0.0
    damping: float = 0.05
    unit: str = None        # of strengths, accelerations and forces: "m/s2" (None: the record's unknown unit)
    record: str = ""
    input_unit: str = None  # the unit the record was read in, when known


@_dataclass(frozen=True, eq=False)
class DuctilitySpectrum:
    """Ductility demands of given strengths: 1-D `period` and `values`, and 2-D arrays shaped
    (len(period), len(values))."""

    period: _np.ndarray
    values: _np.ndarray
    measure: str                  # "R", "cy" or "strength": what `values` are
    strength: _np.ndarray
    elastic_strength: _np.ndarray
    yield_displacement: _np.ndarray
    ductility: _np.ndarray        # NaN where Fy is 0 (a record that leaves the oscillator at rest)
    peak_displacement: _np.ndarray
    residual_displacement: _np.ndarray
    hysteretic_energy: _np.ndarray
    input_energy: _np.ndarray
    yield_excursions: _np.ndarray
    inelastic_ratio: _np.ndarray  # C = peak inelastic / peak elastic displacement = mu dy / Sd
    prepared_points: int
    model: str = "epp"
    alpha: float = 0.0
    damping: float = 0.05
    unit: str = None              # of strength and elastic_strength: "m/s2" (None: the record's
                                  # unit is not known)
    record: str = ""
    input_unit: str = None        # the unit the record was read in, when known
    cy: _np.ndarray = None        # Fy / g, where the record's unit is known


def response(record, accel=None, *, period, damping=_core.default_damping, strength=None, cy=None, R=None, ductility=None,
             model=_core.default_model, alpha=0.0, nsub=_core.default_nsub, units=None, pdelta=0.0, law_params=None,
             max_memory=None):
    """The response history of one inelastic oscillator of unit mass.

    ``response(record, period=0.5, R=4)`` or ``response(time, accel, period=0.5, cy=0.2, units="g")``.

    period: natural period (s, > 0). damping: fraction of critical (default 0.05).
    The strength one way: strength= (Fy per unit mass, m/s2; the record's unknown unit for a record
    without one), cy= (Fy = Cy g; needs the record's unit), R= (Fy = Fe / R, Fe the strength that keeps the oscillator elastic) or
    ductility= (Fy from the verified strength search for that ductility, with the same model).
    model: a name of MODELS, "epp" (default), "bilinear", "clough", "imk", "imk-pinching", "flag";
    alpha: post-yield stiffness ratio (every law but epp). nsub: sub-steps per sample interval
    (default 10). pdelta: P-Delta stability coefficient theta (0 <= theta < 1, not for epp): the
    spring force loses theta k u. law_params: the law's own parameters by name, e.g.
    {"cap_ductility": 4, "residual": 0.2} (ranges and defaults:
    torvek._analyses.SPRING_LAWS[model]["parameters"]).
    max_memory: working-set budget in MiB (None, the default: three quarters of the physical
        memory); a record whose prepared copy cannot fit raises MemoryError, with the figure,
        before anything is computed.
    """
    from . import _as_record, _unit  # the package's own record handling
    if accel is None:
        t, a, unit, name = _as_record(record, units=_unit(units))
    else:
        t, a = _check.record_arrays(record, accel)
        unit, name = _unit(units), ""
    period = _positive(period, "period")
    damping = _check.damping(damping)
    nsub = _check.nsub(nsub)
    model, alpha = _spring(model, alpha)
    measure, value = _strength(strength, cy, R, plural=False, ductility=ductility)
    value = _positive(value, measure)
    _check.fits_memory(len(t), nsub, _check.max_memory(max_memory), name or "record",
                       _core.response_history_columns)
    out = _core.response(t, _units.in_g(a, unit), period, damping, measure, _given(measure, value, unit),
                         _gravity(measure, unit), nsub, model, alpha, **_law(pdelta, law_params))
    return _response_result(out, model, alpha, damping, unit, name)


def _response_result(out, model, alpha, damping, unit, name):
    """The ResponseHistory of the core's fields for a record analysed in g (unit known) or as its
    numbers are: the single-record call's and the batch's one way of building it."""
    return ResponseHistory(model=model, alpha=alpha, damping=damping, unit=unit and _units.STRENGTH_UNIT,
                           input_unit=unit, record=name, **_units.table_units(out, unit))


def ductility(record, accel=None, *, R=None, cy=None, strength=None, damping=_core.default_damping, periods=None,
              model=_core.default_model, alpha=0.0, nsub=_core.default_nsub, jobs=0, units=None, threads=None, pdelta=0.0,
              law_params=None, max_memory=None):
    """Constant-strength spectrum: the ductility demand at each period for given strengths.

    ``ductility(record, R=[2, 4, 6])`` or ``ductility(record, cy=0.1, periods=[0.5, 1, 2])``.

    R=, cy= or strength=: a number or a sequence (each > 0). periods: seconds, strictly increasing
    (default: the routine's 400 periods 0.01 ... 4.00 s). Other arguments as for response();
    jobs: worker threads (0, the default: torvek.default_jobs()); threads= is its older name, still
    accepted; jobs= is preferred.
    max_memory: working-set budget in MiB (None, the default: three quarters of the physical
        memory); a record whose prepared copy cannot fit raises MemoryError, with the figure,
        before anything is computed.
    """
    from . import _as_record, _unit
    if accel is None:
        t, a, unit, name = _as_record(record, units=_unit(units))
    else:
        t, a = _check.record_arrays(record, accel)
        unit, name = _unit(units), ""
    measure, values = _strength(strength, cy, R, plural=True)
    values = _check.values(values, lambda v: _positive(v, measure), measure)
    damping = _check.damping(damping)
    nsub = _check.nsub(nsub)
    model, alpha = _spring(model, alpha)
    jobs = _check.jobs(jobs, threads)
    if periods is None:
        grid = []
    else:
        grid = _check.values(periods, lambda v: _positive(v, "periods"), "periods")
        if any(b <= a for a, b in zip(grid, grid[1:])):
            raise ValueError("periods must be strictly increasing")
    _check.fits_memory(len(t), nsub, _check.max_memory(max_memory), name or "record")
    out = _core.ductility(t, _units.in_g(a, unit), measure, [_given(measure, v, unit) for v in values],
                          _gravity(measure, unit), damping, nsub, model, alpha, grid, jobs, **_law(pdelta, law_params))
    return _ductility_result(out, values, measure, model, alpha, damping, unit, name)


def _ductility_result(out, values, measure, model, alpha, damping, unit, name):
    """The DuctilitySpectrum of the core's flat period-major fields (the single-record call's and
    the batch's one way of building it)."""
    n = len(values)
    # Analysed on the record in g: its strengths are the strength coefficients.
    cy = out["strength"].reshape(-1, n).copy() if unit else None
    shaped = {k: (v.reshape(-1, n) if isinstance(v, _np.ndarray) else v)
              for k, v in _units.table_units(out, unit).items()}
    period = shaped.pop("period")[:, 0].copy()
    return DuctilitySpectrum(period=period, values=_np.asarray(values, dtype=_np.float64), measure=measure,
                             model=model, alpha=alpha, damping=damping, unit=unit and _units.STRENGTH_UNIT,
                             input_unit=unit, record=name, cy=cy, **shaped)


def extras(record, spectrum, *, model=_core.default_model, alpha=0.0, jobs=0, threads=None, pdelta=0.0, law_params=None):
    """Per-period extras of a strength spectrum: one integration at each period's strength.

    ``extras(record, torvek.spectrum(record, ductility=4))``: the record the spectrum was computed
    from (a Record, taken in g as the searches took it, or a (time, accel) pair in the unit of the
    spectrum's strengths) and the spectrum. Returns a DuctilitySpectrum whose arrays are shaped (periods, 1), in
    the tables' units for a spectrum searched in g (strengths in m/s2 with cy, lengths in m, energies
    in m2/s2, as `torvek spectrum --extras`): the demand at each
    strength (for the verified search's strengths on the epp model, exactly its `achieved`), the
    residual displacement, the hysteretic and input energy, the yield excursions and C = mu dy / Sd.
    Periods without a strength have NaN there (and 0 excursions). jobs: worker threads (0, the
    default: torvek.default_jobs()); threads= is its older name, still accepted; jobs= is preferred.
    """
    from . import _as_record
    t, a, unit, name = _as_record(record)
    a, periods, strengths = _extras_inputs(a, unit, spectrum)
    model, alpha = _spring(model, alpha)
    jobs = _check.jobs(jobs, threads)
    out = _core.demands(t, a, periods.tolist(), strengths.tolist(), float(spectrum.damping), int(spectrum.nsub),
                        model, alpha, jobs, **_law(pdelta, law_params))
    return _extras_result(out, spectrum, strengths, model, alpha, unit, name)


def _extras_inputs(a, unit, spectrum, what="spectrum"):
    """The accelerations extras integrate (in g where the spectrum was searched on the record in g,
    as the units policy has it) and the spectrum's periods and strengths."""
    if unit and spectrum.unit == _units.ANALYSED_UNIT:
        a = _core.accelerations_in_g(a, unit)
    periods = _np.asarray(spectrum.period, dtype=_np.float64)
    strengths = _np.asarray(spectrum.strength, dtype=_np.float64)
    if periods.shape != strengths.shape or periods.ndim != 1:
        raise ValueError(f"{what} must have one strength per period")
    return a, periods, strengths


def _extras_result(out, spectrum, strengths, model, alpha, unit, name):
    """The DuctilitySpectrum of the core's extras fields (the single-record call's and the batch's
    one way of building it)."""
    searched_in_g = spectrum.unit == _units.ANALYSED_UNIT
    if searched_in_g:
        # In the tables' units, as `torvek spectrum --extras` writes them.
        out = _units.table_units(out, spectrum.unit)
        unit, input_unit, cy = _units.STRENGTH_UNIT, unit or spectrum.input_unit, strengths.reshape(-1, 1).copy()
    else:
        input_unit, cy = unit, None
    shaped = {k: (v.reshape(-1, 1) if isinstance(v, _np.ndarray) else v) for k, v in out.items()}
    period = shaped.pop("period")[:, 0].copy()
    return DuctilitySpectrum(period=period, values=_np.asarray([_np.nan]), measure="strength", model=model,
                             alpha=alpha, damping=float(spectrum.damping), unit=unit, record=name,
                             input_unit=input_unit, cy=cy, **shaped)


@_dataclass(frozen=True, eq=False)
class CollapseSpectrum:
    """Collapse capacity per period (1-D numpy arrays): the highest standing R found, its
    strength Fe / R, the lowest collapsing R found (NaN unless status is "found"), the ductility
    demand at R, the status and the integrations the search spent."""

    period: _np.ndarray
    elastic_strength: _np.ndarray
    R: _np.ndarray
    strength: _np.ndarray
    collapsing_R: _np.ndarray
    ductility: _np.ndarray
    integrations: _np.ndarray
    status: _np.ndarray  # "found", "standing", "collapses_when_elastic", "no_motion"
    model: str = "imk"
    alpha: float = 0.0
    pdelta: float = 0.0
    law_params: dict = None
    damping: float = 0.05
    unit: str = None              # of elastic_strength and strength: m/s2 where the record's unit is known
    record: str = ""
    input_unit: str = None        # the unit the record was read in, when known
    cy: _np.ndarray = None        # strength / g, where the record's unit is known


def collapse(record, accel=None, *, periods=None, damping=_core.default_damping, model="imk", alpha=0.0,
             pdelta=0.0, law_params=None, nsub=_core.default_nsub, highest_R=100.0, resolution=0.005, jobs=0,
             units=None, max_memory=None):
    """Collapse-capacity spectrum: per period the highest R (lowest strength Fe / R) at which the
    oscillator still does not collapse under the record.

    ``collapse(record, model="imk", alpha=0.05, law_params={"cap_ductility": 4}, pdelta=0.02)``.

    Collapse is the spring losing its resistance: for "imk" and "imk-pinching" the force reaching
    zero on the post-capping branch (residual 0), the drift passing the ultimate displacement or an
    energy capacity spent; under pdelta on any law, the gravity load overcoming the yielding spring.
    Strengths Fe 0.9^j down to Fe / highest_R are scanned; the first collapse and the strength
    before it are bisected (geometrically in R) until collapsing_R / R - 1 <= resolution.
    periods: seconds, strictly increasing (default the routine's 400). Other arguments as for
    response() and ductility().
    max_memory: working-set budget in MiB (None, the default: three quarters of the physical
        memory); a record whose prepared copy cannot fit raises MemoryError, with the figure,
        before anything is computed.
    """
    from . import _as_record, _unit
    if accel is None:
        t, a, unit, name = _as_record(record, units=_unit(units))
    else:
        t, a = _check.record_arrays(record, accel)
        unit, name = _unit(units), ""
    damping = _check.damping(damping)
    nsub = _check.nsub(nsub)
    model, alpha = _spring(model, alpha)
    law = _law(pdelta, law_params)
    jobs = _check.jobs(jobs)
    highest_R = _check.number(highest_R, "highest_R")
    resolution = _check.number(resolution, "resolution")
    if periods is None:
        grid = []
    else:
        grid = _check.values(periods, lambda v: _positive(v, "periods"), "periods")
        if any(b <= a for a, b in zip(grid, grid[1:])):
            raise ValueError("periods must be strictly increasing")
    _check.fits_memory(len(t), nsub, _check.max_memory(max_memory), name or "record")
    out = _core.collapse(t, _units.in_g(a, unit), damping, nsub, model, alpha, grid, highest_R, resolution, jobs,
                         **law)
    status = _np.array(out.pop("status"), dtype=object)
    # Searched on the record in g: its strengths are the strength coefficients.
    cy = _np.asarray(out["strength"]).copy() if unit else None
    return CollapseSpectrum(status=status, model=model, alpha=alpha, pdelta=law["pdelta"],
                            law_params=dict(law["law_params"]), damping=damping,
                            unit=unit and _units.STRENGTH_UNIT, input_unit=unit, record=name, cy=cy,
                            **_units.table_units(out, unit))
