"""The command line and the Python package accept and refuse the same parameters and records,
with the same reasons: both use the common policy in C++ (torvek/parameters.hpp)."""

import inspect
import io
import json
import re
import os
import subprocess

import numpy as np
import pytest

import torvek

CLI = os.environ.get("TORVEK_CLI")
pytestmark = pytest.mark.skipif(not CLI, reason="TORVEK_CLI (the built command line) is not set")

# Three seconds of a 2 Hz sine at 0.02 s: quick at nsub 1.
PULSE = "".join(f"{0.02 * i:.2f} {np.sin(0.02 * i * 4 * np.pi):.6f}\n" for i in range(151))


def cli(tmp_path, *options, content=PULSE, command="spectrum"):
    record = tmp_path / "rec.txt"
    record.write_text(content)
    run = subprocess.run([CLI, command, str(record), "-q", *options], capture_output=True, text=True, timeout=120)
    return run.returncode, run.stderr


def pulse():
    return np.loadtxt(io.StringIO(PULSE), unpack=True)


def python(call, tmp_path, **options):
    """'' when the Python front end accepts the arguments, else its ValueError's message."""
    try:
        if call == "read_record":
            (tmp_path / "rec.txt").write_text(PULSE)
            torvek.read_record(tmp_path / "rec.txt", units="g", **options)
        else:
            getattr(torvek, call)(*pulse(), **options)
    except ValueError as error:
        return str(error)
    return ""


# The arguments every case starts from, per command: the command line's and the Python call's.
BASE = {
    "spectrum": (["--ductility=2", "--nsub=1"], "spectrum", {"ductility": 2.0, "nsub": 1}),
    "spectrum.read": (["--ductility=2", "--nsub=1", "--periods=0.5"], "read_record", {}),
    "response": (["--period=0.5", "--R=2", "--nsub=1"], "response", {"period": 0.5, "R": 2.0, "nsub": 1}),
    "ductility": (["--R=2", "--nsub=1", "--periods=0.2,0.5"], "ductility", {"R": 2.0, "nsub": 1, "periods": [0.2, 0.5]}),
}

