"""Scaling records to a target spectrum: a factor per record, and one for the suite."""

import csv
import os
from dataclasses import dataclass

import numpy as np

from . import _core
from . import _validate as _check

METHODS = tuple(_core.scale_methods)  # "lsq", "period"


@dataclass(frozen=True, eq=False)
class ScaleResult:
    """The factors of a suite against a target; one entry per record in the arrays of factors.

    scale: what to multiply each record by (individual_scale x suite_factor).
    misfit: RMS over the range of ln(scale PSA / target); mean_ratio the exp of its mean;
    min_ratio, max_ratio: the extremes of scale PSA / target over the range.
    periods, target_sa, mean_sa, in_range: the grid, the target, the scaled suite's mean PSA and
    whether each period is in the range; psa: each record's unscaled PSA (g), shape (records, periods).
    """

    records: tuple
    files: tuple
    scale: np.ndarray
    individual_scale: np.ndarray
    suite_factor: float
    misfit: np.ndarray
    mean_ratio: np.ndarray
    min_ratio: np.ndarray
    max_ratio: np.ndarray
    min_mean_ratio: float
    periods: np.ndarray
    target_sa: np.ndarray
    mean_sa: np.ndarray
    in_range: np.ndarray
    psa: np.ndarray
    target: str
    damping: float

    def write_factors(self, path):
        """Writes "file,scale" and a row per record (the record's path, its factor): the columns a
        suite list takes, the same file as the command line's --factors."""
        with open(path, "w", newline="", encoding="utf-8") as out:
            writer = csv.writer(out, lineterminator="\n")
            writer.writerow(["file", "scale"])
            for f, s in zip(self.files, self.scale):
                writer.writerow([f, repr(float(s))])


def _target(target, damping):
    if isinstance(target, os.PathLike):
        target = os.fspath(target)
    if isinstance(target, str):
        return _core.parse_target(target, damping)
    try:
        periods, sa = target
    except (TypeError, ValueError):
        raise TypeError("target must be 'asce7:SDS:SD1:TL', 'ec8:AG:GROUND[:S]', a file of period, Sa "
                        "or a (periods, sa) pair") from None
    return _core.table_target(_check.series(periods, "target periods"), _check.series(sa, "target sa"),
                              "target table")


def scale(records, *, target, range, method="lsq", at_period=None, suite_ratio=None, damping=0.05,
          periods=None, units=None, as_record=None, elastic=None, period_grid=None, unit_gravity=None):
    """Factors that scale records to a target spectrum (PSA in g at `damping`).

    records: Records or (time, accel) pairs (units= for pairs, in the unit of their accelerations).
    target: "asce7:SDS:SD1:TL", "ec8:AG:GROUND[:S]" (EC8 type 1, ground type A to E, ag in g), a
        path of a table of period (s) and Sa (g), or a (periods, sa) pair; the command line's
        --target.
    range: (tmin, tmax), the periods over which records are fitted and checked.
    method: "lsq" (the factor minimising the squared log residuals over the range) or "period"
        (target / PSA at at_period).
    suite_ratio: when given, every factor is multiplied by one suite factor so that the mean of
        the scaled spectra is at or above suite_ratio x target over the range, touching it once.
    periods: the grid (anything period_grid takes; default the routine's 400), to which the ends
        of the range and at_period are added.

    Returns a ScaleResult. Raises ValueError for what the rules refuse (and TypeError for a wrong
    type).
    """
    damping = _check.damping(damping)
    _check.choice(method, "method", METHODS)
    try:
        tmin, tmax = range
    except (TypeError, ValueError):
        raise TypeError("range must be a (tmin, tmax) pair of periods") from None
    tmin, tmax = _check.positive(tmin, "range"), _check.positive(tmax, "range")
    if not tmax > tmin:
        raise ValueError(f"range: {tmin:g} to {tmax:g} s does not run upwards")
    at = 0.0
    if method == "period":
        if at_period is None:
            raise ValueError("method 'period' needs at_period")
        at = _check.positive(at_period, "at_period")
    elif at_period is not None:
        raise ValueError("at_period is for method 'period'")
    ratio = 0.0 if suite_ratio is None else _check.positive(suite_ratio, "suite_ratio")
    spectrum = _target(target, damping)
    grid = set(float(p) for p in period_grid(periods))
    grid.update([tmin, tmax] + ([at] if at else []))
    grid = np.array(sorted(grid))
    names, files, psa = [], [], []
    for i, item in enumerate(records):
        t, a, unit, name = as_record(item, where=f"records[{i}]: ", units=units)
        if unit is None:
            raise ValueError(f"records[{i}]: its unit is not known; pass units= so that PSA is in g")
        s = elastic(t, a, damping=damping, periods=grid)
        psa.append(s.psa / unit_gravity(unit))
        names.append(name)
        files.append(str(getattr(item, "path", "") or name))
    if not psa:
        raise ValueError("records: no record to scale")
    r = _core.scale_to_target(grid, psa, spectrum, method, at, tmin, tmax, ratio)
    return ScaleResult(records=tuple(names), files=tuple(files), suite_factor=float(r["suite_factor"]),
                       min_mean_ratio=float(r["min_mean_ratio"]), periods=grid,
                       in_range=np.asarray(r["in_range"], dtype=bool), psa=np.array(psa),
                       target=spectrum.description, damping=damping,
                       **{k: r[k] for k in ("scale", "individual_scale", "misfit", "mean_ratio", "min_ratio",
                                            "max_ratio", "target_sa", "mean_sa")})
