"""Statistics of a suite of records: per damping, ductility and period, how the records' strengths,
strength coefficients and reduction factors are spread (the same table as `torvek spectrum
--summary`)."""

import numpy as np

STATISTICS = ("mean", "median", "gmean", "logstd", "p16", "p84")


def describe(values):
    """(count, mean, median, geometric mean, log standard deviation, 16th and 84th percentiles) of
    the finite values. The geometric mean is exp(mean ln x) and the log standard deviation the
    sample standard deviation of ln x (n - 1 in the denominator); both are NaN unless every value
    is above zero, the latter also for a single value. Percentiles interpolate linearly between
    order statistics. Everything but the count is NaN when there is no value."""
    v = np.asarray(values, dtype=np.float64)
    v = v[np.isfinite(v)]
    n = v.size
    if n == 0:
        return (0,) + (np.nan,) * 6
    mean = v.sum() / n
    median, p16, p84 = np.percentile(v, [50, 16, 84])
    gmean = logstd = np.nan
    if v.min() > 0:
        logs = np.log(v)
        gmean = float(np.exp(logs.mean()))
        if n > 1:
            logstd = float(logs.std(ddof=1))
    return (n, float(mean), float(median), gmean, logstd, float(p16), float(p84))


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
      one), then for strength (only when the records share one unit), cy and R (only when the table
      has reduction factors): <quantity>_mean, _median, _gmean, _logstd, _p16, _p84, and R_count.

    Only strengths whose status is "found" (their integrated demand inside the band) enter the
    statistics; off-target and unsolved periods are left out, and ``count`` says how many are in.
    ``torvek.to_pandas(torvek.summarize(table))`` makes a DataFrame of it.
    """
    table = _columns_of(data)
    needed = {"damping", "ductility", "nominal_period", "strength", "cy", "R", "unit"}
    missing = needed - set(table)
    if missing:
        raise ValueError(f"summarize needs the columns of torvek.to_table; missing: {', '.join(sorted(missing))}")
    units = {u if isinstance(u, str) else "" for u in table["unit"]}  # pandas' <NA> is not a str
    one_unit = len(units) == 1 and "" not in units
    quantities = (["strength"] if one_unit else []) + ["cy"]
    if np.isfinite(np.asarray(table["R"], dtype=np.float64)).any():
        quantities.append("R")

    # Only strengths inside the band enter the statistics (as on the command line): an off-target
    # strength of the routine search is not a strength for the target.
    if "found" in table:
        found = np.asarray(table["found"], dtype=bool)
        table = dict(table)
        for q in ("strength", "cy", "R"):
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
