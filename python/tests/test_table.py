"""torvek.to_table and torvek.to_pandas: nominal periods, displacements, reduction factors, dtypes,
and agreement with the command line's table, which computes the same columns in C++."""

import csv
import dataclasses
import json
import subprocess
import types

import numpy as np
import pytest

import torvek
from conftest import bits


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    def column(name):
        return np.array([float(r[name]) if r[name] != "" else np.nan for r in rows])
    return rows, column


@pytest.fixture(scope="module")
def elcentro_g(elcentro_path):
    return torvek.read_record(elcentro_path, units="g")


@pytest.mark.parametrize("search", torvek.SEARCHES)
def test_batch_table_is_the_command_lines_bit_for_bit(torvek_cli, search, tmp_path):
    # Every bundled record, read as the command line reads it, through torvek.spectra: the same rows
    # bit for bit, both searches (the verified search shares one scan between the ductilities).
    from conftest import DATA_DIR

    out = tmp_path / "cli.json"
    subprocess.run([torvek_cli, "spectrum", str(DATA_DIR), "--ductility", "1,4", "--damping", "0.02,0.05",
                    "--nsub", "2", "--search", search, "-q", "-o", str(out)], check=True)
    with open(out) as f:
        cli = json.load(f)
    with pytest.warns(torvek.UnitWarning):  # the plain files that state no unit are read as g
        records = [torvek.read_record(r["path"]) for r in cli["records"]]
    assert len(records) >= 13
    table = torvek.to_table(torvek.spectra(records, ductility=[1, 4], damping=[0.02, 0.05], nsub=2, search=search))
    rows = cli["rows"]
    assert len(rows) == table["period"].size == len(records) * 4 * 400
    for name in ("damping", "ductility", "strength", "cy", "dy", "du", "R", "achieved"):
        column = np.array([np.nan if r[name] is None else r[name] for r in rows], dtype=np.float64)
        assert np.array_equal(bits(column), bits(table[name])), name
    for name in ("unit", "input_unit", "disp_unit", "status"):
        assert [r[name] for r in rows] == list(table[name]), name
    assert set(table["unit"]) == {"m/s2"} and set(table["disp_unit"]) == {"m"}
    # The command line writes a period's shortest decimal; both name the same single-precision period.
    periods = np.array([r["period"] for r in rows])
    assert np.array_equal(periods.astype(np.float32), table["period"].astype(np.float32))


GRAVITY = {"g": 1.0, "m/s2": 9.80665, "cm/s2": 980.665}


def exact_in_every_unit(accel):
    """The motion nudged, sample by sample, to the nearest doubles that every unit's conversion
    (times its standard gravity, then divided back) returns exactly: one motion in three units."""
    accel = accel.copy()
    for i, a in enumerate(accel):
        while any((a * g) / g != a for g in GRAVITY.values()):
            a = np.nextafter(a, np.inf)
        accel[i] = a
    return accel


@pytest.mark.parametrize("search", torvek.SEARCHES)
def test_one_record_in_three_units_gives_identical_rows(torvek_cli, elcentro_path, search, tmp_path):
    # The same motion written in g, m/s2 and cm/s2: the searches take each in g, so every numeric
    # column of the command line's and Python's tables is the same bits; only input_unit differs.
    record = torvek.read_record(elcentro_path, units="g")
    accel = exact_in_every_unit(record.accel[:1500])
    time = record.time[:1500]
    tables = {}
    for unit, gravity in GRAVITY.items():
        name = unit.replace("/", "")
        path = tmp_path / f"rec_{name}.txt"
        np.savetxt(path, np.column_stack([time, accel * gravity]), fmt="%.17g")
        subprocess.run([torvek_cli, "spectrum", str(path), "-m", "2,4", "--nsub", "1", "--units", unit,
                        "--search", search, "-q", "-o", str(tmp_path / f"{name}.json")], check=True)
        with open(tmp_path / f"{name}.json") as f:
            cli = json.load(f)["rows"]
        python = torvek.to_table(torvek.spectra([torvek.read_record(path, units=unit)], ductility=[2, 4],
                                                nsub=1, search=search))
        tables[unit] = (cli, python)
    _, python_g = tables["g"]
    assert np.isfinite(python_g["strength"]).sum() > 400
    for unit, (cli, python) in tables.items():
        assert set(python["input_unit"]) == {unit} and {r["input_unit"] for r in cli} == {unit}
        assert [r["status"] for r in cli] == list(python["status"]) == list(python_g["status"]), unit
        for name in ("strength", "cy", "dy", "du", "R", "achieved"):
            column = np.array([np.nan if r[name] is None else r[name] for r in cli], dtype=np.float64)
            assert np.array_equal(bits(column), bits(python[name])), (unit, name)
            assert np.array_equal(bits(python[name]), bits(python_g[name])), (unit, name)


