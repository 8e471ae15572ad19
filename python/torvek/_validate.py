"""Argument checks shared by the public functions: every bad argument becomes a TypeError or a
ValueError naming the argument, before anything reaches the compiled core.

Types are checked here; the accepted values (damping range, nsub, column numbering, what makes a
record computable, the names an argument takes from a list) are the front ends' common policy in C++ (torvek/parameters.hpp), reached
through _core, so that Python and the command line accept and refuse the same things."""

import math
import numbers

import numpy as np

from . import _core

INT32_MAX = 2**31 - 1


def series(value, name):
    """A 1-D, contiguous float64 copy-or-view of an array-like of real numbers.

    Integer and float arrays of any width are converted; booleans, complex numbers, strings,
    dates and objects that are not numbers are refused rather than silently reinterpreted, and so
    is any array that is not one-dimensional (a 2-D table is not a record).
    """
    # np.asarray drops a mask and keeps whatever the masked slots hold (often a 1e20 fill): a
    # masked sample is a missing one, not a number to integrate.
    if np.ma.isMaskedArray(value) and np.ma.count_masked(value) > 0:
        masked = np.flatnonzero(np.ma.getmaskarray(value))
        raise ValueError(f"{name} is a masked array with {masked.size} masked value"
                         f"{'s' if masked.size > 1 else ''} (the first at index {masked[0]}); "
                         f"a masked sample is missing, so fill or remove it first")
    try:
        array = np.asarray(value)
    except (TypeError, ValueError) as error:  # ragged nested lists, unconvertible objects
        raise ValueError(f"{name} is not a one-dimensional array of numbers: {error}") from None
    kind = array.dtype.kind
    if kind == "O":
        try:
            # numpy would turn None into NaN; a missing sample is not a number to integrate.
            if any(item is None for item in array.flat):
                raise TypeError
            array = array.astype(np.float64)
        except (TypeError, ValueError):
            raise TypeError(f"{name} must hold real numbers; it holds Python objects that are "
                            f"not convertible to float64") from None
    elif kind not in "iuf":
        raise TypeError(f"{name} must hold real numbers, not values of dtype {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {array.shape}")
    return np.ascontiguousarray(array, dtype=np.float64)


def record_arrays(time, accel, where=""):
    t = series(time, f"{where}time")
    a = series(accel, f"{where}accel")
    if t.shape != a.shape:
        raise ValueError(f"{where}time and accel differ in length ({t.size} and {a.size} samples)")
    if t.size > INT32_MAX:
        raise ValueError(f"{where}a record holds at most 2**31 - 1 samples")
    _policy(_core.check_record(t, a), where.rstrip(": ") or "record")
    return t, a


def _policy(problem, name):
    """Raises ValueError("NAME: PROBLEM") for what the common policy refused."""
    if problem:
        raise ValueError(f"{name}: {problem}")


def nsub(value):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"nsub must be an integer, not {type(value).__name__}")
    value = int(value)
    _policy(_core.check_nsub(value), "nsub")
    return value


def positive(value, name):
    """A finite real number above 0 (a period, a strength, a sample interval, seconds)."""
    value = number(value, name)
    _policy(_core.check_positive(value), name)
    return value


def max_input_size(value):
    """The largest record file read, a whole number of MiB."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"max_input_size must be a whole number of MiB, not {type(value).__name__}")
    value = int(value)
    _policy(_core.check_max_input_size(value), "max_input_size")
    return value


def max_memory(value):
    """The working-set budget, a whole number of MiB (None: three quarters of the physical memory),
    as 0 for the default."""
    if value is None:
        return 0
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"max_memory must be a whole number of MiB or None, not {type(value).__name__}")
    value = int(value)
    _policy(_core.check_max_memory(value), "max_memory")
    return value


def fits_memory(samples, nsub, budget_mib, where="record", columns=0):
    """Raises MemoryError, with the figure, when the analysis of a record of `samples` samples at
    `nsub` cannot fit the budget: before anything of it is prepared."""
    problem = _core.memory_refusal(samples, nsub, columns, budget_mib)
    if problem:
        raise MemoryError(f"{where}: {problem}; nothing computed")


def number(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    return float(value)


def damping(value):
    value = number(value, "damping")
    _policy(_core.check_damping(value), "damping")
    return value


def ductility(value):
    value = number(value, "ductility")
    _policy(_core.check_ductility(value), "ductility")
    return value


def tolerance(value):
    """The verified search's band, a fraction of the target ductility."""
    value = number(value, "tolerance")
    _policy(_core.check_tolerance(value), "tolerance")
    return value


def alpha(model, value):
    """The post-yield stiffness ratio of the spring law `model` (a name already checked)."""
    value = number(value, "alpha")
    _policy(_core.check_alpha(model, value), "alpha")
    return value


def routine_search(grid, tolerance, model, alpha):
    """What the routine search (TORVEK itself) refuses: another grid, band or spring law."""
    _policy(_core.check_routine_periods(grid), "periods")
    _policy(_core.check_routine_tolerance(tolerance), "tolerance")
    _policy(_core.check_routine_spring(model, alpha), "model" if model != "epp" else "alpha")


def column(value, name="column"):
    """The readers' 0-based index of a column number that counts from 1 (1 = the first
    acceleration column after the time column), as on the command line; or of a channel number
    (name="channel"), which counts from 1 too."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    value = int(value)
    if name == "channel":
        _policy(_core.check_channel(value), "channel")
        return value - 1
    _policy(_core.check_column(value), "column")
    return value - 1


def values(value, check, name):
    """A scalar or a non-empty sequence of scalars, each passed through `check`."""
    if isinstance(value, (numbers.Real, np.generic)) and not isinstance(value, (bool, np.bool_)):
        return [check(value)]
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be a number or a sequence of numbers, not {type(value).__name__}")
    if isinstance(value, np.ndarray) and value.ndim != 1:
        if value.ndim == 0:
            return [check(value.item())]
        raise ValueError(f"{name} must be a number or a one-dimensional sequence, "
                         f"not of shape {value.shape}")
    try:
        items = list(value)
    except TypeError:
        raise TypeError(f"{name} must be a number or a sequence of numbers, "
                        f"not {type(value).__name__}") from None
    if not items:
        raise ValueError(f"{name} must not be empty")
    return [check(item) for item in items]


def choice(value, name, allowed):
    """`value` when it is one of the names `allowed` (a list the C++ core holds, read from _core),
    else a ValueError in the words the command line uses: "engine: 'slow' is not one of: fast,
    reference"."""
    if not isinstance(value, str):
        raise ValueError(f"{name} must be a name (a string), not {type(value).__name__}")
    _policy(_core.check_choice(value, list(allowed)), name)
    return value


def _thread_count(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    if not 0 <= int(value) <= 4096:
        raise ValueError(f"{name} must be 0 (torvek.default_jobs(): the cores this process may use) or a "
                         f"count from 1 to 4096, not {value}")
    return int(value)


def jobs(jobs, threads=None):
    """The thread count of a call given jobs= or threads= (the older name of the same keyword)."""
    if threads is None:
        return _thread_count(jobs, "jobs")
    if not (isinstance(jobs, numbers.Integral) and not isinstance(jobs, bool) and jobs == 0):
        raise TypeError("give jobs= or threads= (its older name), not both")
    return _thread_count(threads, "threads")
