"""jobs=, the thread count of every call that runs on the pool (threads= is its older name), and
torvek.default_jobs(), the count jobs=0 stands for: the cores the process may use."""

import os
import shutil
import subprocess
import sys

import numpy as np
import pytest

import torvek
from conftest import bits


def test_default_jobs_follows_the_affinity_mask():
    allowed = sorted(os.sched_getaffinity(0))
    assert 1 <= torvek.default_jobs() <= len(allowed)
    if shutil.which("taskset") is None:
        pytest.skip("taskset is not installed: the pinned default is not checked")
    if len(allowed) < 2:
        pytest.skip("this process may run on one CPU only")
    cpus = f"{allowed[0]},{allowed[1]}"  # 0,1 on an unrestricted machine
    code = "import os, torvek; print(len(os.sched_getaffinity(0)), torvek.default_jobs())"
    for pinned, expected in ((cpus, 2), (str(allowed[0]), 1)):
        out = subprocess.run(["taskset", "-c", pinned, sys.executable, "-c", code], capture_output=True,
                             text=True, check=True, env=os.environ)
        mask, jobs = map(int, out.stdout.split())
        assert mask == expected, out.stdout
        assert jobs == expected, f"taskset -c {pinned}: default_jobs() is {jobs}"


@pytest.fixture(scope="module")
def records(elcentro):
    time, accel = elcentro
    return [(time[:300], accel[:300]), (time[200:420] - time[200], accel[200:420])]


def same_bits(a, b, names):
    for name in names:
        assert np.array_equal(bits(getattr(a, name)), bits(getattr(b, name))), name


def test_jobs_and_threads_name_the_same_count(records):
    one = torvek.spectra(records, ductility=[2, 4], nsub=1, jobs=1)
    for options in ({"threads": 1}, {"jobs": 3}, {"threads": 3}, {}):
        other = torvek.spectra(records, ductility=[2, 4], nsub=1, **options)
        for a, b in zip(one, other, strict=True):
            same_bits(a, b, ("strength", "centre_demand"))

    rec = records[0]
    base = torvek.ductility(rec, R=[2, 4], periods=[0.2, 0.6, 1.1], model="clough", alpha=0.05, nsub=2, jobs=1)
    for options in ({"threads": 1}, {"jobs": 2}, {"threads": 4}):
        other = torvek.ductility(rec, R=[2, 4], periods=[0.2, 0.6, 1.1], model="clough", alpha=0.05, nsub=2,
                                 **options)
        same_bits(base, other, ("ductility", "strength", "hysteretic_energy", "residual_displacement"))

    s = torvek.spectrum(rec, ductility=3, periods=[0.2, 0.5, 1.0], nsub=2, model="clough", alpha=0.05, jobs=1)
    assert s.found.any()
    for jobs in (2, 0):
        other = torvek.spectrum(rec, ductility=3, periods=[0.2, 0.5, 1.0], nsub=2, model="clough", alpha=0.05,
                                jobs=jobs)
        same_bits(s, other, ("strength", "achieved", "elastic_strength"))
        assert list(s.status) == list(other.status)
    first = torvek.extras(rec, s, model="clough", alpha=0.05, jobs=1)
    for options in ({"threads": 1}, {"jobs": 3}):
        same_bits(first, torvek.extras(rec, s, model="clough", alpha=0.05, **options),
                  ("ductility", "input_energy"))


def _spectra(records, **options):
    return torvek.spectra(records, ductility=2, nsub=1, **options)


def _ductility(records, **options):
    return torvek.ductility(records[0], R=2, periods=[0.5], **options)


def _extras(records, **options):
    s = torvek.spectrum(records[0], ductility=2, periods=[0.5], nsub=1)
    return torvek.extras(records[0], s, **options)


def _spectrum(records, **options):
    return torvek.spectrum(records[0], ductility=2, periods=[0.5], nsub=1, **options)


@pytest.mark.parametrize("call", [_spectra, _ductility, _extras])
@pytest.mark.parametrize("options,error,text", [
    ({"jobs": -1}, ValueError, "jobs must be 0"),
    ({"threads": -1}, ValueError, "threads must be 0"),
    ({"jobs": 5000}, ValueError, "jobs"),
    ({"jobs": 1.5}, TypeError, "jobs must be an integer"),
    ({"jobs": True}, TypeError, "jobs must be an integer"),
    ({"threads": "2"}, TypeError, "threads must be an integer"),
    ({"jobs": 2, "threads": 2}, TypeError, "not both"),
])
def test_bad_thread_counts_are_refused(records, call, options, error, text):
    with pytest.raises(error, match=text):
        call(records, **options)


@pytest.mark.parametrize("jobs,error,text", [
    (-2, ValueError, "jobs must be 0"),
    (True, TypeError, "jobs must be an integer"),
    (2.0, TypeError, "jobs must be an integer"),
])
def test_bad_spectrum_thread_counts_are_refused(records, jobs, error, text):
    with pytest.raises(error, match=text):
        _spectrum(records, jobs=jobs)