def test_nominal_period_is_the_decimal_a_user_types(elcentro_g):
    s = torvek.spectrum(elcentro_g, ductility=2, nsub=1)
    table = torvek.to_table([s, s])
    # The routine's grid is 0.01 s to 4.00 s in steps of 0.01 s.
    expected = np.tile(np.arange(1, 401) / 100.0, 2)
    np.testing.assert_array_equal(table["nominal_period"], expected)
    assert not np.array_equal(table["period"], expected)  # the used periods are singles, widened
    selected = table["nominal_period"] == 0.2
    assert selected.sum() == 2
    assert np.all(table["period"][selected] == np.float32(0.2))


@pytest.mark.parametrize("period,nominal", [
    (float(np.float32(0.19)), 0.19),
    (float(np.float32(2.5)), 2.5),
    (float(np.float32(0.007)), 0.007),
    (0.123456789012, 0.123456789012),   # not a widened single: kept as given
])
def test_nominal_periods(period, nominal):
    from torvek._table import nominal_periods
    assert nominal_periods([period])[0] == nominal


UNITS = ["g", "m/s2", "cm/s2", "in/s2"]


@pytest.mark.parametrize("unit", UNITS)
def test_displacements_and_their_unit(short_record, unit):
    # One units policy: whatever unit the record is in, strengths in m/s2 and displacements in m.
    time, accel = short_record
    s = torvek.spectrum(time, accel * 3.0, ductility=3, nsub=1, units=unit)
    table = torvek.to_table([s])
    assert set(table["disp_unit"]) == {"m"} and set(table["unit"]) == {"m/s2"}
    assert set(table["input_unit"]) == {unit}
    found = table["found"]
    # Fy = k dy for a unit mass, k = (2 pi / T)^2; du = mu dy.
    k = (2 * np.pi / table["period"][found]) ** 2
    np.testing.assert_allclose(k * table["dy"][found], table["strength"][found], rtol=1e-13)
    np.testing.assert_allclose(table["du"][found], 3 * table["dy"][found], rtol=1e-15)
    assert np.isnan(table["dy"][~found]).all() and np.isnan(table["du"][~found]).all()


@pytest.mark.parametrize("unit", UNITS)
def test_derived_columns_are_the_numpy_formula_bit_for_bit(elcentro_path, unit):
    # strength, dy and du are formed in C++ from Cy (the strength searched in g), by the command
    # line's arithmetic; IEEE operations in the same order in numpy must give the same bits, NaN
    # where there is no strength included.
    record = torvek.read_record(elcentro_path, units=unit)
    spectra = [torvek.spectrum(record, ductility=mu, nsub=1, search="routine") for mu in (1, 3.7)]
    spectra.append(torvek.spectrum(record, ductility=2, periods="log:0.05:4:20"))
    table = torvek.to_table(spectra)
    cy, ductility = table["cy"], table["ductility"]
    omega = 2.0 * np.pi / table["period"]
    dy = cy / (omega * omega) * 9.80665
    assert np.array_equal(bits(table["strength"]), bits(cy * 9.80665))
    assert np.array_equal(bits(table["dy"]), bits(dy))
    assert np.array_equal(bits(table["du"]), bits(ductility * dy))
    assert np.isnan(table["dy"]).any() and np.isfinite(table["dy"]).any()


