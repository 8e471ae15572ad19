"""Intensity measures and RotD against computations of their own here, in numpy, on the bundled
records; the pair's refusals."""

import numpy as np
import pytest

import torvek

from conftest import DATA_DIR

G = 9.80665
# Evenly sampled records of different length, interval and character.
RECORDS = ["elcentro1940_ns_dt002", "chichi1999_tcu052_n", "lomaprieta1989_treasureisland_000",
           "anza1980_anzafirestation_225", "northridge1994_castaic_090"]


def _load(name):
    data = np.loadtxt(DATA_DIR / f"{name}.txt")
    return np.ascontiguousarray(data[:, 0]), np.ascontiguousarray(data[:, 1])


def _numpy_measures(t, a, threshold=0.05, b=40.0):
    """Every scalar measure by the documented definitions, written again with numpy."""
    h = np.diff(t)
    a0, a1 = a[:-1], a[1:]
    v = np.concatenate([[0.0], np.cumsum(0.5 * (a0 + a1) * G * h)])
    # d_i = d_(i-1) + v_(i-1) h + (a0 / 3 + a1 / 6) g h^2
    d = np.concatenate([[0.0], np.cumsum(v[:-1] * h + (a0 / 3 + a1 / 6) * G * h * h)])
    square = np.concatenate([[0.0], np.cumsum(h * (a0 * a0 + a0 * a1 + a1 * a1) / 3)])
    same = a0 * a1 >= 0
    b0, b1 = np.abs(a0), np.abs(a1)
    with np.errstate(invalid="ignore", divide="ignore"):
        crossing = 0.5 * h * (a0 * a0 + a1 * a1) / (b0 + b1)
    absolute = np.where(same, 0.5 * h * (b0 + b1), crossing).sum()
    husid = square / square[-1]
    times = {p: np.interp(p, husid, t) for p in (0.05, 0.75, 0.95)}
    above = np.nonzero(np.abs(a) >= threshold)[0]
    periods = np.round(np.arange(0.1, 2.5 + 1e-9, 0.01), 12)
    psv = torvek.elastic(t, a, damping=0.05, periods=periods, units="g").psv  # m/s
    dt = (t[-1] - t[0]) / (t.size - 1)
    n = 1 << int(np.ceil(np.log2(t.size)))
    amplitude = dt * np.abs(np.fft.rfft(a * G, n))
    f = np.fft.rfftfreq(n, dt)
    band = (f >= 0.25) & (f <= 20)
    c2 = amplitude[band] ** 2
    return dict(
        pga=np.abs(a).max(), pgv=np.abs(v).max(), pgd=np.abs(d).max(),
        arias=np.pi / (2 * G) * G * G * square[-1], cav=G * absolute,
        t5=times[0.05], d5_75=times[0.75] - times[0.05], d5_95=times[0.95] - times[0.05],
        bracketed=t[above[-1]] - t[above[0]] if above.size else 0.0,
        spectrum_intensity=np.sum(0.5 * (psv[1:] + psv[:-1]) * np.diff(periods)),
        mean_period=np.sum(c2 / f[band]) / np.sum(c2),
    ), (f, amplitude)


def _konno_ohmachi(f, amplitude, centres, b):
    positive = f > 0
    f, amplitude = f[positive], amplitude[positive]
    out = []
    for fc in centres:
        x = b * np.log10(f / fc)
        with np.errstate(invalid="ignore", divide="ignore"):
            w = np.where(x == 0, 1.0, (np.sin(x) / x) ** 4)
        out.append(np.sum(w * amplitude) / np.sum(w))
    return np.array(out)


@pytest.mark.parametrize("name", RECORDS)
def test_measures_agree_with_numpy(name):
    t, a = _load(name)
    m = torvek.measures(t, a, units="g")
    expected, (f, amplitude) = _numpy_measures(t, a)
    for key, value in expected.items():
        assert getattr(m, key) == pytest.approx(value, rel=1e-9, abs=1e-12), key
    # The Fourier spectrum and its smoothing (at a sample of the centres, for time).
    np.testing.assert_allclose(m.fourier_frequency, f, rtol=1e-13)
    np.testing.assert_allclose(m.fourier_amplitude, amplitude, rtol=1e-9, atol=1e-12 * amplitude.max())
    picks = slice(None, None, 7)
    np.testing.assert_allclose(m.smooth_amplitude[picks],
                               _konno_ohmachi(f, amplitude, m.smooth_frequency[picks], 40.0), rtol=1e-9)
    assert m.smooth_frequency[-1] <= f[-1] * (1 + 1e-12)


def test_units_and_records():
    t, a = _load("elcentro1940_ns_dt002")
    in_g = torvek.measures(t, a, units="g")
    in_gal = torvek.measures(t, a * 980.665, units="cm/s2")
    for name, unit, _ in torvek.MEASURE_COLUMNS:
        assert getattr(in_gal, name) == pytest.approx(getattr(in_g, name), rel=1e-12, abs=1e-15), name
        assert torvek.MEASURE_UNITS[name] == unit
    assert torvek.MEASURE_UNITS["pgv"] == "m/s" and torvek.MEASURE_UNITS["pga"] == "g"
    record = torvek.read_record(DATA_DIR / "elcentro1940_ns_dt002.txt", units="g")
    assert torvek.measures(record).as_dict() == in_g.as_dict()
    assert torvek.measures(t, a, units="g", bracket_threshold=0.2).bracketed < in_g.bracketed
    with pytest.raises(ValueError, match="units="):
        torvek.measures(t, a)
    with pytest.raises(ValueError):
        torvek.measures(t, a, units="g", konno_ohmachi_b=0)


def test_uneven_record_has_no_fourier_measures():
    t, a = _load("michoacan1985_sct_ew")
    m = torvek.measures(t, a, units="g")
    assert np.isnan(m.mean_period) and m.fourier_amplitude.size == 0
    assert "evenly spaced" in m.fourier_note
    assert m.arias > 0


def test_rotd_against_rotated_records():
    t, h1 = _load("chinohills2008_rsn8883_360")
    _, h2 = _load("chinohills2008_rsn8883_090")
    periods = [0.2, 2.0]
    r = torvek.rotd((t, h1), (t, h2), periods=periods, units="g", angle_step=15)
    angles = np.arange(0, 180, 15)
    psa = np.array([torvek.elastic(t, np.cos(np.radians(x)) * h1 + np.sin(np.radians(x)) * h2,
                                   periods=periods, units="g").psa for x in angles])
    np.testing.assert_allclose(r.rotd100, psa.max(axis=0), rtol=1e-10)
    np.testing.assert_array_equal(r.rotd100_angle, angles[psa.argmax(axis=0)])
    np.testing.assert_allclose(r.rotd50, np.median(psa, axis=0), rtol=1e-10)
    np.testing.assert_array_equal(r.geometric_mean, np.sqrt(r.psa_h1 * r.psa_h2))


def test_rotd_refuses_unmatched_components():
    t, h1 = _load("chinohills2008_rsn8883_360")
    with pytest.raises(ValueError, match="differ in length"):
        torvek.rotd((t, h1), (t[:-5], h1[:-5]), periods=[1.0], units="g")
    with pytest.raises(ValueError, match="same times"):
        torvek.rotd((t, h1), (t * 2, h1), periods=[1.0], units="g")
    with pytest.raises(ValueError):
        torvek.rotd((t, h1), (t, h1), periods=[1.0], units="g", angle_step=120)
