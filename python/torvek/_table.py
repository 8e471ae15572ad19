"""Long tables of spectra: one row per spectrum and period, as numpy columns or a pandas DataFrame."""

import math

import numpy as np

from . import _core

# The one units policy (torvek/units_policy.hpp), as the command line's table applies it: strengths
# in m/s2 and as Cy, displacements in metres, whatever unit the record was read in.
STRENGTH_UNIT = _core.table_strength_unit  # "m/s2"
DISPLACEMENT_UNIT = _core.table_displacement_unit  # "m"

# The table's columns and their order are the C++ column registry's (torvek/strength_table.hpp), which
# the command line's table reads too: these of spectra of the default spring law (epp); a table with
# a spectrum of another law also has model, alpha, pdelta and law_parameters after nsub.
COLUMNS = tuple(_core.table_columns())


def nominal_periods(period):
    """The shortest decimal that names each period: the periods are held in single precision, so
    0.2 s is 0.19999999552965164 as a double; its nominal value is the double nearest 0.2, the
    number a user types to select it. A period that is not a widened single is kept as it is.
    The core's rule, the one the tables' nominal_period column follows."""
    period = np.asarray(period, dtype=np.float64)
    return _core.nominal_periods(period.ravel()).reshape(period.shape)


def to_table(spectra_list):
    """A long table of spectra: a dict of equal-length numpy columns, one row per spectrum and
    period, in the order of the list and then by period.

    Columns, named and ordered by the column registry the command line's table reads
    (``torvek._core.spectrum_columns()``):
      record_index (int64, -1 when not known), record (str), damping, ductility, nsub (int32);
      model (str), alpha, pdelta, law_parameters (str: every parameter of the law as name=value,
        space-separated): only where a spectrum of the list has a law other than epp;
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
    from . import Spectrum

    items = list(spectra_list)
    for item in items:
        if not isinstance(item, Spectrum):
            raise TypeError(f"to_table takes Spectrum objects, not {type(item).__name__}")
    # The rows and every cell are the core's, as the command line's table forms them.
    return _core.spectrum_table(items)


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