# (what, command-line options, Python arguments). An option given here replaces the base's.
VALUES = [
    ("spectrum", [f"--damping={text}"], {"damping": value}) for text, value in
    [("0", 0.0), ("0.05", 0.05), ("0.999", 0.999), ("1", 1.0), ("5", 5.0), ("-0.01", -0.01)]
] + [
    ("spectrum", [f"--nsub={n}"], {"nsub": n}) for n in [-1, 0, 1, 3]
] + [
    ("spectrum", [f"--ductility={text}"], {"ductility": value}) for text, value in
    [("1", 1.0), ("0.5", 0.5), ("0", 0.0), ("-2", -2.0), ("1e300", 1e300)]
] + [
    # The verified search's band: the core itself takes 0 < tolerance < 0.5, and so do both front ends.
    ("spectrum", [f"--tolerance={text}"], {"tolerance": value}) for text, value in
    [("0.02", 0.02), ("0.499", 0.499), ("1e-7", 1e-7), ("0.5", 0.5), ("0.6", 0.6), ("0", 0.0), ("-0.01", -0.01)]
] + [
    ("spectrum", options, arguments) for options, arguments in [
        (["--alpha=0.1"], {"alpha": 0.1}),                                    # epp: alpha 0 only
        (["--model=bilinear", "--alpha=0.1"], {"model": "bilinear", "alpha": 0.1}),
        (["--model=clough", "--alpha=0"], {"model": "clough", "alpha": 0.0}),
        (["--model=clough", "--alpha=1"], {"model": "clough", "alpha": 1.0}),
        (["--model=bilinear", "--alpha=-0.1"], {"model": "bilinear", "alpha": -0.1}),
        (["--model=bilinear", "--alpha=nan"], {"model": "bilinear", "alpha": float("nan")}),
        # The routine search: its own grid, band and spring only.
        (["--search=routine"], {"search": "routine"}),
        (["--search=routine", "--tolerance=0.02"], {"search": "routine", "tolerance": 0.02}),
        (["--search=routine", "--periods=0.5,1"], {"search": "routine", "periods": [0.5, 1.0]}),
        (["--search=routine", "--periods=routine"], {"search": "routine", "periods": "routine"}),
        (["--search=routine", "--model=bilinear"], {"search": "routine", "model": "bilinear"}),
        (["--search=routine", "--alpha=0.1"], {"search": "routine", "alpha": 0.1}),
        (["--periods=0.1,0.5"], {"periods": [0.1, 0.5]}),
        (["--periods=0,1"], {"periods": [0.0, 1.0]}),
        (["--periods=0.5,0.1"], {"periods": "0.5,0.1"}),
        # Unit names: the readers' names and spellings.
        (["--units=cm/s2"], {"units": "cm/s2"}),
        (["--units=gal"], {"units": "gal"}),
        (["--units=furlong/s2"], {"units": "furlong/s2"}),
    ]
] + [
    ("spectrum.read", options, arguments) for options, arguments in [
        (["--column=1"], {"column": 1}),
        (["--column=0"], {"column": 0}),
        (["--column=-2"], {"column": -2}),
        (["--dt=0.02"], {"dt": 0.02}),
        (["--dt=0"], {"dt": 0.0}),
        (["--dt=-0.01"], {"dt": -0.01}),
        (["--max-input-size=1"], {"max_input_size": 1}),
        (["--max-input-size=0"], {"max_input_size": 0}),
        (["--input-wait=5"], {"input_wait": 5.0}),
        (["--input-wait=0"], {"input_wait": 0.0}),
    ]
] + [
    ("response", options, arguments) for options, arguments in [
        (["--period=0"], {"period": 0.0}),
        (["--period=-1"], {"period": -1.0}),
        (["--R=0"], {"R": 0.0}),
        (["--damping=1"], {"damping": 1.0}),
        (["--damping=0.02"], {"damping": 0.02}),
        (["--alpha=0.1"], {"alpha": 0.1}),
        (["--model=bilinear", "--alpha=0.1"], {"model": "bilinear", "alpha": 0.1}),
        (["--model=clough", "--alpha=1.5"], {"model": "clough", "alpha": 1.5}),
        (["--nsub=0"], {"nsub": 0}),
    ]
] + [
    ("ductility", options, arguments) for options, arguments in [
        (["--R=0"], {"R": 0.0}),
        (["--R=2,-1"], {"R": [2.0, -1.0]}),
        (["--damping=5"], {"damping": 5.0}),
        (["--model=clough", "--alpha=0.05"], {"model": "clough", "alpha": 0.05}),
        (["--alpha=0.05"], {"alpha": 0.05}),
        (["--nsub=-3"], {"nsub": -3}),
    ]
]

# Names from a fixed list: both refuse the same names, with the same sentence naming the name
# refused and every name taken. Names match exactly (another case is another name), except record
# formats, which both take in every spelling the readers know (any case, other names such as AT2).
CHOICES = [
    ("spectrum", [f"--{option}={name}"], {argument: name}) for option, argument, name in [
        ("model", "model", "takeda"), ("model", "model", "clough"), ("model", "model", "EPP"),
        ("engine", "engine", "slow"), ("engine", "engine", "reference"), ("engine", "engine", "Fast"),
        ("engine", "engine", "fast "),
        ("search", "search", "bisection"), ("search", "search", "verified"), ("search", "search", "routines"),
    ]
] + [
    ("spectrum.read", [f"--input-format={name}"], {"format": name}) for name in ["sac", "columns", "auto", "csv", "COLUMNS", "Auto"]
] + [
    ("response", ["--model=kinematic"], {"model": "kinematic"}),
    ("response", ["--model=bilinear"], {"model": "bilinear"}),
    ("ductility", ["--model=takeda"], {"model": "takeda"}),
]


def run_both(tmp_path, what, options, arguments):
    base_options, call, base_arguments = BASE[what]
    given = {o.split("=", 1)[0] for o in options}
    command = what.split(".")[0]
    status, err = cli(tmp_path, *[o for o in base_options if o.split("=", 1)[0] not in given], *options,
                      command=command)
    refusal = python(call, tmp_path, **{**(base_arguments if call != "read_record" else {}), **arguments})
    return status, err, refusal


def case_id(case):
    what, options, _ = case
    return f"{what}:{' '.join(options)}"


@pytest.mark.parametrize("what,options,arguments", VALUES, ids=[case_id(c) for c in VALUES])
def test_values_are_accepted_and_refused_alike(tmp_path, what, options, arguments):
    status, err, refusal = run_both(tmp_path, what, options, arguments)
    if refusal:
        # A usage error on the command line, nothing computed; the same reason, after each front
        # end's own name for the parameter ("--tolerance: ...", "tolerance: ...").
        assert status == 1, (err, refusal)
        assert reason_of(refusal, arguments) in err, (err, refusal)
    else:
        assert status == 0, err


