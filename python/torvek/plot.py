"""Plots of strength spectra with matplotlib (imported only when a plot is drawn).

One or two records: a curve per spectrum, each in a colour of its own. Three records or more (a
suite): the records thin and grey, and per damping and ductility the median over the records with
the band from the 16th to the 84th percentile on top, one colour per ductility. The legend stands
outside the axes, right of the data. The same pictures as ``torvek spectrum --plot``.
"""

import warnings

import numpy as np

from . import _core
from . import _validate as _check

QUANTITIES = _core.plot_quantities  # "cy", "strength", "R", "dy", "psa", as torvek spectrum --plot-y

_Y_LABELS = {
    "cy": "Strength coefficient Cy = Fy / (m g)",
    "strength": "Yield strength per unit mass Fy / m ({unit})",
    "R": "Strength reduction factor R = Fe / Fy",
    "dy": "Yield displacement dy = Fy / \u03c9\u00b2 ({unit})",
    "psa": "Pseudo-acceleration \u03c9\u00b2 du = \u03bc Fy / m (g)",
}


def _pyplot():
    try:
        import matplotlib.pyplot as plt
    except ImportError as error:
        raise ImportError("torvek.plot needs matplotlib, which is not installed; install it "
                          "(Debian: apt install python3-matplotlib) to draw spectra") from error
    return plt


def _label(s, show_record, show_damping, show_ductility):
    parts = []
    if show_record:
        parts.append(s.record or f"record {s.record_index if s.record_index is not None else '?'}")
    if show_ductility:
        parts.append(f"\u03bc = {s.ductility:g}")
    if show_damping:
        parts.append(f"\u03be = {100 * s.damping:g} %")
    return ", ".join(parts) or f"\u03bc = {s.ductility:g}"


def distinct_colours(n):
    """n colours, no two alike: matplotlib's ten-colour cycle while it lasts, then evenly spaced
    hues of a perceptually ordered map."""
    plt = _pyplot()
    if n <= 10:
        return [plt.get_cmap("tab10")(i) for i in range(n)]
    return [plt.get_cmap("turbo")(x) for x in np.linspace(0.05, 0.95, n)]


def _values(items, quantity):
    """Per spectrum, the plotted values (NaN where there is none)."""
    from . import to_table

    table = to_table(items)
    column = table["cy"] * table["ductility"] if quantity == "psa" else table[quantity]
    # Only strengths inside the band are drawn; an off-target strength of the routine is a gap.
    column = np.where(table["found"], column, np.nan)
    out, start = [], 0
    for s in items:
        out.append(np.asarray(column[start:start + len(s.period)], dtype=np.float64))
        start += len(s.period)
    return out, table


