"""The strength spectra of two horizontal components and their geometric mean: exact against the
components searched on their own, never formed from one component, and the same numbers as
``torvek spectrum --pair``."""

import json
import subprocess

import numpy as np
import pytest

import torvek
from conftest import DATA_DIR

H1 = DATA_DIR / "chinohills2008_rsn8883_360.txt"
H2 = DATA_DIR / "chinohills2008_rsn8883_090.txt"
# The routine search on the records as sampled leaves many periods off target or abandoned, so a
# pair meets every combination of found and not found.
SEARCH = dict(ductility=8, search="routine", nsub=1)


@pytest.fixture(scope="module")
def pair():
    return torvek.read_record(H1, units="g"), torvek.read_record(H2, units="g")


def test_the_mean_is_exact_where_both_are_found_and_absent_elsewhere(pair):
    h1, h2 = pair
    p = torvek.spectrum_pair(h1, h2, **SEARCH)
    alone = [torvek.spectrum(r, **SEARCH) for r in pair]
    for got, own in zip((p.h1, p.h2), alone):
        np.testing.assert_array_equal(got.strength, own.strength)
        np.testing.assert_array_equal(got.status, own.status)
    a, b = alone
    both = a.found & b.found
    np.testing.assert_array_equal(p.geometric_mean[both], np.sqrt(a.strength[both] * b.strength[both]))
    np.testing.assert_array_equal(p.cy[both], np.sqrt(a.cy[both] * b.cy[both]))
    assert np.isnan(p.geometric_mean[~both]).all() and np.isnan(p.cy[~both]).all()
    expected = np.where(both, "found", np.where(a.found, "h2_not_found",
                                                np.where(b.found, "h1_not_found", "neither_found")))
    np.testing.assert_array_equal(p.mean_status.astype(str), expected)
    # Off-target strengths are numbers, yet they never enter the mean.
    assert set(p.mean_status) == set(torvek.PAIR_MEAN_STATUSES)
    assert (np.isfinite(a.strength) & ~a.found).any()


def test_the_command_line_gives_the_same_pair_table(torvek_cli, pair, tmp_path):
    out = tmp_path / "pair.json"
    run = subprocess.run([torvek_cli, "spectrum", "--pair", str(H1), str(H2), "-m", "8", "--search",
                          "routine", "-n", "1", "-q", "-o", str(out)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    rows = json.loads(out.read_text())["rows"]
    p = torvek.spectrum_pair(*pair, **SEARCH)
    assert [r["mean_status"] for r in rows] == list(p.mean_status)
    cli = np.array([np.nan if r["cy_geometric_mean"] is None else r["cy_geometric_mean"] for r in rows])
    np.testing.assert_array_equal(cli, p.cy)


def test_components_in_units_that_cannot_be_compared_are_refused(pair):
    h1, _ = pair
    with pytest.raises(ValueError, match="different units"):
        torvek.spectrum_pair(h1, (h1.time, h1.accel), ductility=2, periods=[0.5])
    # Both of unknown unit are searched as they are, like spectrum().
    p = torvek.spectrum_pair((h1.time, h1.accel), (h1.time, 2 * h1.accel), ductility=2, periods=[0.5])
    assert p.mean_status[0] == "found" and p.h1.unit is None


def test_suite_pairs_are_the_rows_sharing_a_station(tmp_path):
    good = tmp_path / "pairs.csv"
    good.write_text("file,unit,component,station\n"
                    f"{H1},g,a_360,A\n{DATA_DIR / 'elcentro1940_ns_dt002.txt'},g,b,B\n"
                    f"{H2},g,a_090,A\n{DATA_DIR / 'elcentro1940_ns_rsn6_peer.txt'},,b2,B\n")
    pairs = torvek.read_suite_pairs(good)
    assert [(s, a.name, b.name) for s, a, b in pairs] == [("A", "a_360", "a_090"), ("B", "b", "b2")]
    # The pair's spectrum from the list is that of the files.
    p = torvek.spectrum_pair(pairs[0][1], pairs[0][2], ductility=2, periods=[0.5, 1.0])
    q = torvek.spectrum_pair(torvek.read_record(H1, units="g"), torvek.read_record(H2, units="g"),
                             ductility=2, periods=[0.5, 1.0])
    np.testing.assert_array_equal(p.geometric_mean, q.geometric_mean)
    lonely = tmp_path / "lonely.csv"
    lonely.write_text(f"file,station\n{H1},A\n{H2},A\n{H1},C\n")
    with pytest.raises(torvek.ReadError, match="station 'C' has one record") as error:
        torvek.read_suite_pairs(lonely)
    assert error.value.line == 4
