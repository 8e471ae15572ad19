"""The one units policy (torvek/units_policy.hpp) as the package's analyses apply it: a record of
known unit is analysed in g, and the results come back in the tables' units (strengths and
accelerations in m/s2, psa and sa in g, lengths in m, velocities in m/s, energies in m2/s2), so the
same motion in any unit gives the same numbers. A record whose unit is not known is analysed as its
numbers are, and its results keep them. The conversions are the core's; this module only routes."""

from . import _core

STRENGTH_UNIT = _core.table_strength_unit  # "m/s2"
ANALYSED_UNIT = _core.assumed_unit          # "g": the unit every analysis takes the record in


def in_g(accel, unit):
    """The accelerations as the analyses take them: in g when the unit is known, else as they are."""
    return _core.accelerations_in_g(accel, unit) if unit else accel


def table_units(result, unit):
    """An analysis's fields (a dict from the core) in the tables' units, when the record's unit is
    known; as computed when it is not."""
    return _core.in_table_units(result) if unit else result


def strength_in_g(value, unit):
    """A strength per unit mass given in m/s2, in g as the analyses take it (unit not known: the
    number as given, in the record's own unknown unit)."""
    return _core.strength_in_g(value) if unit else value


def unit_of_field(field, unit):
    """The unit of a result field, as the tables give it ("" when the record's unit is not known)."""
    return (_core.table_unit_of_field(field) or "") if unit else ""
