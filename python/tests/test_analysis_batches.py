"""The batch forms of the inelastic analyses (ductility_spectra, response_histories,
spectra_extras) and torvek.spectra's law parameters: each batch is the single-record calls, bit for
bit, on the bundled records; failures keep the other results."""

import dataclasses
import warnings

import numpy as np
import pytest

import torvek
from conftest import DATA_DIR, bits


@pytest.fixture(scope="module")
def bundled():
    """Every bundled record as the package reads it, and two of them again in cm/s2 and m/s2 (the
    units policy turns records of every unit the same way in the batch as in the single call)."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", torvek.UnitWarning)  # plain files that state no unit: g
        records = [torvek.read_record(path) for path in sorted(DATA_DIR.glob("*.txt"))]
    assert len(records) >= 13
    for record, unit in zip(records[:2], ("cm/s2", "m/s2")):
        records.append(torvek.Record(record.time, record.accel * torvek.standard_gravity(unit), unit=unit,
                                     name=f"{record.name} in {unit}"))
    return records


def assert_same(got, expected):
    """Every field of two lists of result objects: float arrays bit for bit, the rest equal."""
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        assert type(g) is type(e)
        for field in dataclasses.fields(e):
            a, b = getattr(g, field.name), getattr(e, field.name)
            if isinstance(b, np.ndarray) and b.dtype == np.float64:
                assert np.array_equal(bits(a), bits(b)), field.name
            elif isinstance(b, np.ndarray):
                np.testing.assert_array_equal(a, b, err_msg=field.name)
            else:
                assert a == b or (a != a and b != b), field.name


PERIODS = [0.2, 0.7, 2.5]
DUCTILITY = dict(R=[2, 5], periods=PERIODS, model="clough", alpha=0.05, nsub=1)
DUCTILITY_CY = dict(cy=[0.05, 0.2], periods=PERIODS, model="imk", alpha=0.03, nsub=1, pdelta=0.02,
                    law_params={"cap_ductility": 4, "residual": 0.2})
RESPONSE = dict(period=[0.3, 1.5], R=4, model="bilinear", alpha=0.02, nsub=1)
RESPONSE_CY = dict(period=0.6, cy=0.1, damping=0.02, nsub=2)
SPECTRA = dict(ductility=[2, 4], damping=[0.02, 0.05], nsub=1, periods=[0.3, 1.0])


def extras_locally(records, model="epp", **law):
    spectra = torvek.spectra(records, **SPECTRA)
    return [torvek.extras(records[s.record_index], s, model=model, **law) for s in spectra]


def extras_batch(records, jobs, model="epp", **law):
    return torvek.spectra_extras(records, torvek.spectra(records, **SPECTRA), model=model, jobs=jobs, **law)


# (what, the batch on `jobs` threads, the single-record calls one after the other)
CASES = [
    ("ductility R, clough", lambda r, jobs: torvek.ductility_spectra(r, jobs=jobs, **DUCTILITY),
     lambda r: [torvek.ductility(x, **DUCTILITY) for x in r]),
    ("ductility cy, imk with P-Delta", lambda r, jobs: torvek.ductility_spectra(r, jobs=jobs, **DUCTILITY_CY),
     lambda r: [torvek.ductility(x, **DUCTILITY_CY) for x in r]),
    ("response R, two periods", lambda r, jobs: torvek.response_histories(r, jobs=jobs, **RESPONSE),
     lambda r: [torvek.response(x, period=t, **{k: v for k, v in RESPONSE.items() if k != "period"})
                for x in r for t in RESPONSE["period"]]),
    ("response cy", lambda r, jobs: torvek.response_histories(r, jobs=jobs, **RESPONSE_CY),
     lambda r: [torvek.response(x, **RESPONSE_CY) for x in r]),
    ("extras epp", extras_batch, extras_locally),
    ("extras imk-pinching", lambda r, jobs: extras_batch(r, jobs, model="imk-pinching", alpha=0.02,
                                                         law_params={"cap_ductility": 3}),
     lambda r: extras_locally(r, model="imk-pinching", alpha=0.02, law_params={"cap_ductility": 3})),
]


@pytest.mark.parametrize("what,batch,single", CASES, ids=[c[0] for c in CASES])
def test_a_batch_is_the_single_record_calls_bit_for_bit(bundled, what, batch, single):
    expected = single(bundled)
    assert_same(batch(bundled, 3), expected)
    assert_same(batch(bundled[:2], 1), expected[:len(expected) * 2 // len(bundled)])


def test_strength_is_taken_per_record_as_the_single_call_takes_it(bundled):
    """strength= is in m/s2 for a record of known unit (analysed in g) and in the record's own
    numbers for a (time, accel) pair without one: a batch mixing both converts each record its own
    way, in the list's order."""
    mixed = [bundled[0], (bundled[1].time, bundled[1].accel), bundled[-1], (bundled[2].time, bundled[2].accel)]
    ductility = dict(strength=[0.4, 1.5], periods=PERIODS, nsub=1)
    assert_same(torvek.ductility_spectra(mixed, jobs=3, **ductility), [torvek.ductility(x, **ductility) for x in mixed])
    response = dict(period=[0.3, 1.2], strength=0.8, nsub=1)
    assert_same(torvek.response_histories(mixed, jobs=3, **response),
                [torvek.response(x, period=t, strength=0.8, nsub=1) for x in mixed for t in response["period"]])


