"""max_memory=: a record whose prepared copy (its samples sub-divided nsub times, and the step
table made from it) cannot fit the budget is refused before anything of it is computed, with the
figure; within the budget the result is the unbounded one, bit for bit."""

import os

import numpy as np
import pytest

import torvek

RECORD = torvek.read_record(os.path.join(os.environ["TORVEK_DATA_DIR"], "elcentro1940_ns_dt002.txt"),
                            units="g")
NSUB = 40
POINTS = NSUB * (len(RECORD.time) - 1)  # the prepared points: nsub per sample interval

# Each call and the array that stands for its result.
CALLS = {
    "spectrum": lambda **k: torvek.spectrum(RECORD, ductility=4, periods=[0.5, 1.0], nsub=NSUB, **k).strength,
    "spectra": lambda **k: torvek.spectra([RECORD], ductility=4, periods=[0.5, 1.0], nsub=NSUB, **k)[0].strength,
    "response": lambda **k: torvek.response(RECORD, period=0.5, R=4, nsub=NSUB, **k).displacement,
    "ductility": lambda **k: torvek.ductility(RECORD, R=4, periods=[0.5, 1.0], nsub=NSUB, **k).ductility,
    "collapse": lambda **k: torvek.collapse(RECORD, periods=[0.5], nsub=NSUB, **k).R,
}


@pytest.mark.parametrize("name", CALLS)
def test_a_record_that_cannot_fit_is_refused_with_the_figure(name):
    with pytest.raises(MemoryError) as error:
        CALLS[name](max_memory=1)
    message = str(error.value)
    assert f"({POINTS} prepared points at nsub {NSUB}, " in message, message
    assert "more than the max_memory budget of 1 MiB; nothing computed" in message, message
    # The figure is the points times the bytes each, rounded up to a MiB.
    per_point = int(message.split(f"at nsub {NSUB}, ")[1].split(" bytes each")[0])
    needs = int(message.split("needs ")[1].split(" MiB")[0])
    assert needs == -(-POINTS * per_point // 2**20), message
    assert needs > 1


@pytest.mark.parametrize("name", CALLS)
def test_within_the_budget_the_result_is_the_unbounded_one(name):
    np.testing.assert_array_equal(CALLS[name](max_memory=64), CALLS[name]())


def test_the_budget_is_a_whole_number_of_mib():
    with pytest.raises(TypeError, match="max_memory must be a whole number of MiB"):
        CALLS["spectrum"](max_memory=1.5)
    with pytest.raises(ValueError, match="max_memory: 0 is not a budget of 1 MiB or more"):
        CALLS["ductility"](max_memory=0)
