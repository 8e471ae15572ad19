"""torvek.scale: known factors recovered, the code spectra's corner values through the Python
target, agreement with the command line's table and --factors list, and refusals."""

import csv
import subprocess

import numpy as np
import pytest

import torvek


@pytest.fixture(scope="module")
def suite(elcentro):
    """El Centro and two copies scaled by known factors, as Records with paths."""
    time, accel = elcentro
    return [torvek.Record(time, accel * k, unit="g", name=f"x{k:g}", path=f"x{k:g}.txt") for k in (1.0, 0.4, 3.0)]


@pytest.mark.parametrize("target", ["asce7:1.2:0.6:8", "ec8:0.3:C", ([0.05, 0.5, 5.0], [0.5, 1.0, 0.1])])
def test_a_record_scaled_by_a_known_factor_is_recovered(suite, target):
    r = torvek.scale(suite, target=target, range=(0.2, 2.0), periods="log:0.05:5:50")
    np.testing.assert_allclose(r.scale * np.array([1.0, 0.4, 3.0]), r.scale[0], rtol=1e-12)
    # The least-squares factor leaves residuals whose logs average to zero over the range.
    ratio = r.scale[:, None] * r.psa[:, r.in_range] / r.target_sa[r.in_range]
    np.testing.assert_allclose(np.mean(np.log(ratio), axis=1), 0, atol=1e-12)
    np.testing.assert_allclose(r.misfit, np.sqrt(np.mean(np.log(ratio) ** 2, axis=1)), rtol=1e-12)


def test_code_targets_at_their_corner_periods(suite):
    # Read back through the result's target column at periods placed on the corners.
    sds, sd1, tl = 1.0, 0.5, 4.0
    ts = sd1 / sds
    r = torvek.scale(suite[:1], target=f"asce7:{sds}:{sd1}:{tl}", range=(0.2 * ts, tl),
                     periods=[0.01, ts, 2 * tl])
    expected = {0.01: sds * (0.4 + 0.6 * 0.01 / (0.2 * ts)), 0.2 * ts: sds, ts: sds, tl: sd1 / tl,
                2 * tl: sd1 * tl / (2 * tl) ** 2}
    for period, sa in expected.items():
        assert r.target_sa[np.flatnonzero(r.periods == period)[0]] == pytest.approx(sa, rel=1e-15)
    e = torvek.scale(suite[:1], target="ec8:0.2:B", range=(0.15, 2.0), periods=[0.5], damping=0.1)
    eta = np.sqrt(10 / 15)
    assert e.target_sa[list(e.periods).index(0.5)] == pytest.approx(2.5 * 0.2 * 1.2 * eta, rel=1e-15)
    assert e.target_sa[list(e.periods).index(2.0)] == pytest.approx(2.5 * 0.2 * 1.2 * eta * 0.5 / 2.0, rel=1e-15)


def test_suite_scaling_puts_the_mean_on_the_ratio(suite):
    r = torvek.scale(suite, target="asce7:1:0.6:8", range=(0.2, 3.0), suite_ratio=0.9, periods="log:0.05:5:50")
    mean = np.mean(r.scale[:, None] * r.psa, axis=0)
    np.testing.assert_allclose(mean, r.mean_sa, rtol=1e-14)
    assert np.min(mean[r.in_range] / r.target_sa[r.in_range]) == pytest.approx(0.9, rel=1e-14)
    np.testing.assert_allclose(r.scale, r.individual_scale * r.suite_factor, rtol=1e-15)


def test_agrees_with_the_command_line(torvek_cli, elcentro_path, tmp_path):
    rec = torvek.read_record(elcentro_path, units="g")
    strong = tmp_path / "strong.txt"
    np.savetxt(strong, np.column_stack([rec.time, rec.accel * 2.0]))
    args = ["--target", "ec8:0.35:B", "--range", "0.1:2", "--method", "period", "--at-period", "0.6",
            "--suite-ratio", "1", "--periods", "log:0.05:4:30"]
    subprocess.run([torvek_cli, "scale", str(elcentro_path), str(strong), "--units", "g", "-q",
                    "--factors", str(tmp_path / "f.csv"), *args], check=True, capture_output=True)
    r = torvek.scale([rec, torvek.read_record(strong, units="g")], target="ec8:0.35:B", range=(0.1, 2),
                     method="period", at_period=0.6, suite_ratio=1, periods="log:0.05:4:30")
    r.write_factors(tmp_path / "py.csv")
    with open(tmp_path / "f.csv", newline="") as f:
        cli = list(csv.DictReader(f))
    with open(tmp_path / "py.csv", newline="") as f:
        py = list(csv.DictReader(f))
    assert [row["file"] for row in cli] == [str(elcentro_path), str(strong)] == [row["file"] for row in py]
    assert [float(row["scale"]) for row in cli] == [float(row["scale"]) for row in py] == list(r.scale)


@pytest.mark.parametrize("kwargs, error, words", [
    ({"target": "asce7:1:0.6", "range": (0.2, 2)}, ValueError, "three numbers"),
    ({"target": "ec8:0.3:B", "range": (2, 0.2)}, ValueError, "range"),
    ({"target": "ec8:0.3:B", "range": (0.2, 2), "method": "period"}, ValueError, "at_period"),
    ({"target": "ec8:0.3:B", "range": (0.2, 2), "method": "mean"}, ValueError, "not one of"),
    ({"target": ([0.5, 1.0], [1.0, 0.5]), "range": (0.2, 2)}, ValueError, "no value at"),
    ({"target": 3, "range": (0.2, 2)}, TypeError, "target must be"),
])
def test_refusals_say_why(suite, kwargs, error, words):
    with pytest.raises(error, match=words):
        torvek.scale(suite, periods="log:0.05:5:20", **kwargs)


def test_constant_ductility_strengths_are_those_of_the_scaled_records(torvek_cli, elcentro_path, tmp_path):
    import json

    out = subprocess.run([torvek_cli, "scale", str(elcentro_path), "--units", "g", "--target", "asce7:1:0.6:8",
                          "--range", "0.2:2", "--periods", "0.3,1", "--ductility", "4", "--format", "json", "-q"],
                         check=True, capture_output=True, text=True).stdout
    doc = json.loads(out)
    factor = doc["records"][0]["scale"]
    rec = torvek.read_record(elcentro_path, units="g")
    s = torvek.spectrum(rec.time, rec.accel * factor, ductility=4, periods=doc["periods"], units="g")
    assert doc["constant_ductility"][0]["ductility"] == 4
    assert doc["constant_ductility"][0]["mean_cy"] == [float(v) for v in s.strength]
