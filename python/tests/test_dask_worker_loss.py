"""torvek.dask.spectra on a two-worker LocalCluster loses a worker mid-run (killed by its pid,
the worker that holds the records) and still returns the local run's table, bit for bit."""

import os
import pathlib
import signal
import threading
import time

import numpy as np
import pytest

import torvek
from conftest import bits

distributed = pytest.importorskip("distributed")
import torvek.dask  # noqa: E402


@pytest.fixture()
def client():
    package_parent = str(pathlib.Path(torvek.__file__).resolve().parents[1])
    path = os.environ.get("PYTHONPATH", "")
    if package_parent not in path.split(os.pathsep):
        os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (package_parent, path) if p)
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None)
    with cluster, distributed.Client(cluster) as client:
        yield client


def _records_held(dask_worker):
    return sum(isinstance(value, torvek.Record) for value in list(dask_worker.data.values()))


@pytest.mark.parametrize("search", torvek.SEARCHES)
def test_a_killed_worker_does_not_fail_the_run(client, elcentro, search):
    time_, accel = elcentro
    records = [torvek.Record(time_, accel, unit="g", name="elcentro"),
               torvek.Record(time_[:1000], -accel[:1000], unit="g", name="reversed part")]
    options = dict(ductility=[1.5, 2, 4, 6, 8], damping=[0.02, 0.05], nsub=10, search=search)
    expected = torvek.to_table(torvek.spectra(records, **options))

    outcome = {}

    def run():
        try:
            outcome["table"] = torvek.dask.spectra(client, records, **options)
        except BaseException as error:  # reported by the assertion below
            outcome["error"] = error

    runner = threading.Thread(target=run)
    runner.start()
    # Wait until a worker holds a record and spectra are under way, then kill that worker's process.
    victim = None
    deadline = time.monotonic() + 120
    while victim is None and runner.is_alive() and time.monotonic() < deadline:
        held = client.run(_records_held)
        holders = [address for address, count in held.items() if count > 0]
        if holders and client.processing() and any(client.processing().values()):
            victim = holders[0]
        else:
            time.sleep(0.05)
    assert victim is not None, "no worker was seen holding a record while the run was going on"
    pids = client.run(os.getpid)
    os.kill(pids[victim], signal.SIGKILL)
    runner.join(timeout=600)

    assert not runner.is_alive()
    assert "error" not in outcome, repr(outcome.get("error"))
    got = outcome["table"]
    assert got.keys() == expected.keys()
    for name, column in expected.items():
        if column.dtype == np.float64:
            assert np.array_equal(bits(got[name]), bits(column)), name
        else:
            np.testing.assert_array_equal(got[name], column, err_msg=name)


def test_a_record_without_motion_is_refused_before_any_work(client, tmp_path):
    still = tmp_path / "still.txt"
    still.write_text("0 0\n0.01 0\n0.02 0\n")
    with pytest.raises(ValueError, match="every acceleration is zero"):
        torvek.dask.spectra(client, [still], ductility=2, units="g")
