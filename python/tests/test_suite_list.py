"""Suite lists: one row per record with its own unit, scale factor, channel and name, read by the
command line (--suite) and by torvek.read_suite into the same one-unit table, bit for bit."""

import json
import shutil
import subprocess

import numpy as np
import pytest

import torvek
from conftest import DATA_DIR, bits

CSMIP = DATA_DIR / "original" / "ce36456p_CE36456.V2"


@pytest.fixture()
def suite(tmp_path):
    # El Centro twice (as given in g, and written in cm/s2 by its scale factor), and the three
    # channels of a CSMIP file (cm/s2, stated by the format), given by an absolute path.
    (tmp_path / "records").mkdir()
    shutil.copy(DATA_DIR / "elcentro1940_ns_dt002.txt", tmp_path / "records" / "elc.txt")
    lines = ["# component, then where it comes from", "file,unit,scale,channel,component,station",
             "records/elc.txt,g,,,elc_g,ELC", "records/elc.txt,cm/s2,980.665,,elc_cm,ELC"]
    lines += [f"{CSMIP},,,{c},ce_{c},CE" for c in (1, 2, 3)]
    path = tmp_path / "suite.csv"
    path.write_text("\n".join(lines) + "\n")
    return path


@pytest.mark.parametrize("search", torvek.SEARCHES)
def test_a_mixed_suite_gives_one_unit_tables_in_both_front_ends(torvek_cli, suite, tmp_path, search):
    out = tmp_path / "t.json"
    run = subprocess.run([torvek_cli, "spectrum", "--suite", str(suite), "-m", "2,4", "--nsub", "1",
                          "--search", search, "-q", "-o", str(out)], cwd=tmp_path.parent, capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    cli = json.loads(out.read_text())
    records = torvek.read_suite(suite)
    assert [r.name for r in records] == ["elc_g", "elc_cm", "ce_1", "ce_2", "ce_3"]
    assert [r.station for r in records] == ["ELC", "ELC", "CE", "CE", "CE"]
    # Three different channels of one file, each with its own motion.
    assert len({bits(r.accel[:1000]).tobytes() for r in records[2:]}) == 3
    table = torvek.to_table(torvek.spectra(records, ductility=[2, 4], nsub=1, search=search))
    rows = cli["rows"]
    assert [r["record"] for r in rows] == list(table["record"])
    assert {r["unit"] for r in rows} == set(table["unit"]) == {"m/s2"}
    assert [r["input_unit"] for r in rows] == list(table["input_unit"])
    assert set(table["input_unit"]) == {"g", "cm/s2"}
    for name in ("strength", "cy", "dy", "du", "R", "achieved"):
        column = np.array([np.nan if r[name] is None else r[name] for r in rows], dtype=np.float64)
        assert np.array_equal(bits(column), bits(table[name])), name
    # The scaled copy is the same motion in cm/s2: strengths within rounding of the g one's.
    g, cm = (table["record"] == "elc_g"), (table["record"] == "elc_cm")
    np.testing.assert_allclose(table["cy"][cm], table["cy"][g], rtol=1e-6)


def test_channel_of_a_multi_channel_file_from_every_front_end(torvek_cli, tmp_path):
    third = torvek.read_record(CSMIP, channel=3)
    first = torvek.read_record(CSMIP)
    assert not np.array_equal(third.accel[:1000], first.accel[:1000])
    with pytest.raises(torvek.ReadError, match="channel"):
        torvek.read_record(CSMIP, channel=9)
    out = tmp_path / "t.csv"
    subprocess.run([torvek_cli, "spectrum", str(CSMIP), "--channel", "3", "-m", "2", "--nsub", "1",
                    "--periods", "0.5,1", "-q", "-o", str(out)], check=True)
    header, *rows = [line.split(",") for line in out.read_text().splitlines()]
    local = torvek.to_table([torvek.spectrum(third, ductility=2, nsub=1, periods=[0.5, 1])])
    assert [float(r[header.index("cy")]) for r in rows] == list(local["cy"])


@pytest.mark.parametrize("text,line,says", [
    ("file,unit\nelc.txt,furlong\n", 2, "furlong"),
    ("file,chanel\nelc.txt,1\n", 1, "chanel"),
    ("file\nmissing.txt\n", 2, "missing.txt"),
])
def test_errors_name_the_lists_line(torvek_cli, tmp_path, text, line, says):
    path = tmp_path / "bad.csv"
    path.write_text(text)
    with pytest.raises(torvek.ReadError, match=says) as caught:
        torvek.read_suite(path)
    assert (caught.value.file, caught.value.line) == (str(path), line)
    run = subprocess.run([torvek_cli, "spectrum", "--suite", str(path), "-m", "2", "-q"],
                         capture_output=True, text=True)
    assert f"{path}:{line}:" in run.stderr and says in run.stderr
    assert run.returncode in (1, 3)
