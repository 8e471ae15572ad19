"""torvek.response and torvek.ductility: numpy results, the energy account, the elastic limit,
Chopra's elastoplastic example, the three ways of giving a strength, and argument checks."""

import numpy as np
import pytest

import torvek
from conftest import ELCENTRO

G = 9.80665
COLUMNS = ("time", "ground_acceleration", "displacement", "velocity", "absolute_acceleration", "spring_force",
           "plastic_displacement", "input_energy", "kinetic_energy", "damping_energy", "hysteretic_energy",
           "strain_energy")


@pytest.fixture(scope="module")
def record():
    return torvek.read_record(ELCENTRO, units="g")


@pytest.mark.parametrize("model,alpha", [("epp", 0.0), ("bilinear", 0.0), ("bilinear", 0.05), ("clough", 0.05)])
def test_history_arrays_close_their_energy_balance(record, model, alpha):
    h = torvek.response(record, period=0.5, R=4, model=model, alpha=alpha)
    n = h.time.size
    assert n == 10 * (len(record) - 1)
    for name in COLUMNS:
        column = getattr(h, name)
        assert isinstance(column, np.ndarray) and column.dtype == np.float64 and column.shape == (n,), name
    held = h.kinetic_energy + h.damping_energy + h.hysteretic_energy + h.strain_energy
    gap = np.max(np.abs(h.input_energy - held)) / np.max(np.abs(h.input_energy))
    assert gap == pytest.approx(h.energy_balance_error, rel=1e-6, abs=1e-15)
    assert gap < 5e-4
    # The spring unloads at k: fs = k (u - up); the absolute acceleration is relative plus ground.
    np.testing.assert_allclose(h.spring_force, h.omega_squared * (h.displacement - h.plastic_displacement),
                               atol=1e-12)
    assert h.ductility == pytest.approx(np.max(np.abs(h.displacement)) / h.yield_displacement, rel=1e-15)
    assert h.yield_strength == pytest.approx(h.elastic_strength / 4, rel=1e-15)
    assert h.yield_excursions > 0 and h.hysteretic_energy[-1] > 0


def test_chopra_elastoplastic_example(record):
    """Tn = 0.5 s, 5 % damping, fy = fo / 4 (fo = 0.919 w): Chopra gives um = 1.75 in, mu = 3.11."""
    h = torvek.response(record, period=0.5, damping=0.05, R=4)
    assert h.elastic_strength / G == pytest.approx(0.919, abs=0.001)  # m/s2
    assert h.peak_displacement / 0.0254 == pytest.approx(1.75, abs=0.02)  # m
    assert h.ductility == pytest.approx(3.11, abs=0.03)


def test_strength_above_fe_stays_elastic(record):
    for model in torvek.MODELS:
        h = torvek.response(record, period=1.0, R=0.99, model=model)
        assert h.yield_excursions == 0
        assert h.ductility == pytest.approx(0.99, rel=1e-12)
        assert abs(h.residual_displacement) < 1e-12 * h.peak_displacement


def test_strength_three_ways_agree(record):
    by_r = torvek.response(record, period=0.8, R=3, model="clough")
    by_fy = torvek.response(record, period=0.8, strength=by_r.yield_strength, model="clough")
    # strength= is in m/s2; cy= the same strength in g, as the analysis takes strength= into g.
    by_cy = torvek.response(record.time, record.accel, period=0.8, cy=by_r.yield_strength / G, units="g",
                            model="clough")
    assert by_fy.ductility == by_r.ductility
    assert by_cy.yield_strength == by_fy.yield_strength
    np.testing.assert_array_equal(by_cy.displacement, by_fy.displacement)


def test_response_at_a_target_ductility_uses_the_verified_search(record):
    h = torvek.response(record, period=0.7, ductility=4)
    assert h.ductility == pytest.approx(4, rel=0.01)
    # The same strength given directly gives the same history.
    again = torvek.response(record, period=0.7, strength=h.yield_strength)
    np.testing.assert_array_equal(again.displacement, h.displacement)


