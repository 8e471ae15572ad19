"""Long tables of spectra: one row per spectrum and period, as numpy columns or a pandas DataFrame."""

import math

import numpy as np

from . import _core

# The one units policy (torvek/units_policy.hpp), as the command line's table applies it: strengths
# in m/s2 and as Cy, displacements in metres, whatever unit the record was read in.
STRENGTH_UNIT = _core.table_strength_unit  # "m/s2"
DISPLACEMENT_UNIT = _core.table_displacement_unit  # "m"

# The table's columns and their order are the C++ column registry's (torvek/strength_table.hpp), which
# the command line's table reads too.
COLUMNS = tuple(_core.table_columns())


def nominal_periods(period):
    """The shortest decimal that names each period: the periods are held in single precision, so
    0.2 s is 0.19999999552965164 as a double; its nominal value is the double nearest 0.2, the
    number a user types to select it. A period that is not a widened single is kept as it is."""
    period = np.asarray(period, dtype=np.float64)
    values, inverse = np.unique(period, return_inverse=True)
    named = np.empty_like(values)
    for i, p in enumerate(values):
        single = np.float32(p)
        if math.isfinite(p) and float(single) == p:
            named[i] = float(np.format_float_positional(single, unique=True, trim="-"))
        else:
            named[i] = p
    return named[inverse].reshape(period.shape)


def to_table(spectra_list):
    """A long table of spectra: a dict of equal-length numpy columns, one row per spectrum and
    period, in the order of the list and then by period.

    Columns, named and ordered by the column registry the command line's table reads
    (``torvek._core.spectrum_columns()``):
      record_index (int64, -1 when not known), record (str), damping, ductility, nsub (int32);
      period: the period the oscillator used (s, a single-precision value widened);
      nominal_period: its shortest decimal (0.2, not 0.19999999552965164): filter on this one;
      strength: Fy per unit mass in m/s2 (NaN where abandoned); unit (str): "m/s2" in every row
        of a record of known unit ("" and the strength as searched for a record of unknown unit);
      input_unit (str): the unit the record was read in ("" when not known); the searches take
        every record in g, so the same motion in any unit gives the same rows;
      cy: Fy / (m g); dy: yield displacement Fy / omega^2 (omega = 2 pi / period) and du: peak
        displacement ductility * dy, both in disp_unit, "m" in every row; cy, dy and du are NaN
        where the record's unit is not known;
      R: strength reduction factor Fe / Fy, Fe the elastic strength at the period (NaN where there
        is no strength);
      achieved: the ductility demand integrated at the strength; status (str): "found" only where
        achieved lies inside the band, "off_target" for the routine's strengths outside it,
        otherwise why there is no strength; found (bool): status == "found";
      solutions (int32, verified search; -1 for the routine's), integrations (int32, routine
        search; -1 for the verified one), centre_demand (routine search; NaN otherwise).
      Off-target rows keep their strength and its columns, as the command line's table does.

    ``torvek.to_pandas`` turns it into a DataFrame.
    """
    from . import Spectrum, standard_gravity

    items = list(spectra_list)
    for item in items:
        if not isinstance(item, Spectrum):
            raise TypeError(f"to_table takes Spectrum objects, not {type(item).__name__}")

    def per_row(values, dtype):
        counts = [len(s.period) for s in items]
        return np.repeat(np.asarray(values, dtype=dtype), counts) if items else np.empty(0, dtype)

    def stack(parts, dtype):
        return np.concatenate(parts).astype(dtype, copy=False) if items else np.empty(0, dtype)

    def or_fill(values, n, fill, dtype):
        return np.full(n, fill, dtype) if values is None else np.asarray(values, dtype)

    strength, cy, dy, du = [], [], [], []
    for s in items:
        n = len(s.period)
        if s.unit:
            # Formed in C++ by the arithmetic the command line's table uses, so the two agree bit for
            # bit. A spectrum's strengths are in g, as the searches found them.
            in_g = s.strength if s.unit == "g" else _core.accelerations_in_g(
                np.asarray(s.strength, np.float64), s.unit)
            columns = _core.yield_columns(in_g, s.period, float(s.ductility), 1.0, _core.metres_per_g_s2)
            strength.append(_core.strength_in_table_unit(in_g))
            cy.append(columns[0])
            dy.append(columns[1])
            du.append(columns[2])
        else:
            # A record of unknown unit: its strengths as searched, in that unknown unit; no Cy.
            strength.append(np.asarray(s.strength, np.float64))
            for column in (cy, dy, du):
                column.append(np.full(n, np.nan))

    period = stack([s.period for s in items], np.float64)
    values = {
        "record_index": per_row([-1 if s.record_index is None else s.record_index for s in items], np.int64),
        "record": per_row([s.record for s in items], object),
        "damping": per_row([s.damping for s in items], np.float64),
        "ductility": per_row([s.ductility for s in items], np.float64),
        "nsub": per_row([s.nsub for s in items], np.int32),
        "period": period,
        "nominal_period": nominal_periods(period),
        "strength": stack(strength, np.float64),
        "unit": per_row([STRENGTH_UNIT if s.unit else "" for s in items], object),
        "input_unit": per_row([(s.input_unit if s.input_unit is not None else s.unit) or "" for s in items],
                              object),
        "cy": stack(cy, np.float64),
        "dy": stack(dy, np.float64),
        "du": stack(du, np.float64),
        "disp_unit": per_row([DISPLACEMENT_UNIT if s.unit else "" for s in items], object),
        "R": stack([s.reduction for s in items], np.float64),
        "achieved": stack([s.achieved for s in items], np.float64),
        "status": stack([np.asarray(s.status, dtype=object) for s in items], object),
        "found": stack([s.found for s in items], bool),
        "solutions": stack([or_fill(s.solutions, len(s.period), -1, np.int32) for s in items], np.int32),
        "integrations": stack([or_fill(s.integrations, len(s.period), -1, np.int32) for s in items], np.int32),
        "centre_demand": stack([or_fill(s.centre_demand, len(s.period), np.nan, np.float64) for s in items],
                               np.float64),
    }
    if set(values) != set(COLUMNS):
        raise AssertionError(f"to_table forms {sorted(values)}, the column registry names {sorted(COLUMNS)}")
    return {name: values[name] for name in COLUMNS}