def test_columns_are_the_registrys_in_order(torvek_cli, elcentro_path, elcentro_g, tmp_path):
    # One column registry in C++ names the columns of both tables: the Python table's and the
    # command line's CSV header and JSON "columns", with and without --extras.
    registry = torvek._core.spectrum_columns()
    python = [c["name"] for c in registry if c["tables"] in ("both", "python") and c["runs"] == "every"]
    table = torvek.to_table([torvek.spectrum(elcentro_g, ductility=2, nsub=1, periods=[0.3, 1])])
    assert list(table) == python == list(torvek._core.table_columns())
    assert list(torvek.to_pandas(table).columns) == python
    for extras, tables in ((False, ("both", "command_line")), (True, ("both", "command_line", "command_line_extras"))):
        expected = [c["name"] for c in registry if c["tables"] in tables and c["runs"] == "every"]
        base = [torvek_cli, "spectrum", str(elcentro_path), "-m", "2", "--nsub", "1", "--periods", "0.3,1", "-q"]
        base += ["--extras"] if extras else []
        subprocess.run(base + ["-o", str(tmp_path / "t.csv")], check=True)
        subprocess.run(base + ["-o", str(tmp_path / "t.json")], check=True)
        with open(tmp_path / "t.csv", newline="") as f:
            assert next(csv.reader(f)) == expected, extras
        with open(tmp_path / "t.json") as f:
            data = json.load(f)
        assert data["columns"] == expected, extras
        assert all(list(row) == expected for row in data["rows"]), extras
    # Every column is in one of the tables, and the units that name a column name one of them.
    names = {c["name"] for c in registry}
    assert all(c["tables"] in ("both", "command_line", "command_line_extras", "python") for c in registry)
    assert all(c["runs"] in ("every", "other_laws") for c in registry)
    assert {c["unit"] for c in registry if c["unit"] in names} == {"unit", "disp_unit"}


def test_without_a_unit_there_is_no_cy_or_displacement(short_record):
    table = torvek.to_table([torvek.spectrum(*short_record, ductility=2, nsub=1)])
    for name in ("cy", "dy", "du"):
        assert np.isnan(table[name]).all(), name
    assert set(table["unit"]) == set(table["disp_unit"]) == {""}


def test_reduction_factor_is_the_elastic_strength_over_the_strength(short_record, elcentro_g):
    time, accel = short_record
    results = torvek.spectra([elcentro_g, (time, accel)], ductility=[1, 2, 4], nsub=1)
    results.append(torvek.spectrum(elcentro_g, ductility=4, nsub=1))  # the verified search
    table = torvek.to_table(results)
    for i, s in enumerate(results):
        rows = slice(400 * i, 400 * (i + 1))
        has = np.isfinite(s.strength)
        R = table["R"][rows]
        np.testing.assert_array_equal(R[has], s.elastic_strength[has] / s.strength[has])
        assert np.isnan(R[~has]).all()
        assert (s.elastic_strength > 0).all() and np.isfinite(s.elastic_strength).all()
    # The verified search at ductility 1 reports Fe itself: R is 1 there.
    elastic = torvek.spectrum(elcentro_g, ductility=1, nsub=1)
    assert np.isin(torvek.to_table([elastic])["R"][elastic.found], [1.0, 0.995]).all()


def test_to_pandas_has_typed_columns(elcentro_g, short_record):
    pd = pytest.importorskip("pandas")
    results = [torvek.spectrum(elcentro_g, ductility=2, nsub=1),
               torvek.spectrum(*short_record, ductility=2, nsub=1)]
    table = torvek.to_table(results)
    frame = torvek.to_pandas(results)
    assert list(frame.columns) == list(table)
    assert frame["record"].dtype == "string" and frame["unit"].dtype == "string"
    assert frame["found"].dtype == bool and frame["integrations"].dtype == np.int32
    assert frame["record_index"].dtype == np.int64 and frame["period"].dtype == np.float64
    assert frame["unit"].iloc[0] == "m/s2" and frame["unit"].iloc[400:].isna().all()
    assert frame["disp_unit"].iloc[0] == "m" and frame["disp_unit"].iloc[400:].isna().all()
    for name, column in table.items():
        if column.dtype != object:
            assert np.array_equal(frame[name].to_numpy(), column, equal_nan=column.dtype.kind == "f"), name
    assert len(frame[frame.nominal_period == 0.2]) == 2
    # A table is taken as it is.
    assert torvek.to_pandas(table).equals(frame)


