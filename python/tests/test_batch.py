"""torvek.spectra and torvek.to_table: order, equality with single spectra, failures, checks."""

import threading

import numpy as np
import pytest

import torvek
from conftest import bits


@pytest.fixture(scope="module")
def three_records(elcentro):
    """Three different pieces of El Centro, as a Record, a tuple and a list pair."""
    time, accel = elcentro
    return [
        torvek.Record(time[:150], accel[:150], unit="g", name="start"),
        (time[100:260] - time[100], accel[100:260]),
        [list(time[400:520] - time[400]), list(accel[400:520])],
    ]


@pytest.mark.parametrize("search,fields", [
    ("routine", ("period", "strength", "centre_demand", "achieved", "elastic_strength")),
    ("verified", ("period", "strength", "achieved", "elastic_strength", "strength_ratio")),
])
def test_results_come_in_record_damping_ductility_order(three_records, search, fields):
    dampings, ductilities = [0.02, 0.05], [1.0, 3.0, 6.0]
    results = torvek.spectra(three_records, damping=dampings, ductility=ductilities, nsub=1, threads=4,
                             search=search)
    assert len(results) == 3 * 2 * 3
    for r, record in enumerate(three_records):
        single_record = record if isinstance(record, torvek.Record) else tuple(record)
        for d, xi in enumerate(dampings):
            for u, mu in enumerate(ductilities):
                got = results[(r * len(dampings) + d) * len(ductilities) + u]
                assert (got.record_index, got.damping, got.ductility, got.nsub) == (r, xi, mu, 1)
                assert got.search == search
                if isinstance(record, torvek.Record):
                    expected = torvek.spectrum(record, nsub=1, damping=xi, ductility=mu, search=search)
                else:
                    expected = torvek.spectrum(*single_record, nsub=1, damping=xi, ductility=mu, search=search)
                for name in fields:
                    assert np.array_equal(bits(getattr(got, name)), bits(getattr(expected, name))), name
                assert list(got.status) == list(expected.status)
                if search == "routine":
                    np.testing.assert_array_equal(got.integrations, expected.integrations)
    # A Record passes its name and unit on (its strengths are in g); bare pairs have neither.
    assert (results[0].record, results[0].unit, results[0].input_unit) == ("start", "g", "g")
    assert (results[6].record, results[6].unit, results[6].input_unit) == ("", None, None)


def test_thread_count_does_not_change_the_bits(three_records):
    one = torvek.spectra(three_records, ductility=[2, 4], nsub=2, threads=1)
    many = torvek.spectra(three_records, ductility=[2, 4], nsub=2, threads=0)
    for a, b in zip(one, many, strict=True):
        assert np.array_equal(bits(a.strength), bits(b.strength))


def test_scalars_and_defaults(three_records):
    results = torvek.spectra(three_records[:1], ductility=2, nsub=1)
    assert [(s.damping, s.ductility) for s in results] == [(0.05, 2.0)]
    assert torvek.spectra([], ductility=2) == []
    default_nsub = torvek.spectra(three_records[:1], ductility=np.array([2.0]))
    assert default_nsub[0].nsub == 10


@pytest.fixture(scope="module")
def batch_with_a_failure():
    """A small record that runs and one that cannot be sub-divided into a 32-bit array at the
    batch's nsub of 1000 (600 000 samples x 1000 steps)."""
    small = (np.array([0.0, 0.5, 1.0]), np.array([0.0, 1.0, 0.0]))  # a one-second pulse
    huge_t = np.arange(600_000) * 0.01
    return [small, (huge_t, np.ones_like(huge_t)), small]


def test_a_failed_job_raises_after_the_batch_with_the_results_kept(batch_with_a_failure):
    with pytest.raises(torvek.BatchError) as caught:
        torvek.spectra(batch_with_a_failure, ductility=[1.5, 2.0], nsub=1000)
    error = caught.value
    assert [(f.record_index, f.ductility) for f in error.failures] == [(1, 1.5), (1, 2.0)]
    assert all("32-bit" in f.error for f in error.failures)
    assert "2 of 6 spectra failed" in str(error) and "record 1" in str(error)
    kinds = [type(s).__name__ for s in error.results]
    assert kinds == ["Spectrum", "Spectrum", "FailedJob", "FailedJob", "Spectrum", "Spectrum"]