def to_pandas(data):
    """A pandas DataFrame of spectra (a list of Spectrum objects, or a table from :func:`to_table`
    or :func:`torvek.summarize`), with typed columns: text columns are pandas strings (missing
    units are <NA>), counts and flags keep their integer and bool dtypes, numbers are float64.

    pandas is imported here, so the package works without it until this is called.
    """
    try:
        import pandas as pd
    except ImportError as error:
        raise ImportError("to_pandas needs pandas, which is not installed (Debian: apt install "
                          "python3-pandas; pip: the 'pandas' extra)") from error
    if isinstance(data, dict):
        table = data
    else:
        table = to_table(data)
    columns = {}
    for name, values in table.items():
        values = np.asarray(values)
        if values.dtype == object:
            text = pd.array(values.tolist(), dtype="string")
            if name in ("unit", "input_unit", "disp_unit"):
                text[text == ""] = pd.NA
            columns[name] = text
        else:
            columns[name] = values
    return pd.DataFrame(columns)


def to_excel(data, path, summary=True):
    """Writes a real Excel workbook (.xlsx) of spectra: a sheet "spectra" with the long table of
    :func:`to_table` and, with ``summary=True`` and more than one spectrum, a sheet "summary" with
    :func:`torvek.summarize`. NaN (abandoned periods, unknown units) become empty cells; numbers
    are written as doubles, to within a few units in the last place (Excel itself shows 15 digits).
    For the exact bits, write CSV or JSON with the command line, or keep the numpy table.

    data: a list of Spectrum objects or a table from :func:`to_table`. openpyxl is imported here
    (Debian: python3-openpyxl; pip: the 'xlsx' extra). Returns the path.
    """
    import os

    try:
        from openpyxl import Workbook
    except ImportError as error:
        raise ImportError("to_excel needs openpyxl, which is not installed (Debian: apt install "
                          "python3-openpyxl; pip: the 'xlsx' extra)") from error
    from .summary import summarize

    path = os.fspath(path)
    if not str(path).lower().endswith(".xlsx"):
        raise ValueError(f"{path}: an Excel workbook is written as .xlsx")
    table = data if isinstance(data, dict) else to_table(data)
    sheets = [("spectra", table)]
    rows = len(next(iter(table.values()))) if table else 0
    if summary and rows:
        sheets.append(("summary", summarize(table)))
    workbook = Workbook()
    workbook.remove(workbook.active)
    for title, columns in sheets:
        sheet = workbook.create_sheet(title)
        names = list(columns)
        sheet.append(names)
        arrays = [np.asarray(columns[name]) for name in names]
        for i in range(len(arrays[0]) if arrays else 0):
            row = []
            for array in arrays:
                value = array[i]
                if isinstance(value, (np.floating, float)):
                    row.append(None if math.isnan(value) else float(value))
                elif isinstance(value, (np.bool_, bool)):
                    row.append(bool(value))
                elif isinstance(value, (np.integer, int)):
                    row.append(int(value))
                else:
                    row.append(None if value is None or value == "" else str(value))
            sheet.append(row)
        sheet.freeze_panes = "A2"
    workbook.save(path)
    return path
