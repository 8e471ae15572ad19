"""What record files say, or do not say, about themselves: a unit (a warning when none is stated),
a one-column file's time step in its header, and a format the readers do not know."""

import warnings

import numpy as np
import pytest

import torvek

PEER_HEADER = """PEER NGA STRONG MOTION DATABASE RECORD
TEST 1999, STATION X, 000
ACCELERATION TIME SERIES IN UNITS OF G
NPTS=    3, DT=   .0100 SEC
  .1000000E-01  -.2000000E-01   .3000000E-01
"""


@pytest.mark.parametrize("content,options,unit", [
    ("0 0.1\n0.01 0.2\n", {}, "g"),                       # plain columns: read as g, and said so
    ("Time[s] Accel[m/s2]\n0 0.1\n0.01 0.2\n", {}, None),  # the heading states it
    ("0 0.1\n0.01 0.2\n", {"units": "cm/s2"}, None),       # the caller states it
    (PEER_HEADER, {}, None),                               # the format states it
])
def test_a_file_without_a_stated_unit_warns(content, options, unit):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        record = torvek.parse_record(content, name="rec.txt", **options)
    units = [w for w in caught if issubclass(w.category, torvek.UnitWarning)]
    if unit is None:
        assert units == []
    else:
        assert len(units) == 1 and record.unit == unit
        message = str(units[0].message)
        assert "rec.txt" in message and f"read as {unit}" in message and "units=" in message
        assert units[0].filename == __file__  # reported at the caller's line


def test_read_record_warns_for_a_file_too(tmp_path):
    path = tmp_path / "bare.txt"
    path.write_text("0 0.1\n0.01 0.2\n")
    with pytest.warns(torvek.UnitWarning, match="bare.txt"):
        torvek.read_record(path)


def test_one_column_time_step_from_the_header():
    record = torvek.parse_record("Station X\nTime Step: 0.005\n0.1\n-0.2\n0.3\n", units="g")
    np.testing.assert_allclose(record.time, [0, 0.005, 0.01])
    # The caller's dt wins over the header's.
    assert torvek.parse_record("Time Step: 0.005\n0.1\n0.2\n", units="g", dt=0.02).dt == 0.02


def test_unknown_format_is_named_as_such():
    with pytest.raises(torvek.ReadError, match="format not recognised") as caught:
        torvek.parse_record("Hello\nworld\n", name="notes.txt")
    assert "PEER" in caught.value.message and "plain columns" in caught.value.message
