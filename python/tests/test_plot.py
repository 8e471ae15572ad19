"""torvek.plot: curves, gaps where abandoned, labels, and the lazy matplotlib import."""

import subprocess
import sys

import numpy as np
import pytest

import torvek
import torvek.plot

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.colors  # noqa: E402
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
    assert "(m/s2)" in ax.get_ylabel()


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


@pytest.fixture(scope="module")
def suite(elcentro):
    """Four short 'records' (slices of El Centro, scaled) at ductilities 1 and 4."""
    t, a = elcentro
    records = [torvek.Record(t[:n], a[:n] * f, unit="g", name=f"r{i}")
               for i, (n, f) in enumerate([(200, 1.0), (300, 0.7), (250, 1.3), (400, 0.5)])]
    return torvek.spectra(records, ductility=[1, 4], nsub=1)


def test_a_suite_is_grey_records_under_medians_and_bands(suite):
    ax = torvek.plot.plot_spectra(suite)
    lines = ax.get_lines()
    grey = [line for line in lines if line.get_color() == "0.68"]
    medians = [line for line in lines if line.get_color() != "0.68"]
    assert len(grey) == len(suite) and len(medians) == 2
    assert all(line.get_linewidth() < 1 for line in grey)
    for line, mu in zip(medians, [1, 4]):
        members = [s for s in suite if s.ductility == mu]
        expected = np.nanmedian(np.vstack([np.where(s.found, s.cy, np.nan) for s in members]), axis=0)
        np.testing.assert_array_equal(line.get_ydata(), expected)
        assert line.get_zorder() > grey[0].get_zorder()
    assert medians[0].get_color() != medians[1].get_color()
    bands = [c for c in ax.collections if len(c.get_paths()) > 0]
    assert len(bands) == 2
    texts = [t.get_text() for t in ax.get_legend().get_texts()]
    assert texts[0] == "4 records, one curve each" and "16\u201384 % of the records" in texts
    assert "median, \u03be = 5 %, \u03bc = 4" in texts
    # The legend stands outside the axes, right of the data.
    ax.figure.canvas.draw()
    legend_box = ax.get_legend().get_window_extent()
    assert legend_box.x0 >= ax.get_window_extent().x1


@pytest.mark.parametrize("quantity", ["psa", "R", "dy"])
def test_quantities_on_log_axes(suite, quantity):
    table = torvek.to_table(suite)
    ax = torvek.plot.plot_spectra(suite, quantity=quantity, log_x=True, log_y=True, suite=False)
    assert ax.get_xscale() == "log" and ax.get_yscale() == "log"
    lines = ax.get_lines()
    shown = [i for i, s in enumerate(suite) if quantity != "R" or s.ductility != 1]
    assert len(lines) == len(shown)  # R of ductility 1 is 1 by definition: not drawn
    for line, i in zip(lines, shown):
        rows = slice(400 * i, 400 * (i + 1))
        expected = table["cy"][rows] * table["ductility"][rows] if quantity == "psa" else table[quantity][rows]
        expected = np.where(table["found"][rows] & (expected > 0), expected, np.nan)
        np.testing.assert_array_equal(line.get_ydata(), expected)
    assert {"psa": "(g)", "R": "R =", "dy": "(m)"}[quantity] in ax.get_ylabel()


def test_many_curves_never_share_a_colour(elcentro):
    t, a = elcentro
    records = [torvek.Record(t[:200], a[:200], unit="g", name="a"), torvek.Record(t[:300], a[:300], unit="g", name="b")]
    results = torvek.spectra(records, ductility=[1, 1.5, 2, 3, 4, 6, 8], nsub=1)
    ax = torvek.plot.plot_spectra(results)
    colours = [tuple(matplotlib.colors.to_rgba(line.get_color())) for line in ax.get_lines()]
    assert len(colours) == 14 and len(set(colours)) == 14
    assert len(ax.get_legend().get_texts()) == 14  # every curve named


def test_quantities_that_cannot_be_drawn(suite, short_record):
    # Records of any known unit share the table's strength axis; one of unknown unit does not.
    cm = torvek.spectrum(*short_record, ductility=2, nsub=1, units="cm/s2")
    assert len(torvek.plot.plot_spectra([suite[0], cm], quantity="strength").get_lines()) == 2
    unknown = torvek.spectrum(*short_record, ductility=2, nsub=1)
    with pytest.raises(ValueError, match="different units"):
        torvek.plot.plot_spectra([suite[0], unknown], quantity="strength")
    with pytest.raises(ValueError, match="nothing to draw"):
        torvek.plot.plot_spectra([s for s in suite if s.ductility == 1], quantity="R")
    # R = Fe / Fy needs no elastic spectrum in the list.
    assert len(torvek.plot.plot_spectra([s for s in suite if s.ductility == 4], quantity="R", suite=False).get_lines()) == 4
    with pytest.raises(ValueError, match="labels"):
        torvek.plot.plot_spectra(suite, labels=[str(i) for i in range(len(suite))])
