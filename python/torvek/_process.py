"""Record processing: resampling, baseline correction, taper, padding, Butterworth filters."""

import numbers

from . import _core
from . import _validate as _check

BASELINES = tuple(_core.baseline_methods)  # "none", "mean", "acceleration", "displacement"


def _optional_number(value, name):
    return 0.0 if value is None else _check.number(value, name)


def _whole(value, name, default):
    if value is None:
        return default
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    # Out of int32 it is out of range either way; the check says so in its words.
    return max(min(int(value), 2**31 - 1), -2**31 + 2)


def steps(*, resample=None, baseline="none", baseline_degree=None, taper=None, pad=None, highpass=None,
          lowpass=None, filter_order=4):
    """The processing arguments, checked by the rules every front end shares, as _core.process takes them."""
    if baseline is None:
        baseline = "none"
    _check.choice(baseline, "baseline", BASELINES)
    args = (_optional_number(resample, "resample"), baseline, _whole(baseline_degree, "baseline_degree", -1),
            _optional_number(taper, "taper"), _optional_number(pad, "pad"),
            _optional_number(highpass, "highpass"), _optional_number(lowpass, "lowpass"),
            _whole(filter_order, "filter_order", 4))
    for value, name in ((args[0], "resample"), (args[4], "pad"), (args[5], "highpass"), (args[6], "lowpass")):
        if value != 0:
            _check.positive(value, name)
    problem = _core.check_processing(*args)
    if problem:
        raise ValueError(problem)
    return args


def process(time, accel=None, *, resample=None, baseline="none", baseline_degree=None, taper=None, pad=None,
            highpass=None, lowpass=None, filter_order=4, units=None, as_record=None, make_record=None):
    """A processed copy of a record, as a Record.

    ``process(record, highpass=0.1, lowpass=25)`` or ``process(time, accel, ...)``.

    The steps run in this order, each only when asked for (the command line's --resample,
    --baseline, ... do the same):
      resample: a sample interval (s); linear interpolation, after a zero-phase Butterworth
          low-pass (order 8, at 0.8 of the new Nyquist frequency) when the interval is coarser.
      baseline: "mean", "acceleration" (a least-squares polynomial in time removed from the
          acceleration, baseline_degree 1 by default) or "displacement" (a polynomial fitted to the
          record integrated twice, degree 3 by default and 2 at least; its second derivative
          removed from the acceleration).
      taper: a fraction of the duration, 0 to 0.5, cosine-tapered at each end.
      pad: seconds of zeros added at each end (kept; times start at the record's first time).
      highpass, lowpass: Butterworth corners (Hz), one or both (a band-pass), of filter_order poles
          (1 to 12), run forward and backward from rest: zero phase, the amplitude response
          squared (halved at a corner).
    Filtering and padding need an even sample interval (resample an uneven record first).

    The result keeps the record's unit and name; its description lists the steps done.
    Raises ValueError for a step the rules refuse or one the record cannot take (a corner at or
    above its Nyquist frequency).
    """
    args = steps(resample=resample, baseline=baseline, baseline_degree=baseline_degree, taper=taper, pad=pad,
                 highpass=highpass, lowpass=lowpass, filter_order=filter_order)
    if accel is None:
        t, a, unit, name = as_record(time, units=units)
        path = getattr(time, "path", "")
    else:
        t, a = _check.record_arrays(time, accel)
        unit, name, path = units, "", ""
    result = _core.process(t, a, *args)
    description = "; ".join(result["steps"]) if result["steps"] else "no processing"
    return make_record(time=result["time"], accel=result["accel"], unit=unit, name=name, path=path,
                       description="processed: " + description)
