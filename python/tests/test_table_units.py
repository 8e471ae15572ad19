"""The one units policy in the Python package: the same motion in g, m/s2 and cm/s2 gives the same
numbers from every analysis (both searches, elastic spectra, constant-strength spectra, a spectrum's
extras, response histories), the same numbers as the command line's tables, and a mixed-unit suite gives a one-unit
long table."""

import csv
import io
import math
import subprocess

import numpy as np
import pytest

import torvek

GRAVITY = {"m/s2": 9.80665, "cm/s2": 980.665}


def _exact_in(in_g, gravity):
    """A number that the division by `gravity` takes back to exactly `in_g`, or None."""
    c = in_g * gravity
    for _ in range(8):
        for candidate in (c, math.nextafter(c, math.inf), math.nextafter(c, -math.inf)):
            if candidate / gravity == in_g:
                return candidate
        c = math.nextafter(c, -math.inf if in_g < 0 else math.inf)
    return None


@pytest.fixture(scope="module")
def motion(short_record):
    """The short El Centro slice as three Records of one motion: in g, and in m/s2 and cm/s2 with
    samples that convert back to the g record's exactly (a sample without such a pair nearby moves
    to the next double that has one)."""
    t, a = short_record
    in_g, others = [], {u: [] for u in GRAVITY}
    for y in np.asarray(a, dtype=np.float64):
        y = float(y)
        for _ in range(64):
            found = {u: _exact_in(y, g) for u, g in GRAVITY.items()}
            if all(v is not None for v in found.values()):
                break
            y = math.nextafter(y, math.inf)
        assert all(v is not None for v in found.values())
        in_g.append(y)
        for u in GRAVITY:
            others[u].append(found[u])
    records = {"g": torvek.Record(t, np.array(in_g), unit="g", name="in_g")}
    for u in GRAVITY:
        records[u] = torvek.Record(t, np.array(others[u]), unit=u, name="in_" + u.replace("/", "_"))
    return records


ANALYSES = [
    ("spectrum verified", lambda r: torvek.spectrum(r, ductility=4, nsub=2, periods=[0.2, 0.5, 1.0])),
    ("spectrum routine", lambda r: torvek.spectrum(r, ductility=4, nsub=1, search="routine")),
    ("elastic", lambda r: torvek.elastic(r, periods=[0.1, 0.5, 1.0, 2.0])),
    ("elastic_spectra", lambda r: torvek.elastic_spectra([r], periods=[0.1, 0.5, 1.0, 2.0])[0]),
    ("ductility cy", lambda r: torvek.ductility(r, cy=[0.1, 0.3], periods=[0.2, 0.5, 1.0])),
    ("ductility strength", lambda r: torvek.ductility(r, strength=[1.0, 3.0], periods=[0.2, 0.5, 1.0])),
    ("ductility R", lambda r: torvek.ductility(r, R=[2, 4], periods=[0.2, 0.5], model="clough", alpha=0.05)),
    ("extras", lambda r: torvek.extras(r, torvek.spectrum(r, ductility=4, nsub=2, periods=[0.2, 0.5, 1.0]))),
    ("response strength", lambda r: torvek.response(r, period=0.5, strength=2.0)),
    ("response cy", lambda r: torvek.response(r, period=0.3, cy=0.2, model="bilinear", alpha=0.05)),
    ("collapse", lambda r: torvek.collapse(r, periods=[0.2, 0.5, 1.0], model="imk", alpha=0.05, nsub=2,
                                           law_params={"cap_ductility": 3}, pdelta=0.05)),
]


def _numbers(result):
    """Every numeric array and number of a result, by field name (the names and units aside)."""
    out = {}
    for name, value in vars(result).items():
        if name in ("record", "input_unit", "record_index", "stats"):
            continue
        if isinstance(value, np.ndarray) and value.dtype != object:
            out[name] = value.tobytes()
        elif isinstance(value, np.ndarray) or isinstance(value, (str, int, float)) or value is None:
            out[name] = repr(value.tolist() if isinstance(value, np.ndarray) else value)
    return out