def test_errors_keep_returns_failed_jobs_in_place(batch_with_a_failure):
    results = torvek.spectra(batch_with_a_failure, ductility=1.5, nsub=1000, errors="keep")
    assert [bool(s) for s in results] == [True, False, True]
    failed = results[1]
    assert (failed.record_index, failed.damping, failed.ductility, failed.nsub) == (1, 0.05, 1.5, 1000)
    # The records on either side of the failure ran normally.
    assert np.array_equal(bits(results[0].strength), bits(results[2].strength))


BAD_BATCHES = [
    # (records, keyword arguments, exception, text)
    ("record.txt", {}, TypeError, "sequence"),
    (torvek.Record([0.0, 0.02], [0.0, 1.0]), {}, TypeError, "sequence"),
    (42, {}, TypeError, "sequence"),
    (["record.txt"], {}, TypeError, "read it with torvek.read_record"),
    ([(np.arange(3.0), np.ones(3))], {"damping": []}, ValueError, "damping must not be empty"),
    ([(np.arange(3.0), np.ones(3))], {"damping": [0.05, -1]}, ValueError, "damping"),
    ([(np.arange(3.0), np.ones(3))], {"ductility": "4"}, TypeError, "ductility"),
    ([(np.arange(3.0), np.ones(3))], {"ductility": np.ones((2, 2))}, ValueError, "shape"),
    ([(np.arange(3.0), np.ones(3))], {"threads": -1}, ValueError, "threads"),
    ([(np.arange(3.0), np.ones(3))], {"errors": "ignore"}, ValueError, "errors"),
    ([(np.arange(3.0), np.ones(3)), (np.arange(3.0), np.ones(4))], {}, ValueError,
     "record 1: time and accel differ in length"),
    ([(np.arange(3.0), np.ones(3)), (np.arange(3.0),)], {}, TypeError, "record 1"),
    ([(np.zeros((2, 3)), np.zeros((2, 3)))], {}, ValueError, "record 0: time must be one-dimensional"),
]


@pytest.mark.parametrize("records,options,error,text", BAD_BATCHES)
def test_bad_batches_are_refused_before_running(records, options, error, text):
    arguments = {"ductility": 2.0, "nsub": 1, **options}
    with pytest.raises(error, match=text):
        torvek.spectra(records, **arguments)


def test_to_table_is_long_and_ordered(three_records):
    results = torvek.spectra(three_records[:2], ductility=[2, 4], nsub=1)
    table = torvek.to_table(results)
    assert set(table) == {"record_index", "record", "damping", "ductility", "nsub", "period",
                          "nominal_period", "strength", "unit", "input_unit", "cy", "dy", "du", "disp_unit", "R",
                          "achieved", "status", "found", "solutions", "integrations", "centre_demand"}
    assert all(column.shape == (4 * 400,) for column in table.values())
    np.testing.assert_array_equal(table["record_index"][::400], [0, 0, 1, 1])
    np.testing.assert_array_equal(table["ductility"][::400], [2, 4, 2, 4])
    assert list(table["record"][::400]) == ["start", "start", "", ""]
    for i, s in enumerate(results):
        rows = slice(400 * i, 400 * (i + 1))
        assert np.array_equal(bits(table["cy" if s.unit else "strength"][rows]), bits(s.strength))
        np.testing.assert_array_equal(table["period"][rows], s.period)
    # Cy (and the strength in m/s2) where the unit is known (the Record is in g), NaN where it is not.
    assert np.array_equal(bits(table["strength"][:800]), bits(table["cy"][:800] * 9.80665))
    assert np.isnan(table["cy"][800:]).all()
    assert all(len(column) == 0 for column in torvek.to_table([]).values())
    with pytest.raises(TypeError, match="Spectrum"):
        torvek.to_table([table])


def test_the_gil_is_released_while_a_batch_runs(elcentro):
    worker = threading.Thread(target=torvek.spectra, args=([elcentro],),
                              # The literal engine, so the batch outlasts the wait by far even on
                              # a busy machine.
                              kwargs={"nsub": 10, "ductility": [2.0], "threads": 1, "engine": "reference"})
    worker.start()
    try:
        threading.Event().wait(0.05)
        assert worker.is_alive(), "the main thread only ran again after the batch had finished"
    finally:
        worker.join()
