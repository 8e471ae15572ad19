"""Plausibility warnings: a record whose peak acceleration in the unit it is read in is beyond what
real motions reach (a headerless file in m/s2 read as g) is warned of with the file and the likely
unit, by the command line and by Python; --strict and strict=True refuse it."""

import subprocess

import numpy as np
import pytest

import torvek
from conftest import DATA_DIR

SYLMAR = DATA_DIR / "northridge1994_sylmar_360.txt"


@pytest.fixture()
def sylmar_in_m_s2(tmp_path):
    # Sylmar (0.84 g) written in m/s2 with no unit in the file: read as g it peaks at 8.2 g.
    record = torvek.read_record(SYLMAR, units="g")
    path = tmp_path / "sylmar_ms2.txt"
    np.savetxt(path, np.column_stack([record.time, record.accel * 9.80665]), fmt="%.10g")
    return path


def test_a_unit_slip_is_warned_of_and_refused_when_strict(torvek_cli, sylmar_in_m_s2):
    with pytest.warns(torvek.PlausibilityWarning, match=r"sylmar_ms2.txt: .* look like m/s2"):
        torvek.read_record(sylmar_in_m_s2, units="g")
    with pytest.raises(torvek.ReadError, match="strict"):
        torvek.read_record(sylmar_in_m_s2, units="g", strict=True)
    # Read in the unit it is in, it is a plausible motion.
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        torvek.read_record(sylmar_in_m_s2, units="m/s2")

    base = [torvek_cli, "spectrum", str(sylmar_in_m_s2), "-m", "4", "--periods", "1", "--units", "g", "-q"]
    warned = subprocess.run(base, capture_output=True, text=True)
    assert warned.returncode == 0
    assert "warning: " in warned.stderr and "sylmar_ms2.txt" in warned.stderr and "m/s2" in warned.stderr
    strict = subprocess.run(base + ["--strict"], capture_output=True, text=True)
    assert strict.returncode == 3 and "--strict" in strict.stderr and strict.stdout == ""
    fine = subprocess.run(base[:-3] + ["--units", "m/s2", "-q", "--strict"], capture_output=True, text=True)
    assert fine.returncode == 0 and "warning" not in fine.stderr


def test_the_bundled_records_are_plausible():
    import warnings
    for path in sorted(DATA_DIR.glob("*.txt")):
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            torvek.read_record(path)
        assert not [w for w in seen if issubclass(w.category, torvek.PlausibilityWarning)], path
