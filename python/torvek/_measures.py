"""Intensity measures of a record and the rotated spectra (RotD50, RotD100) of a pair."""

from dataclasses import dataclass, field

import numpy as np

from . import _core
from . import _validate as _check

# (name, unit, meaning) of every scalar measure, in the command line's column order.
MEASURE_COLUMNS = tuple(_core.measure_columns())
MEASURE_UNITS = {name: unit for name, unit, _ in MEASURE_COLUMNS}


def _in_g(accel, unit, what):
    if unit is None:
        raise ValueError(f"{what} needs the record's unit: pass a Record that has one, or units= "
                         f"('g', 'm/s2', 'cm/s2', 'in/s2')")
    return np.asarray(accel, dtype=np.float64) / _core.standard_gravity(unit)


@dataclass(frozen=True, eq=False)
class IntensityMeasures:
    """The intensity measures of one record, in the units of MEASURE_UNITS (pga g, pgv m/s, pgd m,
    arias m/s, cav m/s, spectrum_intensity m, durations, times and mean_period s), and the curves
    behind them: velocity (m/s), displacement (m) and husid (0..1) at each sample, the Fourier
    amplitude spectrum (Hz, m/s) and its Konno-Ohmachi smoothing."""

    record: str
    pga: float
    pga_time: float
    pgv: float
    pgd: float
    arias: float
    d5_75: float
    d5_95: float
    t5: float
    t75: float
    t95: float
    bracketed: float
    bracket_threshold: float
    cav: float
    spectrum_intensity: float
    mean_period: float
    time: np.ndarray = field(repr=False)
    velocity: np.ndarray = field(repr=False)
    displacement: np.ndarray = field(repr=False)
    husid: np.ndarray = field(repr=False)
    fourier_frequency: np.ndarray = field(repr=False)
    fourier_amplitude: np.ndarray = field(repr=False)
    smooth_frequency: np.ndarray = field(repr=False)
    smooth_amplitude: np.ndarray = field(repr=False)
    fourier_note: str = ""  # why there is no Fourier spectrum (unevenly sampled), or ""
    konno_ohmachi_b: float = 40.0

    def as_dict(self):
        """The scalar measures by name, in the tables' order."""
        return {name: getattr(self, name) for name, _, _ in MEASURE_COLUMNS}


def measures(time, accel=None, *, units=None, bracket_threshold=0.05, konno_ohmachi_b=40.0,
             as_record=None):
    """The intensity measures of one record: ``measures(record)`` or
    ``measures(time, accel, units="g")``.

    units: the unit of accel when it is not a Record's (needed: PGV, Arias intensity and the rest
        are in SI units, so the accelerations are taken in g first, as the command line does).
    bracket_threshold: level of |a| in g of the bracketed duration (default 0.05 g).
    konno_ohmachi_b: bandwidth coefficient of the Fourier spectrum's smoothing (default 40).

    The record is the acceleration varying linearly between samples, from rest; every integral is
    that of it, exactly. See docs/python.md for the definitions.
    """
    if accel is None:
        t, a, unit, name = as_record(time, units=units)
    else:
        t, a = _check.record_arrays(time, accel)
        unit, name = units, ""
    threshold = _check.positive(bracket_threshold, "bracket_threshold")
    b = _check.positive(konno_ohmachi_b, "konno_ohmachi_b")
    result = _core.measures(t, _in_g(a, unit, "measures"), threshold, b)
    return IntensityMeasures(record=name, time=np.asarray(t, dtype=np.float64), konno_ohmachi_b=b,
                             **result)


@dataclass(frozen=True, eq=False)
class RotatedSpectrum:
    """Orientation-independent PSA (g) of two horizontal components, one entry per period:
    each component's own, their geometric mean, RotD50 and RotD100 (with its angle, degrees from
    H1 towards H2)."""

    period: np.ndarray
    psa_h1: np.ndarray
    psa_h2: np.ndarray
    geometric_mean: np.ndarray
    rotd50: np.ndarray
    rotd100: np.ndarray
    rotd100_angle: np.ndarray
    damping: float
    angle_step: float
    records: tuple = ()

    def __len__(self):
        return int(self.period.size)


def rotd(h1, h2, *, damping, periods, units=None, angle_step=1.0, as_record=None, period_grid=None):
    """RotD50, RotD100 and the geometric mean of two horizontal components of one station.

    h1, h2: Records or (time, accel) pairs sampled at the same times (a pair of unequal length or
        time step is refused with a ValueError saying where they differ).
    units: the unit of components that are not Records with one; PSA comes out in g.
    angle_step: degrees between the rotation angles, 0 < step <= 90 (default 1).
    """
    t1, a1, u1, n1 = as_record(h1, "h1: ", units=units)
    t2, a2, u2, n2 = as_record(h2, "h2: ", units=units)
    problem = _core.pair_problem(t1, t2)
    if problem:
        raise ValueError(problem)
    damping = _check.damping(damping)
    step = _check.positive(angle_step, "angle_step")
    grid = period_grid(periods)
    result = _core.rotated_spectrum(t1, _in_g(a1, u1, "rotd"), _in_g(a2, u2, "rotd"), damping, grid,
                                    step)
    return RotatedSpectrum(damping=damping, angle_step=step, records=(n1, n2), **result)
