"""The strength spectra of two horizontal components of one station and their geometric mean."""

from dataclasses import dataclass

import numpy as np

from . import _core

# The statuses of the geometric mean, "found" first (torvek/pair_strength.hpp).
PAIR_MEAN_STATUSES = tuple(_core.pair_mean_statuses())


@dataclass(frozen=True, eq=False)
class PairSpectrum:
    """Each component's strength spectrum (``h1``, ``h2``: Spectrum objects) and the geometric
    mean of their strengths period by period.

    ``geometric_mean`` is sqrt(h1.strength x h2.strength), in the spectra's unit, only where both
    strengths are found (status "found"); elsewhere it is NaN, and ``mean_status`` says which
    component has no found strength there: "h1_not_found", "h2_not_found" or "neither_found". A
    mean is never formed from one component, nor from an off-target strength.
    """

    h1: object
    h2: object
    geometric_mean: np.ndarray
    mean_status: np.ndarray

    @property
    def period(self):
        return self.h1.period

    @property
    def cy(self):
        """The geometric mean of the components' Cy, NaN where it is absent."""
        means, _ = _core.pair_strength_means(self.h1.cy, self.h1.found, self.h2.cy, self.h2.found)
        return means

    def __len__(self):
        return len(self.h1)

    def __repr__(self):
        found = int(np.count_nonzero(self.mean_status == "found"))
        return (f"PairSpectrum({self.h1.record!r}+{self.h2.record!r}, ductility={self.h1.ductility:g}, "
                f"damping={self.h1.damping:g}, {found}/{len(self)} periods with a mean)")


def spectrum_pair(h1, h2, *, spectrum, units=None, **options):
    s1 = spectrum(h1, units=units, **options)
    s2 = spectrum(h2, units=units, **options)
    if s1.unit != s2.unit:
        raise ValueError(f"the components' strengths are in different units ({s1.unit} and {s2.unit}): "
                         "give both in a known unit (Records that state one, or units=)")
    means, status = _core.pair_strength_means(s1.strength, s1.found, s2.strength, s2.found)
    return PairSpectrum(h1=s1, h2=s2, geometric_mean=means, mean_status=np.array(status, dtype=object))


spectrum_pair.__doc__ = """The strength spectra of two horizontal components of one station, and the
    geometric mean of their strengths: ``spectrum_pair(h1, h2, ductility=4)``.

    h1, h2: Records or (time, accel) pairs, each searched on its own as spectrum() searches it (so
        their sample times need not match).
    units: the unit of components that are not Records with one.
    Every other keyword (ductility, damping, search, periods, tolerance, nsub, model, alpha, ...)
    is spectrum()'s, the same for both components.

    Returns a PairSpectrum: h1 and h2 as spectrum() returns them, geometric_mean (the spectra's
    unit) and mean_status per period; the mean is there only where both strengths are found.
    """
