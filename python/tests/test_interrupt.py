"""Ctrl-C stops a long call at once: the call raises KeyboardInterrupt while its work would still
have seconds to run (it used to raise only when the work returned), and returns nothing half done.

Each call's length is first measured at a small size and then scaled up to a few seconds, so the
check holds on a fast machine and a slow one alike: the interrupt has to come back within a
quarter of what the work still had to do."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import torvek

RECORD = torvek.read_record(os.path.join(os.environ["TORVEK_DATA_DIR"], "elcentro1940_ns_dt002.txt"),
                            units="g")

# Each call, at a size that scales its work (nsub, or the number of periods), and how long the
# interrupted call would run: a response history holds every sub-step, so its memory grows with
# its length, and it is kept to one second.
CALLS = {
    # First, while no interrupted work of the others still runs beside it: its margin is the least.
    "response": (1.0, lambda n: torvek.response(RECORD, period=0.5, R=4, nsub=20 * n)),
    "spectrum": (4.0, lambda n: torvek.spectrum(RECORD, ductility=4, nsub=n)),
    "spectra": (4.0, lambda n: torvek.spectra([RECORD, RECORD], ductility=[2, 4], nsub=n, jobs=1)),
    "elastic": (4.0, lambda n: torvek.elastic(RECORD, periods=np.geomspace(0.05, 4, 50 * n))),
    "ductility": (4.0, lambda n: torvek.ductility(RECORD, R=4, periods=np.geomspace(0.05, 4, 40), nsub=n,
                                                  jobs=1)),
}

SIGNAL_AFTER = 0.2


def seconds(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


@pytest.mark.parametrize("name", CALLS)
def test_ctrl_c_stops_a_long_call_at_once(name):
    work_seconds, call = CALLS[name]
    small = min(seconds(lambda: call(4)), seconds(lambda: call(4)))
    n = max(8, int(4 * work_seconds / max(small, 1e-4)))
    sent = []

    def interrupt():
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(SIGNAL_AFTER, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            call(n)
        waited = time.perf_counter() - sent[0]
    finally:
        timer.cancel()
    assert waited < (work_seconds - SIGNAL_AFTER) / 4, (name, n, small, waited)


def test_after_an_interrupt_the_next_call_is_whole():
    before = torvek.spectrum(RECORD, ductility=2, nsub=2)
    timer = threading.Timer(0.1, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        torvek.spectrum(RECORD, ductility=2, nsub=400)
    after = torvek.spectrum(RECORD, ductility=2, nsub=2)
    np.testing.assert_array_equal(after.strength, before.strength)


def test_a_call_off_the_main_thread_runs_as_before():
    results = []
    worker = threading.Thread(target=lambda: results.append(torvek.spectrum(RECORD, ductility=2, nsub=2)))
    worker.start()
    worker.join()
    np.testing.assert_array_equal(results[0].strength, torvek.spectrum(RECORD, ductility=2, nsub=2).strength)
