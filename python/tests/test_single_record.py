"""torvek.spectrum: bit-exact against the C routine, array-likes, argument checks, the GIL."""

import ctypes
import pathlib
import threading

import numpy as np
import pytest

import torvek
from torvek import _core
from conftest import DATA_DIR, bits

MARKER = -12345.5  # what TORVEK's result arrays hold where it writes nothing


def torvek_c(lib, time, accel, nsub, damping, ductility):
    """Calls TORVEK through ctypes with 401-entry result arrays pre-filled with MARKER."""
    time = np.ascontiguousarray(time, dtype=np.float64)
    accel = np.ascontiguousarray(accel, dtype=np.float64)
    period = np.full(401, MARKER)
    strength = np.full(401, MARKER)
    as_ptr = lambda a: a.ctypes.data_as(ctypes.POINTER(ctypes.c_double))  # noqa: E731
    lib.TORVEK(as_ptr(time), as_ptr(accel), as_ptr(period), as_ptr(strength), time.size, nsub,
               damping, ductility)
    return period, strength


def nan_sample(time, accel):
    accel = accel.copy()
    accel[50] = np.nan
    return time, accel


def repeated_time(time, accel):
    time = time.copy()
    time[10] = time[9]  # a zero-length interval, divided by when the record is sub-divided
    return time, accel


# (slice of El Centro, nsub, damping, ductility, edit): the full record at the default nsub, at
# nsub=1 where several short periods are abandoned, an undamped and a sub-divided short record,
# and degenerate samples that the core lets flow through its arithmetic.
BIT_EXACT_CASES = [
    (slice(None), 10, 0.05, 4.0, None),
    (slice(None), 1, 0.05, 2.0, None),
    (slice(None), 1, 0.02, 8.0, None),
    (slice(0, 200), 3, 0.0, 1.0, None),
    (slice(300, 700), 2, 0.10, 1.5, None),
    (slice(0, 200), 1, 0.05, 2.0, nan_sample),
    (slice(0, 200), 2, 0.05, 2.0, repeated_time),
]


@pytest.mark.parametrize("part,nsub,damping,ductility,edit", BIT_EXACT_CASES)
def test_matches_the_c_routine_bit_for_bit(libtorvek, elcentro, part, nsub, damping, ductility, edit):
    time, accel = (a[part] for a in elcentro)
    if edit is None:
        s = torvek.spectrum(time, accel, nsub=nsub, damping=damping, ductility=ductility, search="routine")
    else:
        time, accel = edit(time, accel)
        # The package refuses such a record; the compiled core underneath still computes what the
        # C routine does with it, bit for bit.
        with pytest.raises(ValueError, match="not a finite number|does not increase"):
            torvek.spectrum(time, accel, nsub=nsub, damping=damping, ductility=ductility)
        s = torvek._spectrum(torvek._core.spectrum(time, accel, nsub, damping, ductility, "fast", "automatic"),
                             nsub=nsub, damping=damping, ductility=ductility, engine="fast", unit=None,
                             record="")
    period, strength = torvek_c(libtorvek, time, accel, nsub, damping, ductility)

    # TORVEK writes period k to entry k + 1 (1-based), i.e. index k here; index 0 is never written.
    assert bits(period[:1]) == bits([MARKER]) and bits(strength[:1]) == bits([MARKER])
    written = bits(period[1:]) != bits(np.full(400, MARKER))
    # TORVEK writes every strength it accepts, on target or not.
    np.testing.assert_array_equal(written, s.accepted)
    assert np.array_equal(bits(period[1:][s.accepted]), bits(s.period[s.accepted]))
    assert np.array_equal(bits(strength[1:][s.accepted]), bits(s.strength[s.accepted]))
    assert np.array_equal(bits(strength[1:][~s.accepted]), bits(np.full(int((~s.accepted).sum()), MARKER)))


BUNDLED = sorted(p for p in DATA_DIR.glob("**/*") if p.is_file() and not p.name.endswith(".md"))