def plot_spectra(spectra, quantity="auto", ax=None, title=None, labels=None, log_x=False, log_y=False,
                 suite=None, **line_options):
    """Draws strength spectra against period.

    spectra: a Spectrum or a sequence of them (e.g. the list torvek.spectra returns).
    quantity: "cy" (Fy / (m g), needs the records' units), "strength" (Fy per unit mass in m/s2,
        as the table gives it), "R" (reduction factor Fe / Fy), "dy" (yield displacement Fy / omega^2), "psa" (omega^2 du = mu Fy / m, in g), or
        "auto" (Cy when every unit is known, else the strength).
    ax: the matplotlib Axes to draw in; a new figure is made when None.
    labels: legend labels, one per spectrum (not for a suite plot); by default the parameters
        that differ between the curves (record, ductility, damping).
    log_x, log_y: logarithmic axes (values at or below zero are left out).
    suite: draw the records grey under medians and 16-84 % bands; None (default) does so for
        three records or more.
    line_options: passed to Axes.plot for every curve (every median, in a suite plot).

    Periods without a found strength (abandoned, off target, not solved) are left as gaps in the
    curve. Returns the Axes.
    """
    from . import Spectrum

    items = [spectra] if isinstance(spectra, Spectrum) else list(spectra)
    if not items:
        raise ValueError("nothing to plot: no spectra given")
    for s in items:
        if not isinstance(s, Spectrum):
            raise TypeError(f"plot_spectra takes Spectrum objects, not {type(s).__name__}")
    _check.choice(quantity, "quantity", ("auto", *QUANTITIES))
    if quantity == "auto":
        quantity = "cy" if all(s.unit for s in items) else "strength"
    units = {s.unit for s in items}
    if quantity in ("cy", "psa", "dy") and None in units:
        raise ValueError(f"{quantity} needs the unit of every record; pass units= when computing the spectra "
                         f"or plot quantity='strength'")
    if quantity in ("strength", "dy") and len(units) > 1:
        raise ValueError(f"the records are in different units ({', '.join(sorted(map(str, units)))}): their "
                         f"{quantity} cannot share an axis; plot 'cy' or 'psa'")
    values, table = _values(items, quantity)
    if quantity == "R":
        keep = [i for i, s in enumerate(items) if s.ductility != 1.0]
        if not keep:
            raise ValueError("R of ductility 1 is 1 by definition: there is nothing to draw")
        items, values = [items[i] for i in keep], [values[i] for i in keep]
    if labels is not None:
        labels = list(labels)
        if len(labels) != len(items):
            raise ValueError(f"{len(labels)} labels for {len(items)} spectra")
    records = {(s.record, s.record_index) for s in items}
    if suite is None:
        suite = len(records) >= 3
    if suite and labels is not None:
        raise ValueError("labels name single curves; a suite plot names its medians by damping and ductility")

    plt = _pyplot()
    if ax is None:
        _, ax = plt.subplots(figsize=(8.5, 4.8), layout="constrained")

    def shown(y, period):
        y = np.where(np.isfinite(y), y, np.nan)
        if log_y:
            y = np.where(y > 0, y, np.nan)
        if log_x:
            y = np.where(period > 0, y, np.nan)
        return y

    show_damping = len({s.damping for s in items}) > 1 or len(items) == 1
    show_ductility = len({s.ductility for s in items}) > 1 or len(items) == 1
    if not suite:
        colours = distinct_colours(len(items))
        for i, (s, y) in enumerate(zip(items, values)):
            # NaN (abandoned searches) breaks the line: a gap shows where no strength was found.
            label = labels[i] if labels is not None else _label(s, len(records) > 1, show_damping, show_ductility)
            options = {"color": colours[i], **line_options}
            ax.plot(s.period, shown(y, s.period), label=label, **options)
    else:
        groups = {}
        for s, y in zip(items, values):
            groups.setdefault((s.damping, s.ductility), []).append((s, y))
        ductilities = list(dict.fromkeys(mu for _, mu in groups))
        dampings = list(dict.fromkeys(xi for xi, _ in groups))
        colours = distinct_colours(len(ductilities))
        dashes = ["-", "--", ":", "-."]
        for n, (s, y) in enumerate(zip(items, values)):
            ax.plot(s.period, shown(y, s.period), color="0.68", linewidth=0.7, zorder=1,
                    label=f"{len(records)} records, one curve each" if n == 0 else None)
        for (xi, mu), members in groups.items():
            period = members[0][0].period
            if any(len(s.period) != len(period) or not np.array_equal(s.period, period) for s, _ in members):
                raise ValueError("a suite plot needs the spectra of one damping and ductility on the same periods")
            stack = np.vstack([shown(y, period) for _, y in members])
            count = np.isfinite(stack).sum(axis=0)
            # Periods where no record has a value give NaN medians, which is what the plot wants.
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", RuntimeWarning)
                median = np.nanmedian(stack, axis=0)
                p16, p84 = np.nanpercentile(stack, [16, 84], axis=0)
            colour = colours[ductilities.index(mu)]
            ax.fill_between(period, p16, p84, where=count >= 2, color=colour, alpha=0.22, linewidth=0, zorder=2)
            style = dashes[dampings.index(xi) % len(dashes)] if len(dampings) > 1 else "-"
            options = {"color": colour, "linewidth": 2.2, "linestyle": style, **line_options}
            ax.plot(period, median, zorder=3, label=f"median, \u03be = {100 * xi:g} %, \u03bc = {mu:g}", **options)
        ax.fill_between([], [], [], color="0.5", alpha=0.3, label="16\u201384 % of the records")

    ax.set_xlabel("Period T (s)")
    unit = next(iter(units)) if len(units) == 1 else None
    if quantity in ("strength", "dy") and unit:
        # The table's units (torvek/units_policy.hpp): strengths in m/s2, displacements in m.
        unit = table["unit" if quantity == "strength" else "disp_unit"][0]
    ax.set_ylabel(_Y_LABELS[quantity].format(unit=unit or "unit of the record"))
    if log_x:
        from matplotlib.ticker import FuncFormatter

        ax.set_xscale("log")
        ax.xaxis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:g}"))  # 0.01, 0.1, 1: periods read as seconds
    else:
        ax.set_xlim(0, float(max(s.period[-1] for s in items)))
    if log_y:
        ax.set_yscale("log")
    else:
        ax.set_ylim(bottom=0)
    ax.grid(True, which="both" if (log_x or log_y) else "major", alpha=0.3)
    common = []
    if not suite and not show_damping:
        common.append(f"\u03be = {100 * items[0].damping:g} %")
    if not suite and not show_ductility:
        common.append(f"\u03bc = {items[0].ductility:g}")
    # Outside the axes, right of the data, so that it never hides a curve.
    ax.legend(title=", ".join(common) or None, loc="upper left", bbox_to_anchor=(1.02, 1.0), borderaxespad=0.0)
    if title is not None:
        ax.set_title(title)
    return ax

