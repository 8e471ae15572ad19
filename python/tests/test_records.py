"""torvek.read_record / parse_record and torvek.ReadError."""

import os
import pathlib
import threading
import pickle

import numpy as np
import pytest

import torvek
from conftest import bits

def test_read_error_carries_message_file_and_line_and_survives_pickling():
    error = torvek.ReadError("bad number 'zero'", "records/bad.txt", 7)
    assert isinstance(error, ValueError)
    assert str(error) == "records/bad.txt:7: bad number 'zero'"
    copy = pickle.loads(pickle.dumps(error))
    assert (type(copy), copy.message, copy.file, copy.line) == (torvek.ReadError, error.message,
                                                                error.file, 7)


def test_reads_the_bundled_record_and_runs_it(elcentro_path, elcentro):
    record = torvek.read_record(pathlib.Path(elcentro_path), format="columns", units="g")
    assert (record.name, record.format, record.unit) == ("elcentro1940_ns_dt002", "columns", "g")
    assert record.path == str(elcentro_path) and len(record) == 1559 and record.dt == 0.02
    assert np.array_equal(bits(record.time), bits(elcentro[0]))
    assert np.array_equal(bits(record.accel), bits(elcentro[1]))
    # A Record carries its unit and name into the spectrum, so Cy is at hand.
    s = torvek.spectrum(record, ductility=2, nsub=1)
    plain = torvek.spectrum(*elcentro, ductility=2, nsub=1)
    assert np.array_equal(bits(s.strength), bits(plain.strength))
    assert (s.record, s.unit) == ("elcentro1940_ns_dt002", "g")
    assert np.array_equal(bits(s.cy), bits(s.strength))
    # Automatic detection finds the same record.
    detected = torvek.read_record(str(elcentro_path))
    assert np.array_equal(bits(detected.accel), bits(record.accel))


def test_read_options_reach_the_reader():
    one_column = torvek.parse_record(b"0.1\n0.2\n-0.3\n", "a.txt", format="columns", units="m/s2",
                                     dt=0.01)
    np.testing.assert_array_equal(one_column.time, [0.0, 0.01, 0.02])
    np.testing.assert_array_equal(one_column.accel, [0.1, 0.2, -0.3])
    assert (one_column.unit, one_column.unit_from_file) == ("m/s2", False)
    s = torvek.spectrum(one_column, ductility=1, nsub=1)
    # Searched in g: the strengths are those of the same numbers divided by standard gravity.
    assert (s.unit, s.input_unit) == ("g", "m/s2")
    in_g = torvek.spectrum(one_column.time, one_column.accel / 9.80665, ductility=1, nsub=1, units="g")
    np.testing.assert_array_equal(s.cy, in_g.strength)

    table = "0.0 1 10\n0.5 2 20\n1.0 3 30\n"
    second = torvek.parse_record(table, "b.txt", column=2, units="cm/s2")
    np.testing.assert_array_equal(second.accel, [10.0, 20.0, 30.0])
    first = torvek.parse_record(table, "b.txt", column=1, units="cm/s2")
    np.testing.assert_array_equal(first.accel, [1.0, 2.0, 3.0])


@pytest.mark.parametrize("content,format,line,text", [
    (b"0.00 0.1\n0.02 zero\n", "columns", 2, "zero"),
    (b"", None, 0, "empty"),
    (b"0 1\n1 2\n", "peer", 0, "NPTS"),
    (b"0 1\n1 2\n", "knet", 0, "Sampling"),
])
def test_unreadable_content_raises_read_error(content, format, line, text):
    with pytest.raises(torvek.ReadError) as caught:
        torvek.parse_record(content, "fixture.txt", format=format)
    error = caught.value
    assert isinstance(error, ValueError)
    assert (error.file, error.line) == ("fixture.txt", line)
    assert text in error.message and str(error).startswith(f"fixture.txt:{line}: ")


def test_read_error_from_a_file_names_the_file(tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"0.00 0.1\r\n0.02 0.2\r\n0.04 x\r\n")
    with pytest.raises(torvek.ReadError) as caught:
        torvek.read_record(bad, format="columns")
    assert caught.value.file == str(bad) and caught.value.line == 3