@pytest.mark.parametrize("path", BUNDLED, ids=lambda p: str(p.relative_to(DATA_DIR)))
def test_bundled_records_match_the_c_routine(libtorvek, path):
    # Every bundled record, in every format, read by the package's reader: the first 1000 samples
    # at nsub=1 keep the sweep quick while exercising each record's own amplitudes and step.
    record = torvek.read_record(path)
    time, accel = record.time[:1000], record.accel[:1000]
    s = torvek.spectrum(time, accel, nsub=1, damping=0.05, ductility=3.0, search="routine")
    period, strength = torvek_c(libtorvek, time, accel, 1, 0.05, 3.0)
    np.testing.assert_array_equal(bits(period[1:]) != bits(np.full(400, MARKER)), s.accepted)
    assert np.array_equal(bits(strength[1:][s.accepted]), bits(s.strength[s.accepted]))
    assert np.array_equal(bits(period[1:][s.accepted]), bits(s.period[s.accepted]))


def test_result_layout(elcentro):
    s = torvek.spectrum(*elcentro, nsub=1, ductility=4, units="g", search="routine")
    assert len(s) == torvek.PERIOD_COUNT == 400
    for name, dtype in [("period", np.float64), ("strength", np.float64), ("found", np.bool_),
                        ("integrations", np.int32), ("centre_demand", np.float64),
                        ("final_centre", np.float64), ("centre_moves", np.int32),
                        ("widening_steps", np.int32)]:
        column = getattr(s, name)
        assert column.dtype == dtype and column.shape == (400,), name
    # Periods run 0.01 .. 4.00 s as single-precision values widened, shortest first.
    np.testing.assert_array_equal(s.period, (np.arange(1, 401, dtype=np.float32) * 10
                                             / np.float32(1000)).astype(np.float64))
    # This record abandons some short periods at nsub=1: those, and only those, are NaN.
    assert 0 < int((~s.accepted).sum()) < 400
    np.testing.assert_array_equal(np.isnan(s.strength), ~s.accepted)
    assert (s.strength[s.accepted] > 0).all()
    # Found means the strength's integrated demand is inside the band; the rest are off target.
    inside = (s.achieved >= 4 * 0.99) & (s.achieved <= 4 * 1.01)
    np.testing.assert_array_equal(s.found, s.accepted & inside)
    np.testing.assert_array_equal(s.status == "off_target", s.accepted & ~inside)
    assert (s.integrations > 0).all()
    assert (s.nsub, s.damping, s.ductility, s.engine, s.unit) == (1, 0.05, 4.0, "fast", "g")
    assert s.prepared_points == elcentro[0].size
    assert s.stats["integrations_requested"] == int(s.integrations.sum())
    # Strengths are searched in g, so Cy is the strength; a record in m/s2 is searched divided by
    # standard gravity.
    np.testing.assert_array_equal(s.cy, s.strength)
    in_ms2 = torvek.spectrum(elcentro[0], elcentro[1], nsub=1, ductility=4, units="m/s2", search="routine")
    in_g = torvek.spectrum(elcentro[0], elcentro[1] / 9.80665, nsub=1, ductility=4, units="g", search="routine")
    assert (in_ms2.unit, in_ms2.input_unit) == ("g", "m/s2")
    np.testing.assert_array_equal(in_ms2.cy, in_g.strength)


def test_defaults_are_nsub_10_and_five_percent_damping(short_record):
    s = torvek.spectrum(*short_record, ductility=2)
    assert (s.nsub, s.damping) == (10, 0.05)
    assert s.prepared_points == 10 * (short_record[0].size - 1)
    with pytest.raises(ValueError, match="unit"):
        s.cy  # no unit given, so no Cy
    with pytest.raises(TypeError, match="ductility"):
        torvek.spectrum(*short_record)  # the target ductility has no default


def test_available_kernels_are_the_compiled_ones_this_cpu_runs():
    available = torvek.available_kernels()
    assert available[:2] == ("automatic", "scalar")
    assert [k for k in torvek.KERNELS if k in available] == list(available)
    cpuinfo = pathlib.Path("/proc/cpuinfo")
    if "avx2" in torvek.KERNELS and cpuinfo.exists():
        flags = set(cpuinfo.read_text().split())
        assert ("avx2" in available) == ("avx2" in flags)
        assert ("sse2" in available) == ("sse2" in flags)
        assert ("avx512" in available) == ({"avx512f", "avx512dq"} <= flags)


