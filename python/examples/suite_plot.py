"""A suite plot with torvek.plot: the bundled records' Cy spectra, grey, under the median and the
16-84 % band of each ductility.

    PYTHONPATH=build/release/python /usr/bin/python3 python/examples/suite_plot.py docs/plots/python_suite.png

This is the script that makes the suite picture in docs/python.md.
"""

import pathlib
import sys
import warnings

import matplotlib

matplotlib.use("Agg")  # files only, no display needed

import torvek  # noqa: E402
import torvek.plot  # noqa: E402

here = pathlib.Path(__file__).resolve()
records_dir = here.parents[2] / "data" / "records"
output = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "python_suite.png")

with warnings.catch_warnings():
    warnings.simplefilter("ignore", torvek.UnitWarning)  # the bundled column files are in g
    records = [torvek.read_record(path) for path in sorted(records_dir.glob("*.txt"))]
spectra = torvek.spectra(records, ductility=[1, 2, 4, 8], nsub=5)
ax = torvek.plot.plot_spectra(spectra, log_x=True, title=f"{len(records)} records, 5 % damping")
ax.figure.savefig(output, dpi=110)
summary = torvek.summarize(torvek.to_table(spectra))
at_1s = (summary["period"] == 1.0) & (summary["ductility"] == 4)
print(f"ductility 4, T = 1 s: median Cy {summary['cy_median'][at_1s][0]:.4f}, "
      f"16-84 % {summary['cy_p16'][at_1s][0]:.4f}-{summary['cy_p84'][at_1s][0]:.4f}")
print("wrote", output)
