"""torvek.dask on a two-process LocalCluster bound to loopback: same table as the local run."""

import os
import pathlib

import numpy as np
import pytest

import torvek
from conftest import bits

distributed = pytest.importorskip("distributed")
import torvek.dask  # noqa: E402


@pytest.fixture(scope="module")
def client():
    # The worker processes must import the same torvek as this one; they inherit the environment,
    # so its directory goes on PYTHONPATH before the cluster starts.
    package_parent = str(pathlib.Path(torvek.__file__).resolve().parents[1])
    path = os.environ.get("PYTHONPATH", "")
    if package_parent not in path.split(os.pathsep):
        os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (package_parent, path) if p)
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None)
    with cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def records(elcentro):
    time, accel = elcentro
    return [torvek.Record(time[:200], accel[:200], unit="g", name="first 4 s"),
            torvek.Record(time[200:450] - time[200], accel[200:450], unit="g", name="next 5 s")]


def assert_same_table(got, expected):
    assert list(got) == list(expected)
    for name, column in expected.items():
        if column.dtype == np.float64:
            assert np.array_equal(bits(got[name]), bits(column)), name
        else:
            np.testing.assert_array_equal(got[name], column, err_msg=name)


# Two records on two workers run a task per record (all its dampings); one record runs a task per
# damping, so that no worker waits.
@pytest.mark.parametrize("count", [2, 1])
@pytest.mark.parametrize("search", torvek.SEARCHES)
def test_cluster_results_equal_the_local_run(client, records, search, count):
    options = {"ductility": [1.5, 4.0], "damping": [0.02, 0.05], "nsub": 2, "search": search}
    got = torvek.dask.spectra(client, records[:count], **options)
    expected = torvek.to_table(torvek.spectra(records[:count], **options))
    assert got["period"].size == count * 2 * 2 * 400
    assert_same_table(got, expected)
    # The work ran on the cluster's processes, each of which imported torvek itself.
    where = client.run(lambda: __import__("torvek").__file__)
    assert len(where) == 2 and set(where.values()) == {torvek.__file__}


def test_empty_and_bad_requests(client, records):
    assert all(len(column) == 0 for column in torvek.dask.spectra(client, [], ductility=2).values())
    with pytest.raises(TypeError, match="sequence"):
        torvek.dask.spectra(client, "record.txt", ductility=2)
    with pytest.raises(ValueError, match="ductility"):
        torvek.dask.spectra(client, records, ductility=-1)


def test_files_are_read_on_the_client(client, elcentro_path, tmp_path):
    options = {"ductility": 2.0, "nsub": 1}
    got = torvek.dask.spectra(client, [elcentro_path], format="columns", units="g", **options)
    record = torvek.read_record(elcentro_path, format="columns", units="g")
    assert_same_table(got, torvek.to_table(torvek.spectra([record], **options)))
    assert set(got["record"]) == {"elcentro1940_ns_dt002"}

    bad = tmp_path / "bad.txt"
    bad.write_text("0.00 0.1\n0.02 zero\n")
    with pytest.raises(torvek.ReadError) as caught:
        torvek.dask.spectra(client, [elcentro_path, bad], format="columns", units="g", **options)
    assert caught.value.file.endswith("bad.txt")


def assert_same_result(got, expected):
    # Every field of two result objects (ElasticSpectrum, DuctilitySpectrum, Spectrum): arrays bit
    # for bit, the rest equal.
    import dataclasses
    for field in dataclasses.fields(expected):
        a, b = getattr(got, field.name), getattr(expected, field.name)
        if isinstance(b, np.ndarray) and b.dtype == np.float64:
            assert np.array_equal(bits(a), bits(b)), field.name
        elif isinstance(b, np.ndarray):
            np.testing.assert_array_equal(a, b, err_msg=field.name)
        else:
            assert a == b, field.name


