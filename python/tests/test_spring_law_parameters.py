"""The spring laws' own parameters (law_params=) and P-Delta (pdelta=) reach the core from every
analysis: the limits that must give the simpler law exactly, the registry's ranges as the errors
word them, and the verified search's strengths given back by extras() with the same law."""

import numpy as np
import pytest

import torvek
from torvek._analyses import SPRING_LAWS
from conftest import ELCENTRO

CAPPED = {"cap_ductility": 3, "residual": 0.2, "lambda_strength": 100}


@pytest.fixture(scope="module")
def record():
    return torvek.read_record(ELCENTRO, units="g")


def test_the_limits_are_exact_and_the_parameters_are_used(record):
    clough = torvek.response(record, period=0.5, R=6, model="clough", alpha=0.05)
    imk = torvek.response(record, period=0.5, R=6, model="imk", alpha=0.05)
    assert np.array_equal(imk.displacement, clough.displacement)
    capped = torvek.response(record, period=0.5, R=6, model="imk", alpha=0.05, law_params=CAPPED)
    assert not np.array_equal(capped.displacement, clough.displacement)
    same = torvek.response(record, period=0.5, R=6, model="imk", alpha=0.05, law_params=CAPPED, pdelta=0.0)
    assert np.array_equal(same.displacement, capped.displacement)
    leaning = torvek.response(record, period=0.5, R=6, model="imk", alpha=0.05, law_params=CAPPED, pdelta=0.01)
    assert not np.array_equal(leaning.displacement, capped.displacement)
    assert leaning.energy_balance_error < 5e-4


def test_ductility_and_extras_take_them(record):
    d = torvek.ductility(record, R=[4], periods=[0.5, 1.0], model="imk-pinching", alpha=0.05, law_params=CAPPED)
    plain = torvek.ductility(record, R=[4], periods=[0.5, 1.0], model="imk-pinching", alpha=0.05)
    assert not np.array_equal(d.ductility, plain.ductility)
    s = torvek.spectrum(record, ductility=4, periods=[0.5, 1.0], model="imk", alpha=0.05, law_params=CAPPED,
                        pdelta=0.02)
    e = torvek.extras(record, s, model="imk", alpha=0.05, law_params=CAPPED, pdelta=0.02)
    found = s.status == "found"
    assert found.any()
    assert np.array_equal(e.ductility[:, 0][found], s.achieved[found])


def test_the_registry_lists_each_laws_parameters():
    names = [p["name"] for p in SPRING_LAWS["imk"]["parameters"]]
    assert "cap_ductility" in names and "lambda_strength" in names
    pinched = [p["name"] for p in SPRING_LAWS["imk-pinching"]["parameters"]]
    assert pinched[: len(names)] == names and "pinch_force" in pinched
    assert SPRING_LAWS["bilinear"]["parameters"] == []
    for p in SPRING_LAWS["imk"]["parameters"]:
        assert p["lowest"] < p["highest"] and p["description"]


@pytest.mark.parametrize("kwargs,error,words", [
    ({"model": "imk", "law_params": {"cap": 4}}, ValueError, "no such parameter"),
    ({"model": "imk", "law_params": {"residual": 1.5}}, ValueError, "outside [0, 1)"),
    ({"model": "bilinear", "law_params": {"cap_ductility": 4}}, ValueError, "takes none"),
    ({"model": "imk", "law_params": [("cap_ductility", 4)]}, TypeError, "mapping"),
    ({"model": "clough", "pdelta": 1.0}, ValueError, "stability coefficient"),
    ({"model": "epp", "pdelta": 0.1}, ValueError, "routine's own spring"),
])
def test_bad_parameters_are_refused_with_the_registrys_words(record, kwargs, error, words):
    with pytest.raises(error) as caught:
        torvek.response(record, period=0.5, R=4, **kwargs)
    assert words in str(caught.value)


def test_collapse_matches_the_command_line_and_brackets_the_capacity(record):
    c = torvek.collapse(record, periods=[0.5, 1.0], model="imk", alpha=0.05, law_params={"cap_ductility": 4},
                        pdelta=0.02, resolution=0.002)
    assert list(c.status) == ["found", "found"]
    assert np.all(c.collapsing_R > c.R) and np.all(c.collapsing_R / c.R - 1 <= 0.002 * (1 + 1e-12))
    assert np.allclose(c.strength, c.elastic_strength / c.R, rtol=1e-15, atol=0)
    for i, period in enumerate([0.5, 1.0]):
        # The standing strength's coefficient, as ductility() takes it: the same oscillator.
        standing = torvek.ductility(record, cy=[c.cy[i]], periods=[period], model="imk", alpha=0.05,
                                    law_params={"cap_ductility": 4}, pdelta=0.02)
        assert standing.ductility[0, 0] == c.ductility[i]
    stands = torvek.collapse(record, periods=[0.5], model="bilinear", alpha=0.05, highest_R=8)
    assert stands.status[0] == "standing" and np.isnan(stands.collapsing_R[0])
    with pytest.raises(ValueError, match="highest R"):
        torvek.collapse(record, periods=[0.5], highest_R=1.0)
