"""torvek.plot: curves, gaps where abandoned, labels, and the lazy matplotlib import."""

import subprocess
import sys

import numpy as np
import pytest

import torvek
import torvek.plot

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


@pytest.fixture(scope="module")
def elcentro_spectra(elcentro):
    # nsub=1 abandons some short periods on this record, which the plot must show as gaps.
    record = torvek.Record(*elcentro, unit="g", name="El Centro")
    return torvek.spectra([record], ductility=[1, 4], damping=0.05, nsub=1)


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def test_one_curve_per_spectrum_with_gaps_labels_and_legend(elcentro_spectra):
    ax = torvek.plot.plot_spectra(elcentro_spectra)
    lines = ax.get_lines()
    assert len(lines) == 2
    for line, s in zip(lines, elcentro_spectra):
        x, y = line.get_xdata(), line.get_ydata()
        np.testing.assert_array_equal(x, s.period)
        np.testing.assert_array_equal(np.isnan(y), ~s.found)  # a gap at every abandoned period
        np.testing.assert_array_equal(y[s.found], s.cy[s.found])
    assert any(not s.found.all() for s in elcentro_spectra)
    assert "Period" in ax.get_xlabel() and "(s)" in ax.get_xlabel()
    assert "Cy" in ax.get_ylabel()
    legend = ax.get_legend()
    assert [t.get_text() for t in legend.get_texts()] == ["\u03bc = 1", "\u03bc = 4"]
    assert "\u03be = 5 %" in legend.get_title().get_text()


def test_strength_in_the_records_unit_and_curves_per_damping(short_record):
    results = torvek.spectra([short_record], ductility=2, damping=[0.02, 0.05], nsub=1)
    fig, ax = plt.subplots()
    assert torvek.plot.plot_spectra(results, ax=ax, title="Short record") is ax
    assert ax.get_title() == "Short record"
    assert "Fy" in ax.get_ylabel() and "Cy" not in ax.get_ylabel()  # no unit: strength, not Cy
    texts = [t.get_text() for t in ax.get_legend().get_texts()]
    assert texts == ["\u03be = 2 %", "\u03be = 5 %"]
    np.testing.assert_array_equal(ax.get_lines()[1].get_ydata()[results[1].found],
                                  results[1].strength[results[1].found])


def test_several_records_are_named_in_the_legend(elcentro):
    a = torvek.Record(elcentro[0][:150], elcentro[1][:150], unit="g", name="first 3 s")
    b = torvek.Record(elcentro[0][:300], elcentro[1][:300], unit="g", name="first 6 s")
    ax = torvek.plot.plot_spectra(torvek.spectra([a, b], ductility=2, nsub=1), quantity="strength")
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["first 3 s", "first 6 s"]
    assert "(g)" in ax.get_ylabel()


def test_bad_requests(elcentro_spectra, short_record):
    no_unit = torvek.spectrum(*short_record, ductility=2, nsub=1)
    cases = [
        (([no_unit],), {"quantity": "cy"}, ValueError, "unit"),
        ((elcentro_spectra,), {"quantity": "displacement"}, ValueError, "quantity"),
        (([],), {}, ValueError, "nothing to plot"),
        (([np.zeros(400)],), {}, TypeError, "Spectrum"),
        ((elcentro_spectra,), {"labels": ["only one"]}, ValueError, "labels"),
    ]
    for args, options, error, text in cases:
        with pytest.raises(error, match=text):
            torvek.plot.plot_spectra(*args, **options)


def test_matplotlib_is_imported_only_to_draw_and_its_absence_is_explained(elcentro_spectra):
    probe = ("import sys, torvek, torvek.plot; "
             "assert 'matplotlib' not in sys.modules, 'imported eagerly'; "
             "sys.modules['matplotlib'] = None; sys.modules['matplotlib.pyplot'] = None\n"
             "s = torvek.spectrum([0.0, 0.02, 0.04], [0.0, 0.1, 0.0], ductility=2, nsub=1)\n"
             "try:\n    torvek.plot.plot_spectra([s])\n"
             "except ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, check=True)
    assert "needs matplotlib" in done.stdout and "python3-matplotlib" in done.stdout