@pytest.mark.parametrize("kernel", torvek.available_kernels())
def test_engines_and_kernels_agree(short_record, kernel):
    reference = torvek.spectrum(*short_record, nsub=2, ductility=3, engine="reference", search="routine")
    fast = torvek.spectrum(*short_record, nsub=2, ductility=3, engine="fast", kernel=kernel, search="routine")
    for name in ("period", "strength", "centre_demand", "final_centre"):
        assert np.array_equal(bits(getattr(fast, name)), bits(getattr(reference, name))), name
    np.testing.assert_array_equal(fast.integrations, reference.integrations)


def test_array_likes_give_the_same_bits(short_record):
    time, accel = short_record
    expected = torvek.spectrum(time, accel, nsub=1, ductility=2)
    strided_t = np.repeat(time, 2)[::2]  # a non-contiguous view
    strided_a = np.repeat(accel, 2)[::2]
    assert not strided_t.flags.c_contiguous
    cases = {
        "lists": (time.tolist(), accel.tolist()),
        "tuples": (tuple(time), tuple(accel)),
        "strided views": (strided_t, strided_a),
        "big-endian": (time.astype(">f8"), accel.astype(">f8")),
        "object array of floats": (time.astype(object), accel.astype(object)),
    }
    for label, (t, a) in cases.items():
        got = torvek.spectrum(t, a, nsub=1, ductility=2)
        assert np.array_equal(bits(got.strength), bits(expected.strength)), label

    # Narrower and integer types are widened exactly, as numpy's astype(float64) does.
    counts = np.arange(time.size, dtype=np.int16)
    milli_g = np.round(accel * 1000).astype(np.int32)
    ints = torvek.spectrum(counts, milli_g, nsub=1, ductility=2)
    widened = torvek.spectrum(counts.astype(float), milli_g.astype(float), nsub=1, ductility=2)
    assert np.array_equal(bits(ints.strength), bits(widened.strength))
    single = torvek.spectrum(time.astype(np.float32), accel.astype(np.float32), nsub=1, ductility=2)
    widened = torvek.spectrum(time.astype(np.float32).astype(float),
                              accel.astype(np.float32).astype(float), nsub=1, ductility=2)
    assert np.array_equal(bits(single.strength), bits(widened.strength))


def test_inputs_are_not_modified(short_record):
    time, accel = (a.copy() for a in short_record)
    torvek.spectrum(time, accel, nsub=2, ductility=2)
    assert np.array_equal(bits(time), bits(short_record[0]))
    assert np.array_equal(bits(accel), bits(short_record[1]))


T = np.linspace(0.0, 1.0, 51)
A = np.sin(T * 20)

BAD_RECORDS = [
    # (time, accel, exception, text in the message)
    (np.vstack([T, T]), np.vstack([A, A]), ValueError, "one-dimensional"),
    (T[:, None], A, ValueError, "one-dimensional"),
    (T, A.reshape(3, 17), ValueError, "one-dimensional"),
    (np.float64(1.0), np.float64(2.0), ValueError, "one-dimensional"),
    (T, A[:-1], ValueError, "differ in length"),
    (T[:1], A[:1], ValueError, "at least two samples"),
    ([], [], ValueError, "at least two samples"),
    (T.astype(str), A, TypeError, "real numbers"),
    (T, A + 1j, TypeError, "real numbers"),
    (T, A > 0, TypeError, "real numbers"),
    (T, [0.1, None] * 25 + [0.0], TypeError, "not convertible"),
    (T, [object()] * 51, TypeError, "not convertible"),
    (T, [[1.0, 2.0], [3.0]] * 25 + [[1.0]], ValueError, "array of numbers"),
    (T.astype("datetime64[s]"), A, TypeError, "real numbers"),
    ("0 0.02 0.04", "1 2 3", TypeError, "real numbers"),
    # Records the front ends refuse (each used to give 400 periods, found or abandoned in silence).
    (T, np.where(T == T[7], np.nan, A), ValueError, "acceleration of sample 8 is nan, not a finite number"),
    (T, np.where(T == T[3], np.inf, A), ValueError, "acceleration of sample 4 is inf"),
    (np.where(T == T[5], np.nan, T), A, ValueError, "time of sample 6 is nan"),
    (np.where(T == T[9], T[8], T), A, ValueError, "time does not increase at sample 10"),
    (T[::-1], A, ValueError, "time does not increase at sample 2"),
    (np.arange(51) * 1e-300, A, ValueError, "sample interval before sample 2 is 1e-300 s"),
    (np.arange(51) * 1e300, A, ValueError, r"sample interval before sample 2 is 1e\+300 s"),
    (T, np.zeros_like(T), ValueError, "every acceleration is zero"),
]