def reason_of(refusal, arguments):
    """The reason of a Python refusal: its message after the name of the argument refused."""
    named = re.match(r"([a-z_]+): ", refusal)
    if not named:
        return refusal
    assert named.group(1) in arguments, refusal  # it names an argument of the case
    return refusal[named.end():]


@pytest.mark.parametrize("what,options,arguments", CHOICES, ids=[case_id(c) for c in CHOICES])
def test_names_are_accepted_and_refused_alike(tmp_path, what, options, arguments):
    status, err, refusal = run_both(tmp_path, what, options, arguments)
    (name,) = arguments.values()
    (option,) = [o.split("=", 1)[0] for o in options]
    if refusal:
        # A usage error on the command line; after each front end's own name for the option
        # ("--input-format: ...", "format: ..."), the same sentence, which quotes the name refused.
        assert status == 1, (err, refusal)
        reason = reason_of(refusal, arguments)
        assert f"'{name}'" in reason, refusal
        assert f"{option}: {reason}\n" in err, (err, refusal)
    else:
        assert status == 0, err


def test_the_tolerance_past_the_band_is_a_usage_error_with_its_reason(tmp_path):
    # The verified search's tolerance stops short of 0.5: refused on the command line before any
    # work (not every job failing afterwards), with the sentence Python raises.
    status, err = cli(tmp_path, "-m", "4", "--tolerance", "0.5")
    with pytest.raises(ValueError) as caught:
        torvek.spectrum(*pulse(), ductility=4, tolerance=0.5)
    assert status == 1
    assert str(caught.value).startswith("tolerance: ")
    assert f"--{caught.value}" in err, err


# (command, option, Python function, its argument): the same default in both front ends.
DEFAULTS = [
    ("spectrum", "damping", "spectrum", "damping"), ("spectrum", "nsub", "spectrum", "nsub"),
    ("spectrum", "tolerance", "spectrum", "tolerance"), ("spectrum", "search", "spectrum", "search"),
    ("spectrum", "model", "spectrum", "model"), ("spectrum", "alpha", "spectrum", "alpha"),
    ("spectrum", "engine", "spectrum", "engine"), ("spectrum", "damping", "spectra", "damping"),
    ("spectrum", "nsub", "spectra", "nsub"), ("spectrum", "column", "read_record", "column"),
    ("spectrum", "search", "spectra", "search"), ("spectrum", "tolerance", "spectra", "tolerance"),
    ("spectrum", "model", "spectra", "model"), ("spectrum", "engine", "spectra", "engine"),
    ("spectrum", "channel", "read_record", "channel"),
    ("spectrum", "max-input-size", "read_record", "max_input_size"),
    ("spectrum", "input-wait", "read_record", "input_wait"),
    ("elastic", "damping", "elastic", "damping"),
    ("elastic", "points-per-interval", "elastic", "points_per_interval"),
    ("response", "damping", "response", "damping"), ("response", "nsub", "response", "nsub"),
    ("response", "model", "response", "model"), ("response", "alpha", "response", "alpha"),
    ("ductility", "nsub", "ductility", "nsub"), ("ductility", "model", "ductility", "model"),
]


@pytest.mark.parametrize("command,option,function,argument", DEFAULTS)
def test_defaults_are_the_same(command, option, function, argument):
    described = subprocess.run([CLI, command, "--help-json"], capture_output=True, text=True, check=True).stdout
    (cli_default,) = [o["default"] for o in json.loads(described)["options"] if o["name"] == option]
    python_default = inspect.signature(getattr(torvek, function)).parameters[argument].default
    if isinstance(python_default, str):
        assert cli_default == python_default
    else:
        assert float(cli_default) == python_default, (cli_default, python_default)


@pytest.mark.parametrize("content,options", [
    ("0 0\n0.01 0\n0.02 0\n", {}),
    ("0 0.1\n", {}),
    ("0.1\n0.2\n0.3\n", {"dt": 1e-300}),
    ("0.1\n0.2\n0.3\n", {"dt": 1e300}),
    ("0 0.1\n2 0.2\n4 0.3\n", {}),
])
def test_records_are_refused_alike(tmp_path, content, options):
    cli_options = ["--units", "g", "--ductility", "2"] + [f"--{k}={v!r}" for k, v in options.items()]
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
