"""Statistics of a suite of records: per damping, ductility and period, how the records' strengths,
strength coefficients, reduction factors, displacements, displacement ratios and pseudo-accelerations
are spread (the same table as `torvek spectrum --summary`). The statistics, the quantities and the
numbers are the core's (torvek/suite_statistics.hpp), read through the module."""

import numpy as np

from . import _core

STATISTICS = tuple(_core.statistic_names())
QUANTITIES = tuple(q["name"] for q in _core.summary_quantities())


def describe(values):
    """(count, mean, median, geometric mean, log standard deviation, 16th and 84th percentiles) of
    the values, NaN left out: the command line's statistics (torvek/suite_statistics.hpp). The
    geometric mean is exp(mean ln x) and the log standard deviation the sample standard deviation
    of ln x (n - 1 in the denominator); both are NaN unless every value is above zero, the latter
    also for a single value. Percentiles interpolate linearly between order statistics. Everything
    but the count is NaN when there is no value."""
    return _core.describe(np.asarray(values, dtype=np.float64))


def _columns_of(data):
    """The long table as a dict of numpy columns, from to_table's dict, a list of Spectrum objects
    or a pandas DataFrame."""
    from . import to_table

    if isinstance(data, dict):
        return {name: np.asarray(values) for name, values in data.items()}
    if hasattr(data, "columns") and hasattr(data, "to_numpy"):  # a DataFrame
        return {name: data[name].to_numpy() for name in data.columns}
    return to_table(data)


def summarize(data):
    """Statistics over the records of a suite, per damping x ductility x period.

    data: the long table of :func:`torvek.to_table` (or its DataFrame from :func:`torvek.to_pandas`),
        or the list of spectra itself.

    Returns a dict of numpy columns, one row per damping, ductility and nominal period (dampings
    and ductilities in the order they first appear, periods ascending):
      damping, ductility, period (nominal, the shortest decimal), records (spectra in the group),
      count (records whose search found a strength there), unit (when every record has the same
      one), then for strength (only when the records share one unit), cy, R, dy, du, C (= du / Sd),
      psa (ductility x Cy, in g) and sd (R dy; R, C and sd only when the table has reduction
      factors): <quantity>_mean, _median, _gmean, _logstd, _p16, _p84, and R_count.

    Only strengths whose status is "found" (their integrated demand inside the band) enter the
    statistics; off-target and unsolved periods are left out, and ``count`` says how many are in.
    ``torvek.to_pandas(torvek.summarize(table))`` makes a DataFrame of it.
    """
    table = _columns_of(data)
    needed = {"damping", "ductility", "nominal_period", "strength", "cy", "dy", "du", "R", "unit"}
    missing = needed - set(table)
    if missing:
        raise ValueError(f"summarize needs the columns of torvek.to_table; missing: {', '.join(sorted(missing))}")
    units = {u if isinstance(u, str) else "" for u in table["unit"]}  # pandas' <NA> is not a str
    one_unit = len(units) == 1 and "" not in units
    has_reduction = bool(np.isfinite(np.asarray(table["R"], dtype=np.float64)).any())
    needs_reduction = {q["name"]: q["needs_reduction"] for q in _core.summary_quantities()}
    quantities = [q for q in QUANTITIES
                  if (q != "strength" or one_unit) and (has_reduction or not needs_reduction[q])]
    table = dict(table)
    floats = {q: np.asarray(table[q], dtype=np.float64) for q in ("cy", "dy", "du", "R")}
    table["sd"], table["C"], table["psa"] = _core.derived_quantities(
        floats["cy"], floats["dy"], floats["du"], floats["R"],
        np.asarray(table["ductility"], dtype=np.float64))

    # Only strengths inside the band enter the statistics (as on the command line): an off-target
    # strength of the routine search is not a strength for the target.
    if "found" in table:
        found = np.asarray(table["found"], dtype=bool)
        for q in QUANTITIES:
            table[q] = np.where(found, np.asarray(table[q], dtype=np.float64), np.nan)

    damping = np.asarray(table["damping"], dtype=np.float64)
    ductility = np.asarray(table["ductility"], dtype=np.float64)
    period = np.asarray(table["nominal_period"], dtype=np.float64)
    _, first_d = np.unique(damping, return_index=True)
    _, first_m = np.unique(ductility, return_index=True)
    dampings = damping[np.sort(first_d)]
    ductilities = ductility[np.sort(first_m)]

    out = {name: [] for name in ("damping", "ductility", "period", "records", "count")}
    if one_unit:
        out["unit"] = []
    for q in quantities:
        if q == "R":
            out["R_count"] = []
        for stat in STATISTICS:
            out[f"{q}_{stat}"] = []
    for xi in dampings:
        for mu in ductilities:
            in_group = (damping == xi) & (ductility == mu)
            for t in np.unique(period[in_group]):
                rows = in_group & (period == t)
                out["damping"].append(xi)
                out["ductility"].append(mu)
                out["period"].append(t)
                out["records"].append(int(rows.sum()))
                out["count"].append(int(np.isfinite(np.asarray(table["strength"], dtype=np.float64)[rows]).sum()))
                if one_unit:
                    out["unit"].append(next(iter(units)))
                for q in quantities:
                    stats = describe(np.asarray(table[q], dtype=np.float64)[rows])
                    if q == "R":
                        out["R_count"].append(stats[0])
                    for stat, value in zip(STATISTICS, stats[1:]):
                        out[f"{q}_{stat}"].append(value)
    types = {"records": np.int64, "count": np.int64, "R_count": np.int64, "unit": object}
    return {name: np.asarray(values, dtype=types.get(name, np.float64)) for name, values in out.items()}