@pytest.mark.parametrize("time,accel,error,text", BAD_RECORDS)
def test_bad_records_raise_instead_of_crashing(time, accel, error, text):
    with pytest.raises(error, match=text):
        torvek.spectrum(time, accel, nsub=1, ductility=2)


BAD_PARAMETERS = [
    ({"nsub": 0}, ValueError, "nsub"),
    ({"nsub": -1}, ValueError, "nsub"),
    ({"nsub": 2**31}, ValueError, "nsub"),
    ({"nsub": 2.0}, TypeError, "nsub"),
    ({"nsub": True}, TypeError, "nsub"),
    ({"damping": -0.01}, ValueError, "damping"),
    ({"damping": float("nan")}, ValueError, "damping"),
    ({"damping": "0.05"}, TypeError, "damping"),
    ({"damping": 5}, ValueError, "damping: 5 is not a damping ratio .* 0.05 is 5 %"),
    ({"damping": 1.0}, ValueError, "damping: 1 is not"),
    ({"ductility": 0}, ValueError, "ductility"),
    ({"ductility": float("inf")}, ValueError, "ductility"),
    ({"ductility": None}, TypeError, "ductility"),
    ({"engine": "slow"}, ValueError, "engine"),
    ({"kernel": "neon"}, ValueError, "kernel"),
    ({"units": "furlong/s2"}, ValueError, "unit"),
    ({"units": 9.81}, TypeError, "units"),
]


@pytest.mark.parametrize("override,error,text", BAD_PARAMETERS)
def test_bad_parameters_are_refused(override, error, text):
    arguments = {"nsub": 1, "damping": 0.05, "ductility": 2.0, **override}
    with pytest.raises(error, match=text):
        torvek.spectrum(T, A, **arguments)


def test_numpy_scalars_are_accepted_as_parameters(short_record):
    a = torvek.spectrum(*short_record, nsub=np.int64(1), damping=np.float32(0.05).item(),
                        ductility=np.float64(2))
    b = torvek.spectrum(*short_record, nsub=1, damping=float(np.float32(0.05)), ductility=2.0)
    assert np.array_equal(bits(a.strength), bits(b.strength))


def test_the_compiled_core_checks_its_arguments_too():
    # Called directly, bypassing the package's conversion: still an exception, never a crash.
    cases = [
        ((T.tolist(), A), TypeError, "numpy array"),
        ((T.astype(np.float32), A), TypeError, "float64"),
        ((T.astype(">f8"), A), TypeError, "float64"),
        ((np.vstack([T, T]), A), ValueError, "one-dimensional"),
        ((T, A[:-2]), ValueError, "differ in length"),
    ]
    for (time, accel), error, text in cases:
        with pytest.raises(error, match=text):
            _core.spectrum(time, accel, 1, 0.05, 2.0)
    with pytest.raises(ValueError, match="engine"):
        _core.spectrum(T, A, 1, 0.05, 2.0, "slow")
    with pytest.raises(TypeError, match="pair"):
        _core.spectra([(T, A, A)], 1, [0.05], [2.0])


def test_a_record_too_large_to_sub_divide_is_a_value_error():
    # 600 000 samples at 1000 sub-steps would need arrays beyond 2^32 bytes.
    time = np.arange(600_000) * 0.01
    with pytest.raises(ValueError, match="32-bit"):
        torvek.spectrum(time, np.ones_like(time), nsub=1000, ductility=2)


def test_the_gil_is_released_while_a_spectrum_runs(elcentro):
    # If the call held the GIL, this thread could not run again until the spectrum had finished.
    worker = threading.Thread(target=torvek.spectrum, args=elcentro,
                              # The literal engine, so the call outlasts the wait by far even on
                              # a busy machine.
                              kwargs={"nsub": 10, "ductility": 2.0, "engine": "reference"})
    worker.start()
    try:
        threading.Event().wait(0.05)
        assert worker.is_alive(), "the main thread only ran again after the spectrum had finished"
    finally:
        worker.join()
