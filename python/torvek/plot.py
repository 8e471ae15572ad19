"""Plots of strength spectra with matplotlib (imported only when a plot is drawn)."""

import numpy as np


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


def plot_spectra(spectra, quantity="auto", ax=None, title=None, labels=None, **line_options):
    """Draws strength spectra against period, one curve per spectrum.

    spectra: a Spectrum or a sequence of them (e.g. the list torvek.spectra returns).
    quantity: "cy" (strength coefficient Fy / (m g), needs the records' units), "strength"
        (Fy per unit mass in the record's unit) or "auto" (Cy when every unit is known).
    ax: the matplotlib Axes to draw in; a new figure is made when None.
    labels: legend labels, one per spectrum; by default the parameters that differ between the
        curves (record, ductility, damping).
    line_options: passed to Axes.plot for every curve.

    Periods whose strength search was abandoned are left as gaps in the curve. Returns the Axes.
    """
    from . import Spectrum

    items = [spectra] if isinstance(spectra, Spectrum) else list(spectra)
    if not items:
        raise ValueError("nothing to plot: no spectra given")
    for s in items:
        if not isinstance(s, Spectrum):
            raise TypeError(f"plot_spectra takes Spectrum objects, not {type(s).__name__}")
    if quantity == "auto":
        quantity = "cy" if all(s.unit for s in items) else "strength"
    if quantity not in ("cy", "strength"):
        raise ValueError(f"quantity must be 'cy', 'strength' or 'auto', not {quantity!r}")
    if quantity == "cy" and not all(s.unit for s in items):
        raise ValueError("Cy needs the unit of every record; pass units= when computing the spectra "
                         "or plot quantity='strength'")
    if labels is not None:
        labels = list(labels)
        if len(labels) != len(items):
            raise ValueError(f"{len(labels)} labels for {len(items)} spectra")

    plt = _pyplot()
    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5), layout="constrained")

    show_record = len({(s.record, s.record_index) for s in items}) > 1
    show_damping = len({s.damping for s in items}) > 1 or len(items) == 1
    show_ductility = len({s.ductility for s in items}) > 1 or len(items) == 1
    for i, s in enumerate(items):
        # NaN strengths (abandoned searches) break the line, so a gap shows where no strength was
        # found instead of a straight segment across it.
        y = s.cy if quantity == "cy" else s.strength
        label = labels[i] if labels is not None else _label(s, show_record, show_damping, show_ductility)
        ax.plot(s.period, np.where(s.found, y, np.nan), label=label, **line_options)

    ax.set_xlabel("Period T (s)")
    if quantity == "cy":
        ax.set_ylabel("Strength coefficient Cy = Fy / (m g)")
    else:
        units = {s.unit for s in items}
        unit = units.pop() if len(units) == 1 and None not in units else "unit of the record"
        ax.set_ylabel(f"Yield strength per unit mass Fy / m ({unit})")
    ax.set_xlim(0, float(max(s.period[-1] for s in items)))
    ax.set_ylim(bottom=0)
    ax.grid(True, alpha=0.3)
    common = []
    if not show_damping:
        common.append(f"\u03be = {100 * items[0].damping:g} %")
    if not show_ductility:
        common.append(f"\u03bc = {items[0].ductility:g}")
    ax.legend(title=", ".join(common) or None)
    if title is not None:
        ax.set_title(title)
    return ax
