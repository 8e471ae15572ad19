"""The command line and the Python package accept and refuse the same parameters and records,
with the same reasons: both use the common policy in C++ (torvek/parameters.hpp)."""

import os
import subprocess

import numpy as np
import pytest

import torvek

CLI = os.environ.get("TORVEK_CLI")
pytestmark = pytest.mark.skipif(not CLI, reason="TORVEK_CLI (the built command line) is not set")

# Three seconds of a 2 Hz sine at 0.02 s: quick at nsub 1.
PULSE = "".join(f"{0.02 * i:.2f} {np.sin(0.02 * i * 4 * np.pi):.6f}\n" for i in range(151))


def cli(tmp_path, *options, content=PULSE):
    record = tmp_path / "rec.txt"
    record.write_text(content)
    run = subprocess.run([CLI, "spectrum", str(record), "-q", "--units", "g", *options],
                         capture_output=True, text=True, timeout=120)
    return run.returncode, run.stderr


def python(**options):
    t, a = np.loadtxt(__import__("io").StringIO(PULSE), unpack=True)
    try:
        torvek.spectrum(t, a, **options)
    except ValueError as error:
        return str(error)
    return ""


# (command-line option, its text, the Python argument, its value)
PARAMETERS = [
    ("--damping", text, "damping", value) for text, value in
    [("0", 0.0), ("0.05", 0.05), ("0.999", 0.999), ("1", 1.0), ("5", 5.0), ("-0.01", -0.01)]
] + [
    ("--nsub", text, "nsub", int(text)) for text in ["-1", "0", "1", "3"]
] + [
    ("--ductility", text, "ductility", value) for text, value in
    [("1", 1.0), ("0.5", 0.5), ("0", 0.0), ("-2", -2.0), ("1e300", 1e300)]
]


@pytest.mark.parametrize("option,text,name,value", PARAMETERS)
def test_parameters_are_accepted_and_refused_alike(tmp_path, option, text, name, value):
    options = {"ductility": 2.0, "nsub": 1, name: value}
    given = {"--ductility": "2", "--nsub": "1", option: text}
    cli_options = [f"{key}={item}" for key, item in given.items()]
    status, err = cli(tmp_path, *cli_options)
    refusal = python(**options)
    assert (status == 1) == bool(refusal), (err, refusal)
    if refusal:
        # The same reason, after each front end's own name for the parameter.
        reason = refusal.split(": ", 1)[1]
        assert reason in err, (err, refusal)
    else:
        assert status == 0, err


@pytest.mark.parametrize("content,options", [
    ("0 0\n0.01 0\n0.02 0\n", {}),
    ("0 0.1\n", {}),
    ("0.1\n0.2\n0.3\n", {"dt": 1e-300}),
    ("0.1\n0.2\n0.3\n", {"dt": 1e300}),
    ("0 0.1\n2 0.2\n4 0.3\n", {}),
])
def test_records_are_refused_alike(tmp_path, content, options):
    cli_options = ["--ductility", "2"] + [f"--{k}={v!r}" for k, v in options.items()]
    status, err = cli(tmp_path, *cli_options, content=content)
    with pytest.raises(ValueError) as caught:
        torvek.read_record(tmp_path / "rec.txt", units="g", **options)
    reason = str(caught.value).split(": ", 1)[1]
    assert status == 3 and reason in err, (err, str(caught.value))


@pytest.mark.parametrize("column", [1, 2])
def test_columns_count_from_one_in_both(tmp_path, column):
    table = "0.00 0.1 0.5\n0.02 0.2 -0.5\n0.04 -0.3 0.25\n0.06 0.1 0.0\n"
    (tmp_path / "three.txt").write_text(table)
    record = torvek.read_record(tmp_path / "three.txt", units="g", column=column)
    np.testing.assert_array_equal(record.accel, np.loadtxt(tmp_path / "three.txt")[:, column])
    out = subprocess.run([CLI, "spectrum", str(tmp_path / "three.txt"), "-q", "--units", "g", "--nsub", "1",
                          "-m", "1", "--column", str(column)], capture_output=True, text=True, check=True).stdout
    header, *rows = [line.split(",") for line in out.splitlines()]
    found = [row for row in rows if row[header.index("status")] == "found"]
    s = torvek.spectrum(record, ductility=1, nsub=1)
    assert len(found) == int(s.found.sum())
