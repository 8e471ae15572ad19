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
QUANTITIES = ("strength", "cy", "R")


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
        # comparison of their spread means nothing.
        np.testing.assert_allclose(keyed[name].to_numpy(dtype=float), expected[name].to_numpy(dtype=float),
                                   rtol=1e-12, atol=1e-15, equal_nan=True, err_msg=name)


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