def test_ductility_spectrum_shapes_and_agreement_with_histories(record):
    s = torvek.ductility(record, R=[1, 2, 4], periods=[0.2, 0.5, 1.0, 2.0], model="bilinear", alpha=0.02)
    assert s.period.tolist() == [0.2, 0.5, 1.0, 2.0]
    assert s.values.tolist() == [1, 2, 4]
    for name in ("strength", "ductility", "residual_displacement", "hysteretic_energy", "input_energy",
                 "inelastic_ratio", "yield_excursions"):
        assert getattr(s, name).shape == (4, 3), name
    np.testing.assert_allclose(s.ductility[:, 0], 1.0, atol=1e-12)
    np.testing.assert_allclose(s.strength * s.values, s.elastic_strength, rtol=1e-15)
    np.testing.assert_allclose(s.inelastic_ratio, s.ductility / s.values, rtol=1e-12)
    h = torvek.response(record, period=1.0, R=4, model="bilinear", alpha=0.02)
    assert s.ductility[2, 2] == h.ductility
    assert s.yield_excursions[2, 2] == h.yield_excursions
    assert s.residual_displacement[2, 2] == h.residual_displacement


def test_default_grid_is_the_routine_grid(record):
    s = torvek.ductility(record, cy=0.2, nsub=2)
    assert s.period.size == torvek.PERIOD_COUNT
    assert s.period[99] == 1.0
    np.testing.assert_array_equal(s.cy[:, 0], 0.2)
    np.testing.assert_array_equal(s.strength[:, 0], 0.2 * G)  # m/s2


@pytest.mark.parametrize("unit,gravity", [("g", 1.0), ("m/s2", 9.80665), ("cm/s2", 980.665)])
def test_extras_of_a_verified_spectrum_give_back_its_achieved_demands(record, unit, gravity):
    # The spectrum is searched on the record in g whatever its unit; its extras are integrated so too.
    record = torvek.Record(record.time, record.accel * gravity, unit=unit, name=record.name)
    periods = [0.3, 0.5, 1.0, 2.0]
    s = torvek.spectrum(record, ductility=4, periods=periods)
    e = torvek.extras(record, s)
    assert e.period.tolist() == periods
    found = s.status == "found"
    assert found.any()
    np.testing.assert_array_equal(e.ductility[found, 0], s.achieved[found])
    assert (e.hysteretic_energy[found, 0] > 0).all()
    assert np.isnan(e.ductility[~found, 0]).all()
    np.testing.assert_allclose(e.inelastic_ratio[found, 0], s.achieved[found] * s.strength[found]
                               / s.elastic_strength[found], rtol=1e-12)


@pytest.mark.parametrize("call,error", [
    (lambda r: torvek.response(r, period=1.0), TypeError),
    (lambda r: torvek.response(r, period=1.0, R=2, cy=0.1), TypeError),
    (lambda r: torvek.response(r, period=1.0, R=2, alpha=0.1), ValueError),
    (lambda r: torvek.response(r, period=1.0, R=2, model="bilinear", alpha=1.0), ValueError),
    (lambda r: torvek.response(r, period=0.0, R=2), ValueError),
    (lambda r: torvek.response(r, period=1.0, R=-1), ValueError),
    (lambda r: torvek.response(r, period=1.0, R=2, model="takeda"), ValueError),
    (lambda r: torvek.response(r.time, r.accel, period=1.0, cy=0.1), ValueError),  # no unit for cy
    (lambda r: torvek.ductility(r, R=[]), ValueError),
    (lambda r: torvek.ductility(r, R=2, periods=[1.0, 0.5]), ValueError),
    (lambda r: torvek.ductility(r, R=2, damping=1.0), ValueError),
])
def test_bad_arguments_are_refused(record, call, error):
    with pytest.raises(error):
        call(record)
