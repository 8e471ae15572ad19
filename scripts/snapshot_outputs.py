#!/usr/bin/env python3
"""Writes every front end's outputs on the bundled records into one folder, so that two builds can
be compared byte for byte (`diff -r A B`): the proof that a change which should not alter results
did not.

    scripts/snapshot_outputs.py BUILD_DIR OUT_DIR [-j N]

BUILD_DIR is a configured and built tree (build/release): its command line and its Python module are
used. Covers `spectrum` (both searches, every spring law, extras, summary, JSON, SVG), `elastic`,
`ductility` and `response`, and the Python package's spectrum, spectra, elastic, ductility, response
and extras arrays.
"""
import argparse
import concurrent.futures
import glob
import hashlib
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Relative to the checkout, so that two checkouts give the same bytes (tables name their records).
RECORDS = sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "data", "records", "*.txt")))


def cli_runs(out):
    """(name, argv) of every command-line run; outputs land in OUT/cli/NAME.*"""
    runs = []
    for rec in RECORDS:
        stem = os.path.basename(rec)[:-4]
        o = os.path.join(out, "cli", stem)
        runs += [
            (f"{stem}.verified", ["spectrum", rec, "-m", "1,2,4,8", "-q", "-o", o + ".verified.csv"]),
            (f"{stem}.verified.nsub1", ["spectrum", rec, "-m", "2,4", "--nsub", "1", "-q", "-o", o + ".verified1.json"]),
            (f"{stem}.routine", ["spectrum", rec, "-m", "1,2,4,8", "--search", "routine", "-q", "-o", o + ".routine.csv"]),
            (f"{stem}.bilinear", ["spectrum", rec, "-m", "4", "--model", "bilinear", "--alpha", "0.05",
                                  "--periods", "log:0.05:4:25", "-q", "-o", o + ".bilinear.csv"]),
            (f"{stem}.clough", ["spectrum", rec, "-m", "4", "--model", "clough", "--alpha", "0.05",
                                "--periods", "log:0.05:4:25", "-q", "-o", o + ".clough.csv"]),
            (f"{stem}.extras", ["spectrum", rec, "-m", "2", "--extras", "--periods", "log:0.05:4:40", "-q",
                                "-o", o + ".extras.csv"]),
            (f"{stem}.elastic", ["elastic", rec, "--damping", "0.02,0.05", "-q", "-o", o + ".elastic.csv"]),
            (f"{stem}.elastic.json", ["elastic", rec, "--periods", "log:0.02:10:50", "-q", "-o", o + ".elastic.json"]),
            (f"{stem}.ductility", ["ductility", rec, "--R", "2,4", "--periods", "log:0.05:4:30", "-q", "-o", o + ".ductility.csv"]),
            (f"{stem}.ductility.clough", ["ductility", rec, "--R", "3", "--model", "clough", "--alpha", "0.1",
                                          "--periods", "log:0.05:4:30", "-q", "-o", o + ".ductility_clough.csv"]),
            (f"{stem}.response", ["response", rec, "--period", "0.5", "--R", "4", "-q", "-o", o + ".response.csv"]),
            (f"{stem}.response.bilinear", ["response", rec, "--period", "1.2", "--R", "3", "--model", "bilinear",
                                           "--alpha", "0.1", "-q", "-o", o + ".response_bilinear.csv"]),
        ]
    el = os.path.join("data", "records", "elcentro1940_ns_dt002.txt")
    o = os.path.join(out, "cli", "main")
    runs += [
        ("main", ["spectrum", el, "--ductility", "1,2,4,8", "--damping", "0.05", "-q", "-o", o + ".csv",
                  "--plot", o + ".svg"]),
        ("main.routine.svg", ["spectrum", el, "-m", "2,4", "--search", "routine", "-q", "-o", o + ".routine.json",
                              "--plot", o + ".routine.svg", "--plot-y", "R", "--log-x"]),
        ("elastic.svg", ["elastic", el, "-q", "-o", o + ".elastic.csv", "--plot", o + ".elastic.svg"]),
        ("response.svg", ["response", el, "--period", "0.5", "--R", "4", "-q", "-o", o + ".resp.csv",
                          "--plot", o + ".resp.svg"]),
        ("suite", ["spectrum", *RECORDS, "-m", "2,4", "-q", "-o", o + ".suite.csv",
                   "--summary", o + ".suite_summary.csv"]),
        ("suite.routine", ["spectrum", *RECORDS, "-m", "4", "--search", "routine", "-q", "-o", o + ".suite_routine.json",
                           "--summary", o + ".suite_routine_summary.json"]),
    ]
    return runs


def run_cli(torvek, name, argv, out):
    p = subprocess.run([torvek, *argv], capture_output=True, cwd=ROOT)
    with open(os.path.join(out, "cli", name + ".status"), "wb") as f:
        f.write(b"exit %d\n" % p.returncode + p.stdout + b"\n--- stderr\n" + p.stderr)
    return name, p.returncode


PYTHON_PART = r'''
import glob, hashlib, os, sys
import numpy as np
import torvek
out, records = sys.argv[1], sys.argv[2:]
def dump(name, obj):
    with open(os.path.join(out, "python", name + ".txt"), "w") as f:
        for key in sorted(vars(obj)) if hasattr(obj, "__dict__") else []:
            v = getattr(obj, key)
            if isinstance(v, np.ndarray):
                if v.dtype == object:
                    f.write(f"{key}: {list(v)}\n")
                else:
                    f.write(f"{key}: {v.dtype} {v.shape} {hashlib.sha256(np.ascontiguousarray(v).tobytes()).hexdigest()}\n")
            else:
                f.write(f"{key}: {v!r}\n")
recs = [torvek.read_record(r) for r in records]
for path, rec in zip(records, recs):
    stem = os.path.basename(path)[:-4]
    dump(stem + ".verified", torvek.spectrum(rec, ductility=4))
    dump(stem + ".routine", torvek.spectrum(rec, ductility=4, search="routine"))
    dump(stem + ".elastic", torvek.elastic(rec))
    dump(stem + ".ductility", torvek.ductility(rec, R=[2, 4], periods=[0.1, 0.5, 1, 2]))
    dump(stem + ".response", torvek.response(rec, period=0.7, R=3))
    s = torvek.spectrum(rec, ductility=2, periods="log:0.05:4:20")
    dump(stem + ".extras", torvek.extras(rec, s))
for i, s in enumerate(torvek.spectra(recs, ductility=[2, 4], damping=[0.05])):
    dump(f"spectra.{i:03d}", s)
'''


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("-j", type=int, default=os.cpu_count())
    args = ap.parse_args()
    torvek = os.path.abspath(os.path.join(args.build, "cli", "torvek"))
    args.out = os.path.abspath(args.out)
    os.makedirs(os.path.join(args.out, "cli"), exist_ok=True)
    os.makedirs(os.path.join(args.out, "python"), exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        for name, rc in pool.map(lambda r: run_cli(torvek, r[0], r[1], args.out), cli_runs(args.out)):
            if rc != 0:
                print(f"{name}: exit {rc}", file=sys.stderr)
    env = dict(os.environ, PYTHONPATH=os.path.abspath(os.path.join(args.build, "python")))
    subprocess.run(["/usr/bin/python3", "-W", "ignore", "-c", PYTHON_PART, args.out, *RECORDS], env=env, check=True, cwd=ROOT)
    print(f"wrote {sum(len(f) for _, _, f in os.walk(args.out))} files to {args.out}")


if __name__ == "__main__":
    main()