@pytest.mark.parametrize("what,analyse", ANALYSES, ids=[a[0] for a in ANALYSES])
def test_same_motion_in_three_units_gives_the_same_numbers(motion, what, analyse):
    results = {unit: analyse(record) for unit, record in motion.items()}
    first = _numbers(results["g"])
    assert len(first) > 3
    for unit, result in results.items():
        assert result.input_unit == unit
        assert _numbers(result) == first, f"read in {unit}"


def test_python_and_command_line_tables_agree_in_any_unit(motion, tmp_path, torvek_cli):
    """The file in cm/s2 through the command line's tables and the Records in Python: the same
    numbers in the same units."""
    record = motion["cm/s2"]
    path = tmp_path / "cm.txt"
    path.write_text("".join(f"{t!r} {a!r}\n" for t, a in zip(record.time.tolist(), record.accel.tolist())))

    def table(*args):
        out = subprocess.run([torvek_cli, *args, str(path), "--units", "cm/s2", "-q"], check=True,
                             capture_output=True, text=True).stdout
        return list(csv.DictReader(io.StringIO(out)))

    rows = table("elastic", "--periods", "0.1,0.5,1,2")
    s = torvek.elastic(record, periods=[0.1, 0.5, 1.0, 2.0])
    for column in ("sd", "psv", "psa", "sa", "sv"):
        assert [float(r[column]) for r in rows] == getattr(s, column).tolist(), column
    assert {(r["unit"], r["disp_unit"], r["vel_unit"], r["input_unit"]) for r in rows} == {("g", "m", "m/s", "cm/s2")}

    rows = table("ductility", "--cy", "0.1,0.3", "--periods", "0.2,0.5,1", "--extras")
    d = torvek.ductility(record, cy=[0.1, 0.3], periods=[0.2, 0.5, 1.0])
    for column, field in (("strength", "strength"), ("cy", "cy"), ("dy", "yield_displacement"),
                          ("ductility", "ductility"), ("peak_displacement", "peak_displacement"),
                          ("residual_displacement", "residual_displacement"),
                          ("hysteretic_energy", "hysteretic_energy"), ("input_energy", "input_energy")):
        assert [float(r[column]) for r in rows] == getattr(d, field).ravel().tolist(), column
    assert d.unit == rows[0]["unit"] == "m/s2"

    rows = table("response", "-T", "0.5", "--cy", "0.2")
    h = torvek.response(record, period=0.5, cy=0.2)
    for column in ("ground_acceleration", "displacement", "velocity", "spring_force", "input_energy"):
        assert [float(r[column]) for r in rows] == getattr(h, column).tolist(), column
    assert {(r["unit"], r["disp_unit"], r["input_unit"]) for r in rows} == {("m/s2", "m", "cm/s2")}


def test_mixed_unit_suite_gives_a_one_unit_long_table(motion):
    spectra = torvek.spectra(list(motion.values()), ductility=[2], nsub=2, periods=[0.2, 0.5, 1.0])
    table = torvek.to_table(spectra)
    assert set(table["unit"]) == {"m/s2"} and set(table["disp_unit"]) == {"m"}
    assert set(table["input_unit"]) == {"g", "m/s2", "cm/s2"}
    # The three records are one motion: its statistics have no spread.
    summary = torvek.summarize(table)
    assert list(summary["count"]) == [3, 3, 3]
    np.testing.assert_array_equal(summary["strength_p16"], summary["strength_p84"])


def test_every_field_with_a_unit_is_converted(motion):
    """Each field the core's analyses return is either converted by the units policy or has no unit:
    a new field with a unit that the policy does not name would stay in g (caught here)."""
    unitless = {"period", "time", "ductility", "yield_excursions", "inelastic_ratio", "prepared_points",
                "omega_squared", "damping_coefficient", "energy_balance_error", "values", "cy", "measure",
                "model", "alpha", "damping", "points_per_interval", "unit", "input_unit", "record"}
    r = motion["m/s2"]
    for result in (torvek.elastic(r, periods=[0.5]), torvek.ductility(r, cy=[0.2], periods=[0.5]),
                   torvek.response(r, period=0.5, cy=0.2)):
        for field in vars(result):
            unit = torvek._core.table_unit_of_field(field)
            assert (unit is None) == (field in unitless), field
            assert unit is None or unit in {"g", "m/s2", "m", "m/s", "m2/s2"}, field
