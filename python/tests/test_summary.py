"""Suite statistics: `torvek spectrum --summary` and torvek.summarize, each checked against a
computation of its own (pandas group-by over the command line's long table), and the statistics
themselves on small cases worked by hand."""

import json
import math
import subprocess

import numpy as np
import pytest

import torvek
from conftest import DATA_DIR
from torvek.summary import describe

pd = pytest.importorskip("pandas")

SUITE = ["elcentro1940_ns_dt002.txt", "northridge1994_castaic_090.txt", "lomaprieta1989_corralitos_000.txt",
         "chichi1999_tcu052_n.txt", "michoacan1985_sct_ew.txt"]
QUANTITIES = ("strength", "cy", "R", "dy", "du", "C", "psa", "sd")


@pytest.fixture(scope="module")
def cli_run(torvek_cli, tmp_path_factory):
    """The command line's long table and summary for the suite: ductilities 1, 2, 4, dampings
    0.02 and 0.05, nsub 1."""
    where = tmp_path_factory.mktemp("suite")
    long, summary = where / "long.csv", where / "summary.csv"
    subprocess.run([torvek_cli, "spectrum", *[str(DATA_DIR / f) for f in SUITE], "--ductility", "1,2,4",
                    "--damping", "0.02,0.05", "--nsub", "1", "--search", "routine", "-q", "-o", str(long),
                    "--summary", str(summary)], check=True)
    return pd.read_csv(long), pd.read_csv(summary)


def independent_summary(long):
    """The statistics from the long table with pandas alone, grouped on the single-precision period;
    only rows whose status is found count."""
    long = long.assign(key=long["period"].astype(np.float32))
    # The quantities the summary forms from the table's: Sd = R dy (Fe / omega^2), C = du / Sd and
    # psa = mu Cy (omega^2 du, in g).
    long["sd"] = long["R"] * long["dy"]
    long["C"] = long["du"] / long["sd"]
    long["psa"] = long["ductility"] * long["cy"]
    for q in QUANTITIES:
        long[q] = long[q].where(long["status"] == "found")
    groups = long.groupby(["damping", "ductility", "key"], sort=True)
    out = {"records": groups.size(), "count": groups["strength"].count()}
    for q in QUANTITIES:
        g = groups[q]
        logs = np.log(long[q]).groupby([long["damping"], long["ductility"], long["key"]])
        out.update({f"{q}_mean": g.mean(), f"{q}_median": g.median(), f"{q}_gmean": np.exp(logs.mean()),
                    f"{q}_logstd": logs.std(ddof=1), f"{q}_p16": g.quantile(0.16),
                    f"{q}_p84": g.quantile(0.84)})
    out["R_count"] = groups["R"].count()
    return pd.DataFrame(out)


def compare(summary, expected):
    keyed = summary.assign(key=summary["period"].astype(np.float32)).set_index(["damping", "ductility", "key"])
    keyed = keyed.sort_index()
    assert len(keyed) == len(expected) == 2 * 3 * 400
    assert (keyed.index == expected.index).all()
    for name in expected.columns:
        # atol: logarithms of reduction factors within 1 % of 1 are near 0, where a relative
        # comparison of their spread means nothing. Displacements of some 1e-5 m have logarithms
        # near -11, whose spread pandas forms by another summation than the core's two passes:
        # their log standard deviations (and those of C and psa, formed from them) agree to 1e-10.
        large_logs = name.endswith("_logstd") and name.split("_")[0] in ("dy", "du", "sd", "C", "psa")
        np.testing.assert_allclose(keyed[name].to_numpy(dtype=float), expected[name].to_numpy(dtype=float),
                                   rtol=1e-10 if large_logs else 1e-12, atol=1e-15, equal_nan=True, err_msg=name)


def test_command_line_summary_matches_pandas_over_its_long_table(cli_run):
    long, summary = cli_run
    assert set(long["record"]) == {f[:-4] for f in SUITE}
    compare(summary, independent_summary(long))
    # Periods are nominal, and the groups come damping by damping, ductility by ductility, as given.
    assert summary["period"].iloc[:3].tolist() == [0.01, 0.02, 0.03]
    assert summary[["damping", "ductility"]].drop_duplicates().values.tolist() == [
        [0.02, 1], [0.02, 2], [0.02, 4], [0.05, 1], [0.05, 2], [0.05, 4]]
    # The elastic reduction factor Fe / Fy is 1 within the band wherever the elastic strength is found.
    elastic = summary[summary.ductility == 1]
    assert (abs(elastic["R_mean"].dropna() - 1) <= 0.0101).all()
    assert (summary["records"] == len(SUITE)).all() and (summary["unit"] == "m/s2").all()


