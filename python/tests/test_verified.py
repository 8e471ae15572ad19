"""The verified search from Python: found strengths re-integrate inside the band, any period grid,
the same record in two units, and the arguments it refuses."""

import numpy as np
import pytest

import torvek


def test_found_strengths_are_inside_the_band(elcentro):
    s = torvek.spectrum(*elcentro, ductility=4, nsub=2, units="g")
    assert s.search == "verified" and s.found.sum() > 390
    inside = (s.achieved >= 4 * 0.99) & (s.achieved <= 4 * 1.01)
    np.testing.assert_array_equal(s.found, inside)
    np.testing.assert_array_equal(np.isfinite(s.strength), s.found)
    np.testing.assert_allclose(s.strength[s.found], (s.strength_ratio * s.elastic_strength)[s.found], rtol=1e-15)
    assert set(s.status) <= {"found", "not_reachable", "unresolved", "above_fe", "invalid_record"}
    assert (s.solutions[s.found] >= 1).all()
    # The routine search on the same record leaves some of its strengths outside the band.
    r = torvek.spectrum(*elcentro, ductility=4, nsub=2, units="g", search="routine")
    assert (r.status == "off_target").sum() > 0
    assert (r.found == (r.status == "found")).all()


def test_any_period_grid(elcentro):
    periods = [0.05, 0.5, 1.0, 5.0, 8.0]
    s = torvek.spectrum(*elcentro, ductility=2, nsub=10, periods=periods)
    np.testing.assert_array_equal(s.period, periods)
    table = torvek.to_table([s])
    np.testing.assert_array_equal(table["nominal_period"], periods)
    assert s.found.all()
    # The command line's --periods syntax gives the same grid.
    t = torvek.spectrum(*elcentro, ductility=2, nsub=10, periods="0.05,0.5,1,5,8")
    np.testing.assert_array_equal(t.strength, s.strength)


def test_the_same_record_in_g_and_in_metres_per_second_squared(elcentro):
    time, accel = elcentro
    g = torvek.spectrum(time, accel, ductility=4, nsub=2, units="g")
    si = torvek.spectrum(time, accel * 9.80665, ductility=4, nsub=2, units="m/s2")
    np.testing.assert_array_equal(g.status, si.status)
    np.testing.assert_allclose(si.cy[g.found], g.cy[g.found], rtol=0.01)


def test_tolerance_is_the_callers(elcentro):
    s = torvek.spectrum(*elcentro, ductility=4, nsub=2, tolerance=0.002)
    assert s.tolerance == 0.002
    assert (np.abs(s.achieved[s.found] / 4 - 1) <= 0.002).all()


@pytest.mark.parametrize("arguments,error", [
    ({"search": "bisection"}, "search"),
    ({"search": "routine", "periods": [0.5, 1.0]}, "routine search computes its own"),
    ({"search": "routine", "tolerance": 0.05}, "its own 1 % band"),
    ({"periods": [1.0, 0.5]}, "periods must increase"),
    ({"periods": [0.0, 1.0]}, "above 0"),
    ({"periods": []}, "empty"),
    ({"periods": "log:0.1:1"}, "log"),
    ({"tolerance": 0.0}, "tolerance"),
    ({"tolerance": 0.6}, "tolerance"),
    ({"search": "routine", "model": "bilinear"}, "routine search integrates its own epp spring"),
    ({"model": "epp", "alpha": 0.1}, "alpha"),
    ({"model": "clough", "alpha": 1.0}, "alpha"),
    ({"model": "takeda"}, "model"),
])
def test_refused_arguments(short_record, arguments, error):
    with pytest.raises(ValueError, match=error):
        torvek.spectrum(*short_record, ductility=2, nsub=1, **arguments)


def test_spring_laws_are_the_librarys():
    # MODELS is the library's registry, the default first; the routine search takes that one only
    # and names every other in its refusal.
    assert torvek.MODELS[0] == "epp" and len(set(torvek.MODELS)) == len(torvek.MODELS) >= 3
    t = np.arange(50) * 0.01
    a = np.sin(t * 20.0)
    for model in torvek.MODELS[1:]:
        with pytest.raises(ValueError) as refused:
            torvek.spectrum(t, a, ductility=2, nsub=1, search="routine", model=model)
        for other in torvek.MODELS[1:]:
            assert other in str(refused.value)


@pytest.mark.parametrize("model, alpha", [("bilinear", 0.1), ("clough", 0.05)])
def test_another_spring_law_gives_back_its_demand(elcentro, model, alpha):
    periods = [0.2, 0.5, 1.0, 2.0]
    epp = torvek.spectrum(*elcentro, ductility=4, periods=periods)
    s = torvek.spectrum(*elcentro, ductility=4, periods=periods, model=model, alpha=alpha)
    assert (s.model, s.alpha) == (model, alpha)
    assert s.found.sum() >= 3
    np.testing.assert_array_equal(s.elastic_strength, epp.elastic_strength)
    assert (s.strength[s.found] != epp.strength[s.found]).any()
    again = torvek.extras(elcentro, s, model=s.model, alpha=s.alpha)
    np.testing.assert_array_equal(again.ductility[:, 0][s.found], s.achieved[s.found])
    assert ((s.achieved[s.found] >= 4 * 0.99) & (s.achieved[s.found] <= 4 * 1.01)).all()
