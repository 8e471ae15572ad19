"""Record processing against an independent implementation: scipy.signal's Butterworth design and
second-order-section filter (python3-scipy, used by the tests only), and the command line's
processed files and --highpass/--lowpass options against torvek.process."""

import subprocess

import numpy as np
import pytest
from scipy import signal

import torvek


def zero_phase_with_scipy(x, dt, order, highpass, lowpass):
    """scipy's design, run forward and then backward from rest: sosfiltfilt's two passes without
    its edge extension."""
    if highpass and lowpass:
        sos = signal.butter(order, [highpass, lowpass], btype="bandpass", fs=1 / dt, output="sos")
    elif highpass:
        sos = signal.butter(order, highpass, btype="highpass", fs=1 / dt, output="sos")
    else:
        sos = signal.butter(order, lowpass, btype="lowpass", fs=1 / dt, output="sos")
    forward = signal.sosfilt(sos, x)
    return signal.sosfilt(sos, forward[::-1])[::-1], sos


@pytest.mark.parametrize("order, highpass, lowpass", [
    (1, None, 10.0), (4, None, 20.0), (2, 0.1, None), (5, 0.5, None), (8, 0.05, None),
    (4, 0.1, 20.0), (3, 1.0, 2.0), (6, 0.2, 12.0), (1, 0.3, 5.0),
])
def test_filter_matches_scipy(elcentro, order, highpass, lowpass):
    time, accel = elcentro
    ours = torvek.process(time, accel, highpass=highpass, lowpass=lowpass, filter_order=order, units="g")
    theirs, _ = zero_phase_with_scipy(accel, 0.02, order, highpass, lowpass)
    np.testing.assert_array_equal(ours.time, time)
    assert np.max(np.abs(ours.accel - theirs)) <= 1e-9 * np.max(np.abs(accel))


def test_padded_band_pass_matches_sosfiltfilt(elcentro):
    # On a record padded with zeros long enough for the filter's ringing to die out, scipy's
    # sosfiltfilt (without edge extension) starts both passes at rest as torvek does.
    time, accel = elcentro
    pad = 2000  # 40 s at 0.02 s
    ours = torvek.process(time, accel, pad=40, highpass=1.0, lowpass=10.0, filter_order=2, units="g")
    padded = np.concatenate([np.zeros(pad), accel, np.zeros(pad)])
    sos = signal.butter(2, [1.0, 10.0], btype="bandpass", fs=50, output="sos")
    theirs = signal.sosfiltfilt(sos, padded, padtype=None)
    assert ours.accel.size == padded.size
    assert np.max(np.abs(ours.accel - theirs)) <= 1e-9 * np.max(np.abs(accel))
    np.testing.assert_allclose(ours.time, np.arange(padded.size) * 0.02, rtol=0, atol=1e-12)


def test_resampled_and_baseline_corrected_record_keeps_its_identity(elcentro):
    time, accel = elcentro
    record = torvek.Record(time, accel, unit="g", name="elcentro")
    out = torvek.process(record, resample=0.01, baseline="acceleration", baseline_degree=2, taper=0.05)
    assert (out.unit, out.name) == ("g", "elcentro")
    assert out.time.size == 2 * (time.size - 1) + 1
    # Linear between the old samples, then a quadratic removed: the residual of a degree-2 fit
    # is orthogonal to 1, t and t^2, so their sums vanish (before the taper changes it, so the
    # check is made without one).
    untapered = torvek.process(record, resample=0.01, baseline="acceleration", baseline_degree=2)
    t = untapered.time
    for k in range(3):
        assert abs(np.sum(untapered.accel * t**k)) < 1e-9 * np.sum(np.abs(untapered.accel) * t**k)
    assert "taper" in out.description and "resample" in out.description


@pytest.mark.parametrize("kwargs, error, words", [
    ({"highpass": 5, "lowpass": 1}, ValueError, "not below the low-pass corner"),
    ({"lowpass": 30}, ValueError, "Nyquist"),
    ({"filter_order": 13, "highpass": 1}, ValueError, "filter order"),
    ({"filter_order": 2.0, "highpass": 1}, TypeError, "integer"),
    ({"baseline": "linear"}, ValueError, "not one of"),
    ({"baseline": "displacement", "baseline_degree": 1}, ValueError, "degree"),
    ({"taper": 0.7}, ValueError, "0.5"),
    ({"pad": -1}, ValueError, "pad"),
])
def test_refused_steps_say_why(elcentro, kwargs, error, words):
    time, accel = elcentro
    with pytest.raises(error, match=words):
        torvek.process(time, accel, units="g", **kwargs)


def test_command_line_writes_what_python_computes_and_reads_it_back(torvek_cli, elcentro_path, tmp_path):
    options = ["--baseline", "displacement", "--taper", "0.05", "--pad", "10", "--highpass", "0.1",
               "--lowpass", "20", "--filter-order", "4"]
    subprocess.run([torvek_cli, "process", str(elcentro_path), "-o", str(tmp_path / "out"), "-q", *options],
                   check=True)
    written = tmp_path / "out" / (elcentro_path.stem + ".txt")
    header = [line for line in written.read_text().splitlines() if line.startswith("#")]
    assert any("step 4: filter: Butterworth band-pass 0.1 to 20 Hz, order 4" in line for line in header)
    back = torvek.read_record(written)
    assert back.unit == "g" and back.unit_from_file
    expected = torvek.process(torvek.read_record(elcentro_path, units="g"), baseline="displacement", taper=0.05,
                              pad=10, highpass=0.1, lowpass=20)
    np.testing.assert_array_equal(back.time, expected.time)
    np.testing.assert_array_equal(back.accel, expected.accel)
    # The spectra commands take the same options and compute on the same record.
    direct = subprocess.run([torvek_cli, "elastic", str(elcentro_path), "--periods", "0.2,1,3", "-q", *options],
                            check=True, capture_output=True, text=True).stdout
    from_file = subprocess.run([torvek_cli, "elastic", str(written), "--periods", "0.2,1,3", "-q"],
                               check=True, capture_output=True, text=True).stdout
    assert direct == from_file
    psa = torvek.elastic(expected, periods=[0.2, 1, 3]).psa
    rows = [line.split(",") for line in direct.splitlines()[1:]]
    np.testing.assert_array_equal([float(r[5]) for r in rows], psa)