def test_python_summary_matches_the_command_line(cli_run):
    _, cli = cli_run
    records = [torvek.read_record(DATA_DIR / f, units="g") for f in SUITE]
    table = torvek.to_table(torvek.spectra(records, ductility=[1, 2, 4], damping=[0.02, 0.05], nsub=1,
                                           search="routine"))
    for data in (table, torvek.to_pandas(table)):
        ours = torvek.summarize(data)
        assert list(ours) == list(cli.columns)
        np.testing.assert_array_equal(ours["period"], cli["period"])
        for name in cli.columns:
            if name == "unit":
                assert set(ours[name]) == {"m/s2"}
                continue
            np.testing.assert_allclose(ours[name].astype(float), cli[name].to_numpy(dtype=float), rtol=1e-12,
                                       atol=0, equal_nan=True, err_msg=name)


# (values, count, mean, median, geometric mean, log std, p16, p84), worked by hand.
CASES = [
    ([1.0, 2.0, 4.0], 3, 7 / 3, 2.0, 2.0, math.log(2), 1.32, 3.36),
    ([4.0, 1.0, 2.0, np.nan], 3, 7 / 3, 2.0, 2.0, math.log(2), 1.32, 3.36),  # NaN left out, order free
    ([5.0], 1, 5.0, 5.0, 5.0, np.nan, 5.0, 5.0),                             # no spread from one value
    ([0.0, 2.0], 2, 1.0, 1.0, np.nan, np.nan, 0.32, 1.68),                   # no logarithm of zero
    ([np.nan, np.nan], 0, np.nan, np.nan, np.nan, np.nan, np.nan, np.nan),
    ([1.0, np.e], 2, (1 + np.e) / 2, (1 + np.e) / 2, math.sqrt(np.e), math.sqrt(0.5), 1 + 0.16 * (np.e - 1),
     1 + 0.84 * (np.e - 1)),
]


@pytest.mark.parametrize("values,count,mean,median,gmean,logstd,p16,p84", CASES)
def test_statistics_by_hand(values, count, mean, median, gmean, logstd, p16, p84):
    got = describe(values)
    assert got[0] == count
    np.testing.assert_allclose(got[1:], [mean, median, gmean, logstd, p16, p84], rtol=1e-14, equal_nan=True)