ELASTIC = {"damping": 0.02, "periods": "log:0.05:5:30", "points_per_interval": 4}
DUCTILITY = {"R": [2, 4], "periods": [0.2, 0.5, 1.0], "model": "clough", "alpha": 0.05, "nsub": 2}
RESPONSE = {"R": 4, "model": "imk", "alpha": 0.03, "pdelta": 0.02, "law_params": {"cap_ductility": 3}, "nsub": 2}
PERIODS = [0.3, 1.2]
MEASURES = {"bracket_threshold": 0.02, "konno_ohmachi_b": 20.0}
PROCESS = {"baseline": "displacement", "baseline_degree": 2, "highpass": 0.1, "lowpass": 20.0, "taper": 0.05}
LAW = {"model": "imk", "alpha": 0.03, "pdelta": 0.02, "law_params": {"cap_ductility": 3}}
SPECTRA = {"ductility": [2, 4], "damping": [0.02, 0.05], "nsub": 2, "periods": [0.3, 1.0]}
# Every analysis on the cluster and the local run it must equal: (name, cluster call, local call).
ANALYSES = [
    ("elastic", lambda c, r: torvek.dask.elastic(c, r, **ELASTIC), lambda r: [torvek.elastic(x, **ELASTIC) for x in r]),
    ("ductility", lambda c, r: torvek.dask.ductility(c, r, **DUCTILITY),
     lambda r: [torvek.ductility(x, **DUCTILITY) for x in r]),
    ("response", lambda c, r: torvek.dask.response(c, r, period=PERIODS, **RESPONSE),
     lambda r: [torvek.response(x, period=t, **RESPONSE) for x in r for t in PERIODS]),
    ("measures", lambda c, r: torvek.dask.measures(c, r, **MEASURES), lambda r: [torvek.measures(x, **MEASURES) for x in r]),
    ("process", lambda c, r: torvek.dask.process(c, r, **PROCESS), lambda r: [torvek.process(x, **PROCESS) for x in r]),
    ("extras with a law's parameters", lambda c, r: [e for _, e in torvek.dask.extras(c, r, **SPECTRA, **LAW)],
     lambda r: [torvek.extras(r[s.record_index], s, **LAW) for s in torvek.spectra(r, **SPECTRA, **LAW)]),
]


@pytest.mark.parametrize("name,on_cluster,locally", ANALYSES, ids=[a[0] for a in ANALYSES])
def test_every_analysis_on_the_cluster_equals_the_local_run(client, records, name, on_cluster, locally):
    got = on_cluster(client, records)
    expected = locally(records)
    assert len(got) == len(expected) >= 2
    for g, e in zip(got, expected):
        assert_same_result(g, e)


def test_spectra_with_a_laws_parameters_equal_the_local_run(client, records):
    got = torvek.dask.spectra(client, records, **SPECTRA, **LAW)
    assert_same_table(got, torvek.to_table(torvek.spectra(records, **SPECTRA, **LAW)))
    # The parameters reached the workers: without them the strengths differ.
    plain = torvek.dask.spectra(client, records, **SPECTRA, model="imk", alpha=0.03)
    assert not np.array_equal(bits(got["strength"]), bits(plain["strength"]))


class NothingSent:
    """A client that fails a call that would send work: arguments must be checked before."""

    def submit(self, *args, **kwargs):
        raise AssertionError("work was sent before its arguments were checked")


BAD = [
    ("ductility", lambda c, r: torvek.dask.ductility(c, r, R=[2, -1]), "R"),
    ("response", lambda c, r: torvek.dask.response(c, r, period=-0.5, R=2), "period"),
    ("elastic", lambda c, r: torvek.dask.elastic(c, r, damping=1.5), "damping"),
    ("spectra", lambda c, r: torvek.dask.spectra(c, r, ductility=2, law_params={"no_such": 1}, model="imk"),
     "no_such"),
]


@pytest.mark.parametrize("name,call,problem", BAD, ids=[b[0] for b in BAD])
def test_bad_arguments_are_refused_on_the_client(records, name, call, problem):
    with pytest.raises(ValueError, match=problem):
        call(NothingSent(), records)


def test_extras_on_the_cluster_equal_the_local_run(client, records):
    options = {"ductility": [2, 4], "damping": [0.02, 0.05], "nsub": 2, "periods": [0.3, 1.0]}
    got = torvek.dask.extras(client, records, **options)
    local = torvek.spectra(records, **options)
    assert len(got) == len(local) == 2 * 2 * 2
    for (s, e), expected in zip(got, local):
        assert_same_result(s, expected)
        assert_same_result(e, torvek.extras(records[expected.record_index], expected))