@pytest.mark.parametrize("arguments,error,text", [
    ({"path": "/nonexistent/record.txt"}, FileNotFoundError, "no such record file"),
    ({"format": "xml"}, ValueError, "format: 'xml' is not one of: auto, peer, "),
    ({"format": 3}, TypeError, "format"),
    ({"units": "furlong"}, ValueError, "unknown acceleration unit"),
    ({"dt": -0.01}, ValueError, "dt"),
    ({"column": -1}, ValueError, "column"),
    ({"column": 0}, ValueError, "column: 0 is not a column number: columns count from 1"),
    ({"column": 1.0}, TypeError, "column"),
])
def test_bad_read_arguments(elcentro_path, arguments, error, text):
    arguments = {"path": elcentro_path, **arguments}
    with pytest.raises(error, match=text):
        torvek.read_record(**arguments)


@pytest.mark.parametrize("spelling,unit,gravity", [
    ("g", "g", 1.0),
    ("m/s2", "m/s2", 9.80665),
    ("gal", "cm/s2", 980.665),
    ("in/s2", "in/s2", 9.80665 / 0.0254),
])
def test_units_are_named_as_the_readers_name_them_and_give_cy(short_record, spelling, unit, gravity):
    # Every unit is searched in g: the record written in g gives the same bits, both searches.
    time, accel = short_record
    for search in torvek.SEARCHES:
        s = torvek.spectrum(time, accel, ductility=2, nsub=1, units=spelling, search=search)
        assert (s.unit, s.input_unit) == ("g", unit)
        assert torvek.standard_gravity(spelling) == gravity
        in_g = torvek.spectrum(time, accel / gravity, ductility=2, nsub=1, units="g", search=search)
        assert np.array_equal(bits(s.strength), bits(in_g.strength))
        assert np.array_equal(bits(s.cy), bits(s.strength))


@pytest.mark.parametrize("time,accel,error,text", [
    (np.zeros((2, 3)), np.zeros((2, 3)), ValueError, "one-dimensional"),
    ([0.0, 0.02], [0.0], ValueError, "differ in length"),
    ([0.0, 0.02], ["a", "b"], TypeError, "real numbers"),
])
def test_records_made_by_hand_are_checked(time, accel, error, text):
    with pytest.raises(error, match=text):
        torvek.Record(time, accel)
    with pytest.raises(ValueError, match="unit"):
        torvek.Record([0.0, 0.02], [0.0, 1.0], unit="furlong/s2")


def test_a_directory_is_named_as_one(tmp_path):
    with pytest.raises(IsADirectoryError, match="is a directory"):
        torvek.read_record(tmp_path)


@pytest.mark.parametrize("content,text", [
    (b"0.00 0.1\n0.01 0.2\n\x1a0.02 -0.3\n", "0x1A"),
    (b"\x1f\x8b\x08\x00", "gzip"),
    ("0.00 0.1\n0.01 0.2\n".encode("utf-16"), "UTF-16"),
    (b"0.00 0.1\n0.01\x00 0.2\n", "NUL byte"),
    (b"0,00 0,1\n0,01 0,2\n", "decimal comma"),
    (b"0.00 0.1\n0.01 0.2\r0.02 0.3\n", "mixed line endings"),
    (b"0.00 0\n0.01 0\n0.02 0\n", "every acceleration is zero"),
])
def test_content_that_is_no_record_is_named(content, text):
    with pytest.raises(ValueError, match=text):
        torvek.parse_record(content, "rec.txt")


def test_a_fifo_is_read_as_a_stream(tmp_path):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)

    def write():
        with open(fifo, "wb") as out:
            out.write(b"0.00 0.1\n0.01 0.2\n0.02 -0.3\n")

    writer = threading.Thread(target=write)
    writer.start()
    record = torvek.read_record(fifo, units="g")
    writer.join()
    np.testing.assert_array_equal(record.accel, [0.1, 0.2, -0.3])


def test_the_input_size_limit_and_the_wait_are_arguments(tmp_path):
    big = tmp_path / "big.txt"
    big.write_text("".join(f"{0.01 * i:.2f} {0.001 * (i % 7):.3f}\n" for i in range(120_000)))
    assert big.stat().st_size > 2**20
    with pytest.raises(torvek.ReadError, match="input size limit of 1 MiB"):
        torvek.read_record(big, units="g", max_input_size=1)
    assert len(torvek.read_record(big, units="g", max_input_size=2)) == 120_000
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    with pytest.raises(torvek.ReadError, match="no program is writing to it"):
        torvek.read_record(fifo, input_wait=0.2)