def test_records_in_different_units_are_summarized_in_g(torvek_cli, tmp_path):
    # Every front end hands every record to the search in g and reports strengths in m/s2, so
    # strengths of records in different units are comparable.
    csmip = DATA_DIR / "original" / "ce36456p_CE36456.V2"
    elcentro = DATA_DIR / "elcentro1940_ns_dt002.txt"
    out = tmp_path / "summary.json"
    run = subprocess.run([torvek_cli, "spectrum", str(elcentro), str(csmip), "-m", "2", "--nsub", "1", "--search",
                          "routine", "-o", str(tmp_path / "long.csv"), "--summary", str(out)],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    doc = json.loads(out.read_text())
    assert doc["unit"] == "m/s2" and "strength_mean" in doc["columns"] and "cy_median" in doc["columns"]
    assert all(row["records"] == 2 for row in doc["rows"]) and len(doc["rows"]) == 400

    cm = torvek.read_record(csmip)
    assert cm.unit == "cm/s2"
    records = [torvek.read_record(elcentro, units="g"), cm]
    ours = torvek.summarize(torvek.spectra(records, ductility=2, nsub=1, search="routine"))
    assert set(ours["unit"]) == {"m/s2"}
    for name in ("cy_median", "strength_mean"):
        cli = np.array([np.nan if row[name] is None else row[name] for row in doc["rows"]])
        assert np.isfinite(cli).sum() > 250
        np.testing.assert_allclose(ours[name], cli, rtol=1e-12, equal_nan=True, err_msg=name)


def test_summarize_refuses_other_tables():
    with pytest.raises(ValueError, match="nominal_period"):
        torvek.summarize({"damping": np.zeros(1)})


def test_elastic_summary_takes_every_record_to_metres_and_g(torvek_cli, tmp_path):
    # A record in g and one in cm/s2: the long table has both in m, m/s and g (each record's own
    # unit in input_unit), and the summary's statistics are taken on those numbers.
    files = [DATA_DIR / "elcentro1940_ns_dt002.txt", DATA_DIR / "original" / "ce36456p_CE36456.V2"]
    long, summary = tmp_path / "long.csv", tmp_path / "summary.csv"
    subprocess.run([torvek_cli, "elastic", *map(str, files), "-z", "0.02,0.05", "--periods", "0.1,0.5,2", "-q",
                    "-o", str(long), "--summary", str(summary)], check=True)
    table, got = pd.read_csv(long), pd.read_csv(summary)
    assert set(table["input_unit"]) == {"g", "cm/s2"}
    assert (set(table["unit"]), set(table["disp_unit"]), set(table["vel_unit"])) == ({"g"}, {"m"}, {"m/s"})
    converted = table
    assert got[["damping", "period"]].values.tolist() == [[z, t] for z in (0.02, 0.05) for t in (0.1, 0.5, 2)]
    assert (got["records"] == 2).all()
    for (z, t), group in converted.groupby(["damping", "period"]):
        row = got[(got.damping == z) & (got.period == t)].iloc[0]
        for q in ("sd", "psv", "psa", "sa", "sv"):
            expected = describe(group[q].to_numpy())
            np.testing.assert_allclose([row[f"{q}_{s}"] for s in torvek.summary.STATISTICS], expected[1:],
                                       rtol=1e-12, err_msg=f"{q} at {z}, {t} s")


def test_ductility_summary_matches_its_long_table(torvek_cli, tmp_path):
    # torvek ductility over a directory with --summary: the statistics of each damping, R and
    # period are those of the long table's rows, lengths taken to m (the CSMIP record is in cm/s2).
    suite = tmp_path / "suite"
    suite.mkdir()
    for f in (DATA_DIR / "elcentro1940_ns_dt002.txt", DATA_DIR / "original" / "ce36456p_CE36456.V2",
              DATA_DIR / "northridge1994_castaic_090.txt"):
        (suite / f.name).write_bytes(f.read_bytes())
    long, summary = tmp_path / "long.csv", tmp_path / "summary.json"
    subprocess.run([torvek_cli, "ductility", str(suite), "--R", "2,4", "-z", "0.02,0.05", "--periods", "0.2,1",
                    "--nsub", "2", "-q", "-o", str(long), "--summary", str(summary)], check=True)
    table, doc = pd.read_csv(long), json.loads(summary.read_text())
    assert len(doc["records"]) == 3 and len(doc["rows"]) == 2 * 2 * 2
    to_m = table["disp_unit"].map({"m": 1.0, "cm": 0.01})
    table = table.assign(dy=table.dy * to_m, du=table.peak_displacement * to_m,
                         C=table.peak_displacement / (table.R * table.dy))
    for row in doc["rows"]:
        group = table[(table.damping == row["damping"]) & (table.R == row["R"]) & (table.period == row["period"])]
        assert row["records"] == len(group) == 3
        for q in ("ductility", "cy", "R", "dy", "du", "C"):
            expected = describe(group[q].to_numpy())
            got = [row[f"{q}_{s}"] for s in torvek.summary.STATISTICS]
            np.testing.assert_allclose(np.array(got, dtype=float), expected[1:], rtol=1e-9, equal_nan=True,
                                       err_msg=f"{q} at {row}")


def test_workbook_holds_the_table_the_statistics_and_the_parameters(torvek_cli, tmp_path):
    openpyxl = pytest.importorskip("openpyxl")
    files = [str(DATA_DIR / f) for f in SUITE[:3]]
    long, summary, book = tmp_path / "long.csv", tmp_path / "summary.csv", tmp_path / "suite.xlsx"
    subprocess.run([torvek_cli, "spectrum", *files, "-m", "2,4", "--nsub", "2", "-q", "-o", str(long),
                    "--summary", str(summary), "--xlsx", str(book)], check=True)
    wb = openpyxl.load_workbook(book, read_only=True)
    assert wb.sheetnames == ["spectra", "summary", "parameters"]
    for sheet, csv in (("spectra", long), ("summary", summary)):
        rows = list(wb[sheet].iter_rows(values_only=True))
        expected = pd.read_csv(csv, keep_default_na=False, dtype=str)
        assert list(rows[0]) == list(expected.columns)
        assert len(rows) - 1 == len(expected)
        for got, want in zip(rows[1:], expected.itertuples(index=False)):
            for g, w in zip(got, want):
                if w == "":
                    assert g is None
                elif isinstance(g, str):
                    assert g == w
                else:
                    # libxlsxwriter writes 16 significant digits (the CSV and JSON keep every bit)
                    assert g == pytest.approx(float(w), rel=2e-16 * 10, abs=0)
    parameters = dict(list(wb["parameters"].iter_rows(values_only=True))[1:])
    assert parameters["search"] == "verified" and parameters["nsub"] == 2
    assert json.loads(parameters["ductility"]) == [2, 4]

    refused = subprocess.run([torvek_cli, "spectrum", files[0], "-m", "2", "-q", "-o", str(tmp_path / "t.csv"),
                              "--xlsx", str(tmp_path / "book.csv")], capture_output=True, text=True)
    assert refused.returncode == 1 and "ends in .xlsx" in refused.stderr
    assert not (tmp_path / "t.csv").exists()