def test_spring_law_columns_in_both_tables(torvek_cli, elcentro_path, elcentro_g, tmp_path):
    # A table of a law other than epp names the law, alpha, P-Delta and every law parameter, in the
    # command line's CSV and Python's table alike; an epp table leaves them out.
    law = dict(model="imk-pinching", alpha=0.05, pdelta=0.02, law_params={"cap_ductility": 4})
    s = torvek.spectrum(elcentro_g, ductility=4, nsub=1, periods=[0.5, 1.0], **law)
    plain = torvek.spectrum(elcentro_g, ductility=4, nsub=1, periods=[0.5])
    spring = ["model", "alpha", "pdelta", "law_parameters"]
    assert not set(spring) & set(torvek.to_table([plain]))
    table = torvek.to_table([s, plain])
    assert list(table["model"]) == ["imk-pinching"] * 2 + ["epp"]
    assert list(table["alpha"]) == [0.05, 0.05, 0.0] and list(table["pdelta"]) == [0.02, 0.02, 0.0]
    given = dict(item.split("=") for item in table["law_parameters"][0].split())
    assert list(given) == [p["name"] for p in torvek._analyses.SPRING_LAWS["imk-pinching"]["parameters"]]
    assert float(given["cap_ductility"]) == 4 and table["law_parameters"][2] == ""
    out = tmp_path / "s.csv"
    subprocess.run([torvek_cli, "spectrum", str(elcentro_path), "--units", "g", "-m", "4", "--nsub", "1",
                    "--periods", "0.5,1", "--model", "imk-pinching", "--alpha", "0.05", "--pdelta", "0.02",
                    "--law-param", "cap_ductility=4", "-q", "-o", str(out)], check=True)
    rows, column = read_csv(out)
    for name in spring:
        assert [r[name] for r in rows] == [str(v) if name in ("model", "law_parameters") else repr(float(v))
                                            for v in table[name][:2]], name
    np.testing.assert_array_equal(column("strength"), table["strength"][:2])


# The dtype of each column, and what fills an empty cell, follow the registry's type of the column.
DTYPES = {"text": object, "number": np.float64, "period": np.float64, "count": np.int32,
          "index": np.int64, "flag": bool}


@pytest.mark.parametrize("how", ["empty", "verified", "routine"])
def test_column_dtypes_follow_the_registrys_types(elcentro_g, how):
    spectra = [] if how == "empty" else [torvek.spectrum(elcentro_g, ductility=4, nsub=1, search=how)]
    table = torvek.to_table(spectra)
    types_of = {c["name"]: c["type"] for c in torvek._core.spectrum_columns()}
    for name, column in table.items():
        assert column.dtype == DTYPES[types_of[name]], name
        assert column.shape == (0 if how == "empty" else 400,), name
    if spectra:
        # The search that does not count something fills its count with -1.
        missing = "integrations" if how == "verified" else "solutions"
        assert (table[missing] == -1).all()


def test_a_spectrum_with_a_status_no_search_gives_is_refused(elcentro_g):
    s = torvek.spectrum(elcentro_g, ductility=4, nsub=1, periods=[0.5, 1.0])
    bad = types.SimpleNamespace(**vars(s))
    lost = dataclasses.replace(s, status=np.array(["found", "lost"], dtype=object))
    with pytest.raises(ValueError, match="'lost' is not a status"):
        torvek.to_table([lost])
    with pytest.raises(TypeError, match="Spectrum objects"):
        torvek.to_table([bad])


def test_namespace_holds_the_api_only():
    public = {name for name, value in vars(torvek).items()
              if not name.startswith("_") and not isinstance(value, types.ModuleType)}
    assert public == set(torvek.__all__)
    namespace = {}
    exec("from torvek import *", namespace)
    assert set(namespace) - {"__builtins__"} == set(torvek.__all__)


def test_to_excel_writes_a_real_workbook(elcentro_g, short_record, tmp_path):
    openpyxl = pytest.importorskip("openpyxl")
    results = torvek.spectra([elcentro_g], ductility=[1, 4], nsub=1) + [torvek.spectrum(*short_record, ductility=2, nsub=1)]
    table = torvek.to_table(results)
    path = torvek.to_excel(results, tmp_path / "spectra.xlsx")
    book = openpyxl.load_workbook(path, read_only=True)
    assert book.sheetnames == ["spectra", "summary"]
    rows = list(book["spectra"].values)
    assert list(rows[0]) == list(table)
    assert len(rows) == 1 + table["period"].size
    for name in ("period", "strength", "cy", "R"):
        column = list(table).index(name)
        got = np.array([np.nan if r[column] is None else r[column] for r in rows[1:]], dtype=float)
        np.testing.assert_array_equal(np.isnan(got), np.isnan(table[name]), err_msg=name)  # NaN: empty
        np.testing.assert_allclose(got, table[name], rtol=1e-15, atol=0, equal_nan=True, err_msg=name)
    unit = list(table).index("unit")
    assert rows[1][unit] == "m/s2" and rows[-1][unit] is None
    summary = list(book["summary"].values)
    assert list(summary[0]) == list(torvek.summarize(table))
    with pytest.raises(ValueError, match=".xlsx"):
        torvek.to_excel(results, tmp_path / "spectra.csv")
