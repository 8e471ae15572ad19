#!/usr/bin/env python3
"""torvek.spectra against `torvek spectrum` on the same work and the same threads.

Two jobs: the main job (El Centro, nsub 10, ductilities 1, 2, 4, 8, 5 %) and a suite of the
bundled records (ductilities 2, 4, 6, 8, dampings 2 % and 5 %), both searches. Each is timed
end to end (the command line: its whole process, reading and writing the table; Python: reading
the records, the batch and to_table), as the median of --repeat runs, alternated so that the
machine's drift moves both. Before any figure, the two tables are compared bit for bit.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python/batch_vs_cli.py \\
        --cli build/release/cli/torvek --jobs 4
"""

import argparse
import csv
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import torvek

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data", "records")


def suite_files(count):
    files = sorted(glob.glob(os.path.join(DATA, "*.txt")))
    return files[:count]


def run_cli(cli, files, ductility, damping, search, jobs, out):
    subprocess.run([cli, "spectrum", *files, "-m", ",".join(map(str, ductility)), "-z",
                    ",".join(map(str, damping)), "--search", search, "-j", str(jobs), "-q", "-o", out],
                   check=True)


def run_python(files, ductility, damping, search, jobs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", torvek.UnitWarning)
        records = [torvek.read_record(f) for f in files]
    return torvek.to_table(torvek.spectra(records, ductility=ductility, damping=damping, search=search,
                                          jobs=jobs))


def same_table(path, table):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    for name in ("strength", "cy", "R", "achieved"):
        column = np.array([float(r[name]) if r[name] else np.nan for r in rows])
        if not np.array_equal(column.view(np.uint64), table[name].view(np.uint64)):
            raise SystemExit(f"the tables differ in {name}: no figure taken")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "release", "cli", "torvek"))
    parser.add_argument("--jobs", type=int, default=torvek.default_jobs())
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--suite-size", type=int, default=13)
    args = parser.parse_args()
    jobs = [
        ("main job", [os.path.join(DATA, "elcentro1940_ns_dt002.txt")], [1, 2, 4, 8], [0.05]),
        (f"{args.suite_size}-record suite", suite_files(args.suite_size), [2, 4, 6, 8], [0.02, 0.05]),
    ]
    print(f"threads: {args.jobs}; median of {args.repeat} alternated runs")
    print(f"{'job':<22} {'search':<9} {'CLI s':>8} {'Python s':>9} {'Python/CLI':>11}")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "t.csv")
        for name, files, ductility, damping in jobs:
            for search in torvek.SEARCHES:
                cli_times, py_times = [], []
                for _ in range(args.repeat):
                    start = time.perf_counter()
                    run_cli(args.cli, files, ductility, damping, search, args.jobs, out)
                    cli_times.append(time.perf_counter() - start)
                    start = time.perf_counter()
                    table = run_python(files, ductility, damping, search, args.jobs)
                    py_times.append(time.perf_counter() - start)
                same_table(out, table)
                c, p = statistics.median(cli_times), statistics.median(py_times)
                print(f"{name:<22} {search:<9} {c:8.3f} {p:9.3f} {p / c:11.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
