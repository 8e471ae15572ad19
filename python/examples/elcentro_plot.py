"""Constant-ductility spectra of the El Centro 1940 NS record, drawn with torvek.plot.

    PYTHONPATH=build/release/python /usr/bin/python3 python/examples/elcentro_plot.py docs/python_example.png

The routine search's spectra (torvek.spectra); docs/python.md's example block draws the verified
search's into docs/python_example.png.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display needed

import torvek  # noqa: E402
import torvek.plot  # noqa: E402

here = pathlib.Path(__file__).resolve()
record_file = here.parents[2] / "data" / "records" / "elcentro1940_ns_dt002.txt"
output = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "python_example.png")

record = torvek.read_record(record_file, units="g")
spectra = torvek.spectra([record], ductility=[1, 2, 4, 8], damping=0.05)  # nsub=10 by default
ax = torvek.plot.plot_spectra(spectra, title="El Centro 1940 NS, elastic-perfectly-plastic oscillator")
ax.figure.savefig(output, dpi=110)
for s in spectra:
    print(f"ductility {s.ductility:g}: Cy(1.0 s) = {s.cy[99]:.4f}, {s.abandoned} periods abandoned")
print("wrote", output)
