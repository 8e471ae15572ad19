"""Every analysis of torvek.dask on a two-worker LocalCluster loses a worker mid-run (killed by its
pid, the worker that holds the records) and still returns the local run's results, bit for bit."""

import dataclasses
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


SPECTRA = dict(ductility=[1.5, 2, 4, 6, 8], damping=[0.02, 0.05], nsub=10)
ELASTIC = dict(periods="log:0.02:10:3000", points_per_interval=20)
DUCTILITY = dict(R=[2, 4, 6], periods=torvek.period_grid("log:0.05:4:200").tolist(), model="clough", alpha=0.05)
RESPONSE = dict(period=[0.3, 1.0, 2.5], R=4, model="clough", alpha=0.05, nsub=1)
PROCESS = dict(resample=0.005, baseline="displacement", baseline_degree=3, highpass=0.1, lowpass=20.0)
# Every analysis kind on the cluster, and the local run it must equal: (name, records' copies,
# cluster call, local call).
KINDS = [
    ("verified", 1, lambda c, r: torvek.dask.spectra(c, r, search="verified", **SPECTRA),
     lambda r: torvek.to_table(torvek.spectra(r, search="verified", **SPECTRA))),
    ("routine", 1, lambda c, r: torvek.dask.spectra(c, r, search="routine", **SPECTRA),
     lambda r: torvek.to_table(torvek.spectra(r, search="routine", **SPECTRA))),
    ("elastic", 12, lambda c, r: torvek.dask.elastic(c, r, **ELASTIC),
     lambda r: [torvek.elastic(x, **ELASTIC) for x in r]),
    ("ductility", 2, lambda c, r: torvek.dask.ductility(c, r, **DUCTILITY),
     lambda r: [torvek.ductility(x, **DUCTILITY) for x in r]),
    ("extras", 1, lambda c, r: [e for _, e in torvek.dask.extras(c, r, **SPECTRA)],
     lambda r: [torvek.extras(r[s.record_index], s) for s in torvek.spectra(r, **SPECTRA)]),
    # The quick analyses take milliseconds a record: enough records that the run lasts seconds.
    ("response", 100, lambda c, r: torvek.dask.response(c, r, **RESPONSE),
     lambda r: torvek.response_histories(r, **RESPONSE)),
    ("measures", 150, lambda c, r: torvek.dask.measures(c, r), lambda r: [torvek.measures(x) for x in r]),
    ("process", 300, lambda c, r: torvek.dask.process(c, r, **PROCESS), lambda r: [torvek.process(x, **PROCESS) for x in r]),
]


def assert_same(got, expected):
    if isinstance(expected, dict):
        assert got.keys() == expected.keys()
        pairs = [(got[name], column, name) for name, column in expected.items()]
    else:
        assert len(got) == len(expected)
        pairs = [(getattr(g, f.name), getattr(e, f.name), f.name)
                 for g, e in zip(got, expected) for f in dataclasses.fields(e)]
    for a, b, name in pairs:
        if isinstance(b, np.ndarray) and b.dtype == np.float64:
            assert np.array_equal(bits(a), bits(b)), name
        elif isinstance(b, np.ndarray):
            np.testing.assert_array_equal(a, b, err_msg=name)
        else:
            assert a == b, name


@pytest.mark.parametrize("kind,copies,on_cluster,locally", KINDS, ids=[k[0] for k in KINDS])
def test_a_killed_worker_does_not_fail_the_run(client, elcentro, kind, copies, on_cluster, locally):
    time_, accel = elcentro
    records = [torvek.Record(time_, accel, unit="g", name="elcentro"),
               torvek.Record(time_[:1000], -accel[:1000], unit="g", name="reversed part")] * copies
    expected = locally(records)

    outcome = {}

    def run():
        try:
            outcome["result"] = on_cluster(client, records)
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
    assert_same(outcome["result"], expected)


def test_a_record_without_motion_is_refused_before_any_work(client, tmp_path):
    still = tmp_path / "still.txt"
    still.write_text("0 0\n0.01 0\n0.02 0\n")
    with pytest.raises(ValueError, match="every acceleration is zero"):
        torvek.dask.spectra(client, [still], ductility=2, units="g")
