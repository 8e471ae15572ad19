"""torvek.elastic and the period grids, through the Python API."""

import csv
import io
import math
import subprocess

import numpy as np
import pytest

import torvek


@pytest.mark.parametrize("period, damping", [(0.5, 0.0), (1.0, 0.05), (2.0, 0.2), (0.05, 0.6)])
def test_step_input_peaks_at_the_closed_form(period, damping):
    # A step of ground acceleration: the first peak, at half a damped cycle, is
    # (a0 / w^2)(1 + exp(-xi pi / sqrt(1 - xi^2))); a sample is placed on it.
    omega = 2 * math.pi / period
    half_cycle = math.pi / (omega * math.sqrt(1 - damping**2))
    time = np.linspace(0.0, 2 * half_cycle, 401)
    accel = np.full_like(time, -0.7)
    s = torvek.elastic(time, accel, damping=damping, periods=[period])
    expected = 0.7 / omega**2 * (1 + math.exp(-damping * math.pi / math.sqrt(1 - damping**2)))
    assert s.sd[0] == pytest.approx(expected, rel=1e-12)
    assert s.psa[0] == pytest.approx(expected * omega**2, rel=1e-12)


def test_same_numbers_as_the_command_line(elcentro_path, torvek_cli):
    record = torvek.read_record(elcentro_path, units="g")
    s = torvek.elastic(record, damping=0.02, periods="0.1:3:0.1")
    out = subprocess.run([torvek_cli, "elastic", str(elcentro_path), "--damping", "0.02", "--periods",
                          "0.1:3:0.1", "-q"], check=True, capture_output=True, text=True).stdout
    rows = list(csv.DictReader(io.StringIO(out)))
    assert len(rows) == len(s) == 30
    assert [float(r["period"]) for r in rows] == list(s.period)
    assert [float(r["psa"]) for r in rows] == list(s.psa)
    assert [float(r["sa"]) for r in rows] == list(s.sa)
    # Both give lengths in metres, whatever the record's unit.
    for column in ("sd", "psv", "sv"):
        assert [float(r[column]) for r in rows] == list(getattr(s, column)), column
    assert s.unit == "g" and s.input_unit == "g" and s.record == "elcentro1940_ns_dt002"


def test_routine_grid_is_the_default(elcentro):
    s = torvek.elastic(*elcentro)
    assert len(s) == 400
    assert s.period[0] == np.float64(np.float32(0.01)) and s.period[0] != 0.01
    assert s.period[-1] == 4.0
    assert s.sd.dtype == np.float64 and s.unit is None
    assert np.all(s.psa > 0) and np.all(np.isfinite(s.sv))


@pytest.mark.parametrize("grid, expected", [
    ("0.1:0.3:0.1", [0.1, 0.2, 0.3]),
    ("log:0.01:10:4", [0.01, 0.1, 1.0, 10.0]),
    ("0.5,1,7.5", [0.5, 1.0, 7.5]),
    ([0.2, 0.4], [0.2, 0.4]),
    (np.array([3, 6]), [3.0, 6.0]),
    (2.5, [2.5]),
])
def test_period_grids(grid, expected):
    periods = torvek.period_grid(grid)
    assert periods.dtype == np.float64
    assert list(periods) == expected


def test_period_files_and_printing(tmp_path):
    path = tmp_path / "periods.txt"
    path.write_text("# s\n0.25\n1.5\n\n12\n")
    assert list(torvek.period_grid(path)) == [0.25, 1.5, 12.0]
    assert list(torvek.period_grid(f"@{path}")) == [0.25, 1.5, 12.0]
    path.write_text("0.25\n0.2\n")
    with pytest.raises(ValueError, match=r"periods.txt:2: .*does not follow 0.25"):
        torvek.period_grid(path)
    routine = torvek.period_grid()
    texts = [torvek.format_period(t) for t in routine]
    assert texts[:3] == ["0.01", "0.02", "0.03"] and texts[99] == "1" and texts[-1] == "4"
    assert all(np.float64(np.float32(t)) == p for t, p in zip(texts, routine))
    assert torvek.format_period(0.1 + 0.2) == "0.30000000000000004"


@pytest.mark.parametrize("kwargs, error, message", [
    ({"damping": 1.0}, ValueError, "not a damping ratio"),
    ({"damping": -0.01}, ValueError, "damping"),
    ({"damping": "0.05"}, TypeError, "damping"),
    ({"periods": "0.5,0.2"}, ValueError, "does not follow 0.5"),
    ({"periods": [0.0, 1.0]}, ValueError, "is not above 0"),
    ({"periods": [1.0, float("nan")]}, ValueError, "not a finite number"),
    ({"periods": b"1"}, TypeError, "bytes"),
    ({"points_per_interval": 0}, ValueError, "points_per_interval"),
    ({"points_per_interval": True}, TypeError, "points_per_interval"),
])
def test_bad_arguments(short_record, kwargs, error, message):
    with pytest.raises(error, match=message):
        torvek.elastic(*short_record, **kwargs)


def test_times_must_increase(short_record):
    time, accel = short_record
    time = time.copy()
    time[5] = time[4]
    with pytest.raises(ValueError, match="does not increase at sample 6"):
        torvek.elastic(time, accel, periods=[1.0])


def test_peaks_between_samples(elcentro):
    at = torvek.elastic(*elcentro, periods="0.02:0.2:0.02")
    inside = torvek.elastic(*elcentro, periods="0.02:0.2:0.02", points_per_interval=8)
    assert np.all(inside.sd >= at.sd * (1 - 1e-12))
    assert inside.sd[0] > at.sd[0] * 1.01  # one sample interval per cycle at 0.02 s


def test_elastic_spectra_are_the_single_calls_on_any_thread_count(elcentro_path):
    record = torvek.read_record(elcentro_path, units="g")
    records = [record, (record.time[:700], -record.accel[:700]), torvek.Record(record.time, record.accel * 9.80665,
                                                                               unit="m/s2", name="si")]
    options = {"damping": 0.02, "periods": "log:0.05:5:40", "points_per_interval": 3}
    expected = [torvek.elastic(r, **options) if isinstance(r, torvek.Record) else torvek.elastic(*r, **options)
                for r in records]
    for jobs in (1, 3):
        got = torvek.elastic_spectra(records, jobs=jobs, **options)
        assert [(s.record, s.unit, s.input_unit) for s in got] == [
            ("elcentro1940_ns_dt002", "g", "g"), ("", None, None), ("si", "g", "m/s2")]
        for g, e in zip(got, expected):
            for name in ("period", "sd", "psv", "psa", "sa", "sv"):
                assert np.array_equal(getattr(g, name).view(np.uint64), getattr(e, name).view(np.uint64)), name