def test_extras_pair_spectra_without_an_index_by_position(bundled):
    records = bundled[:2]
    spectra = [torvek.spectrum(r, ductility=3, nsub=1, periods=PERIODS) for r in records]
    assert_same(torvek.spectra_extras(records, spectra), [torvek.extras(r, s) for r, s in zip(records, spectra)])
    with pytest.raises(ValueError, match="record_index"):
        torvek.spectra_extras(records[:1], spectra)


def test_spectra_take_pdelta_and_law_params_as_the_single_call(bundled):
    records = bundled[:3]
    law = dict(model="imk", alpha=0.03, pdelta=0.05, law_params={"cap_ductility": 3, "residual": 0.1})
    options = dict(ductility=[2, 4], damping=0.05, nsub=1, periods=[0.3, 1.0, 2.0])
    got = torvek.spectra(records, jobs=3, **options, **law)
    expected = [torvek.spectrum(r, ductility=mu, damping=0.05, nsub=1, periods=options["periods"], **law)
                for r in records for mu in options["ductility"]]
    for g, e in zip(got, expected, strict=True):
        for name in ("strength", "achieved", "elastic_strength"):
            assert np.array_equal(bits(getattr(g, name)), bits(getattr(e, name))), name
        assert list(g.status) == list(e.status)
    # The law's parameters reach the search: without them the strengths differ.
    plain = torvek.spectra(records, jobs=3, model="imk", alpha=0.03, **options)
    assert any(not np.array_equal(bits(g.strength), bits(p.strength)) for g, p in zip(got, plain))
    with pytest.raises(ValueError, match="cap_ductility|law"):
        torvek.spectra(records, **options, model="imk", law_params={"cap_ductility": -1})


@pytest.fixture(scope="module")
def with_a_failure(short_record):
    """Two short records around one that cannot be sub-divided into a 32-bit array at nsub 1000
    (600 000 samples x 1000 steps)."""
    huge_t = np.arange(600_000) * 0.01
    return [short_record, (huge_t, np.full_like(huge_t, 0.1)), short_record]


FAILING = [
    ("ductility", lambda r, errors: torvek.ductility_spectra(r, R=2, periods=[0.5], nsub=1000, errors=errors, jobs=2)),
    ("response", lambda r, errors: torvek.response_histories(r, period=0.5, R=2, nsub=1000, errors=errors, jobs=2)),
]


@pytest.mark.parametrize("what,run", FAILING, ids=[f[0] for f in FAILING])
def test_a_failed_record_keeps_the_others(with_a_failure, what, run):
    kept = run(with_a_failure, "keep")
    assert [bool(x) for x in kept] == [True, False, True]
    assert kept[1].record_index == 1 and kept[1].error
    assert_same([kept[2]], [kept[0]])  # the same record on either side of the failure
    with pytest.raises(torvek.BatchError) as caught:
        run(with_a_failure, "raise")
    assert [f.record_index for f in caught.value.failures] == [1]
    assert_same([caught.value.results[0]], [kept[0]])


def test_arguments_are_refused_before_anything_runs(bundled, short_record):
    # A record of unknown unit cannot take a Cy; the batch refuses it, as the single call does.
    with pytest.raises(ValueError, match="cy"):
        torvek.ductility_spectra([bundled[0], short_record], cy=0.1, periods=[0.5])
    with pytest.raises(ValueError, match="cy"):
        torvek.response_histories([bundled[0], short_record], period=0.5, cy=0.1)
    with pytest.raises(TypeError, match="sequence"):
        torvek.response_histories(bundled[0], period=0.5, R=2)
    with pytest.raises(ValueError, match="period"):
        torvek.response_histories(bundled[:1], period=[0.5, -1], R=2)
    with pytest.raises(TypeError, match="Spectrum"):
        torvek.spectra_extras(bundled[:1], [bundled[0]])
