"""Shared fixtures: the bundled El Centro record, short slices of it, and libtorvek for ctypes."""

import ctypes
import os
import pathlib

import numpy as np
import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]
DATA_DIR = pathlib.Path(os.environ.get("TORVEK_DATA_DIR", REPO / "data" / "records"))
ELCENTRO = DATA_DIR / "elcentro1940_ns_dt002.txt"


@pytest.fixture(scope="session")
def elcentro_path():
    return ELCENTRO


@pytest.fixture(scope="session")
def elcentro():
    """(time, accel in g) of the El Centro 1940 NS record, 0.02 s, 1559 samples."""
    data = np.loadtxt(ELCENTRO)
    return np.ascontiguousarray(data[:, 0]), np.ascontiguousarray(data[:, 1])


@pytest.fixture(scope="session")
def short_record(elcentro):
    """The strong-motion start of El Centro, 4 s: long enough to be a real record, short enough to
    run a spectrum in a few milliseconds at nsub=1."""
    time, accel = elcentro
    return time[:200].copy(), accel[:200].copy()


@pytest.fixture(scope="session")
def libtorvek():
    """The shared library with the C routine TORVEK, or a skip when the build did not say where."""
    path = os.environ.get("TORVEK_LIBRARY")
    if not path or not os.path.exists(path):
        pytest.skip("TORVEK_LIBRARY does not name the built libtorvek (ctest sets it)")
    lib = ctypes.CDLL(path)
    lib.TORVEK.restype = None
    lib.TORVEK.argtypes = [ctypes.POINTER(ctypes.c_double)] * 4 + [ctypes.c_int32, ctypes.c_int32,
                                                                  ctypes.c_double, ctypes.c_double]
    return lib


def bits(array):
    """The IEEE-754 bit patterns of a float64 array, for comparisons where NaN == NaN and
    -0.0 != 0.0."""
    return np.ascontiguousarray(array, dtype=np.float64).view(np.uint64)


@pytest.fixture(scope="session")
def torvek_cli():
    """The built command line, or a skip when the build did not say where (ctest sets it)."""
    path = os.environ.get("TORVEK_CLI")
    if not path or not os.path.exists(path):
        pytest.skip("TORVEK_CLI does not name the built torvek program (ctest sets it)")
    return path
