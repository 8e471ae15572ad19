"""Elastic response spectra and period grids."""

import os
from dataclasses import dataclass

import numpy as np

from . import _core
from . import _units
from . import _validate as _check


def period_grid(periods=None):
    """The periods (s) of a grid, as a float64 array, strictly increasing.

    periods: None or "routine" for the routine's 400 periods (0.01 s to 4.00 s, the single-precision
        values widened to float64, as TORVEK stores them); a string in the command line's --periods
        syntax ("0.05:5:0.05" a range with a step, "log:0.01:10:100" log-spaced, "0.1,0.2,0.5" a
        list, "@periods.txt" a file with one period per line); or a sequence of numbers. Any period
        above 0 is allowed, beyond 4 s too.

    Raises ValueError naming the problem (for a file, its name and line).
    """
    if periods is None:
        return _core.routine_periods()
    if isinstance(periods, os.PathLike):
        periods = "@" + os.fspath(periods)
    if isinstance(periods, str):
        return _core.period_grid(periods)
    if isinstance(periods, (bytes, bytearray)):
        raise TypeError("periods must be a string, a path or a sequence of numbers, not bytes")
    values = _check.series(np.atleast_1d(np.asarray(periods)) if np.isscalar(periods) else periods, "periods")
    return _core.check_periods(values)


def format_period(period):
    """A period as its shortest decimal: the routine's first period prints as "0.01", not
    "0.009999999776482582". For a period that is a single-precision number (every period of the
    routine grid) the exact value is numpy.float32(text) widened; for any other, float(text)."""
    return _core.format_period(float(period))


@dataclass(frozen=True, eq=False)
class ElasticSpectrum:
    """An elastic response spectrum: one entry per period of the grid, shortest first.

    Units follow the one units policy (torvek/units_policy.hpp), as `torvek elastic`'s table: the
    spectrum is computed on the record in g, so sd is in m, psv and sv in m/s, psa and sa in g
    (`unit` "g"), whatever unit the record was read in (`input_unit`). For a record whose unit is
    not known (unit None) the numbers are as computed on its samples: sd in its unit times s^2.
    """

    period: np.ndarray   # s
    sd: np.ndarray       # peak |relative displacement|
    psv: np.ndarray      # omega * sd
    psa: np.ndarray      # omega^2 * sd
    sa: np.ndarray       # peak |absolute acceleration|
    sv: np.ndarray       # peak |relative velocity|
    damping: float
    points_per_interval: int = 1
    unit: str = None     # unit of psa and sa: "g", or None when the record's unit is not known
    record: str = ""
    input_unit: str = None  # the unit the record was read in, when known

    def __len__(self):
        return int(self.period.size)

    def __repr__(self):
        name = f"{self.record!r}, " if self.record else ""
        return (f"ElasticSpectrum({name}damping={self.damping:g}, {self.period.size} periods "
                f"{self.period[0]:g}..{self.period[-1]:g} s)")


def elastic(time, accel=None, *, damping=_core.default_damping, periods=None, points_per_interval=1, units=None,
            as_record=None, unit_name=None):
    """The elastic response spectrum of one record.

    ``elastic(time, accel)`` or ``elastic(record)``.

    time, accel: sample times (s, increasing, possibly uneven) and ground accelerations.
    damping: viscous damping ratio, 0 <= damping < 1 (default 0.05).
    periods: the grid, anything period_grid() takes (default: the routine's 400 periods).
    points_per_interval: 1 (default) takes the peaks at the samples; N > 1 also at N - 1 instants
        inside every sample interval, from the same exact solution.
    units: the unit of accel when it is not a Record's. The spectrum is computed on the record in
        g and given in m, m/s and g whatever the unit (see ElasticSpectrum).

    The oscillator is stepped by the exact solution for ground acceleration varying linearly
    between samples (no sub-steps, no integration error). The GIL is released while it runs.
    """
    if accel is None:
        t, a, unit, name = as_record(time, units=unit_name(units))
    else:
        t, a = _check.record_arrays(time, accel)
        unit, name = unit_name(units), ""
    damping = _check.damping(damping)  # the front ends' common policy: 0 <= damping < 1
    if isinstance(points_per_interval, bool) or not isinstance(points_per_interval, (int, np.integer)):
        raise TypeError(f"points_per_interval must be an integer, not {type(points_per_interval).__name__}")
    if not 1 <= int(points_per_interval) <= 1000:
        raise ValueError(f"points_per_interval must be from 1 to 1000, not {points_per_interval}")
    grid = period_grid(periods)
    result = _core.elastic(t, _units.in_g(a, unit), damping, grid, int(points_per_interval))
    return spectrum_of(result, unit, damping=damping, points_per_interval=int(points_per_interval), record=name)


def spectrum_of(result, unit, **fields):
    """The ElasticSpectrum of a core result computed on the record in g (see _units.in_g), in the
    tables' units; `unit` is the record's."""
    return ElasticSpectrum(unit=_units.ANALYSED_UNIT if unit else None, input_unit=unit, **fields,
                           **_units.table_units(result, unit))
