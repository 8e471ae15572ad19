"""Inputs whose values the conversion to float64 or int64 would hide: masked samples, and whole
numbers too large for int64 (refused, with the number the caller gave)."""

import numpy as np
import pytest

import torvek

# Three seconds of a 2 Hz sine at 0.02 s: quick at nsub 1.
TIME = 0.02 * np.arange(151)
ACCEL = 0.3 * np.sin(4 * np.pi * TIME)

CALLS = {
    "spectrum": lambda t, a: torvek.spectrum(t, a, ductility=2, nsub=1),
    "spectra": lambda t, a: torvek.spectra([(t, a)], ductility=2, nsub=1),
    "elastic": lambda t, a: torvek.elastic(t, a, periods=[0.5]),
    "response": lambda t, a: torvek.response(t, a, period=0.5, R=2, nsub=1),
    "ductility": lambda t, a: torvek.ductility(t, a, R=2, periods=[0.5], nsub=1),
}


def masked(values, index, fill):
    out = np.ma.masked_array(values.copy(), mask=np.zeros(values.size, bool))
    out.data[index] = fill  # what a masked slot often holds; it used to be integrated
    out[index] = np.ma.masked
    return out


# A masked 1e20 in the acceleration used to give strengths of about 9e19.
@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("which", ["time", "accel"])
def test_a_masked_sample_is_refused_with_the_reason(call, which):
    t, a = TIME, ACCEL
    if which == "accel":
        a = masked(ACCEL, 40, 1e20)
    else:
        t = masked(TIME, 40, TIME[40])  # even a masked value that looks right is a missing one
    with pytest.raises(ValueError, match=rf"{which} is a masked array with 1 masked value "
                                         r"\(the first at index 40\)"):
        CALLS[call](t, a)


def test_a_masked_array_without_masked_values_is_its_data():
    plain = torvek.spectrum(TIME, ACCEL, ductility=2, nsub=1)
    as_masked = torvek.spectrum(np.ma.masked_array(TIME), np.ma.masked_array(ACCEL), ductility=2, nsub=1)
    np.testing.assert_array_equal(as_masked.strength, plain.strength)


# nsub=2**100 used to be reported as 9223372036854775807, the int64 it was clamped to.
@pytest.mark.parametrize("argument, value", [
    ("nsub", 2**100), ("nsub", 2**63), ("nsub", -2**70),
    ("column", -2**70), ("max_input_size", -2**64),  # these two have no upper bound
])
def test_a_whole_number_beyond_int64_is_named_as_given(tmp_path, argument, value):
    path = tmp_path / "rec.txt"
    path.write_text("".join(f"{t:.2f} {x:.6f}\n" for t, x in zip(TIME, ACCEL)))
    with pytest.raises(ValueError) as error:
        if argument == "nsub":
            torvek.spectrum(TIME, ACCEL, ductility=2, nsub=value)
        else:
            torvek.read_record(path, units="g", **{argument: value})
    assert str(error.value).startswith(f"{argument}: {value} is not"), str(error.value)


# column=2**100 or channel=2**100 used to raise a TypeError about the C++ call, max_memory=2**100
# would have wrapped round in bytes: every whole-number argument names the number given and the
# range it must lie in.
@pytest.mark.parametrize("argument, value, allowed", [
    ("nsub", 2**100, "from 1 to 2147483647"), ("nsub", -2**70, "from 1 to 2147483647"),
    ("column", 2**100, "from 1 to 2147483647"), ("column", 2**31, "from 1 to 2147483647"),
    ("column", -2**70, "count from 1"),
    ("channel", 2**100, "from 1 to 2147483647"), ("channel", -2**70, "count from 1"),
    ("max_memory", 2**100, "from 1 to 1099511627776 MiB"), ("max_memory", 0, "1 MiB or more"),
    ("jobs", 2**100, "from 1 to 4096"),
])
def test_a_whole_number_out_of_range_names_the_number_and_its_range(tmp_path, argument, value, allowed):
    path = tmp_path / "rec.txt"
    path.write_text("".join(f"{t:.2f} {x:.6f}\n" for t, x in zip(TIME, ACCEL)))
    with pytest.raises(ValueError) as error:
        if argument in ("nsub", "max_memory", "jobs"):
            torvek.spectrum(TIME, ACCEL, **{"ductility": 2, "nsub": 1, argument: value})
        else:
            torvek.read_record(path, units="g", **{argument: value})
    message = str(error.value)
    assert message.startswith(argument) and f" {value}" in message, message
    assert allowed in message, message
