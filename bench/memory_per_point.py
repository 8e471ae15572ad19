#!/usr/bin/python3
"""Peak resident memory of `torvek spectrum` per prepared point, against the planned figure.

Runs the verified search on one record at a high --nsub (so that the prepared record dominates the
process), with one and several damping ratios and thread counts, and prints each run's peak
resident memory (the kernel's accounting of the finished process), that peak less the same run at
--nsub 1 (the program, the record as read and the table), and what is left over per prepared
point. The dampings and threads of a record share its one prepared copy, so the figure per point
should not grow with them.

  bench/memory_per_point.py build/release/cli/torvek data/records/elcentro1940_ns_dt002.txt
"""
import argparse
import os
import subprocess
import sys
import tempfile


def peak_kib(argv):
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    err = p.stderr.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)}: {err}")
    return usage.ru_maxrss


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("torvek")
    ap.add_argument("record")
    ap.add_argument("--nsub", type=int, default=2000)
    args = ap.parse_args()
    samples = sum(1 for line in open(args.record) if line.strip() and not line.lstrip().startswith("#"))
    points = samples if args.nsub == 1 else args.nsub * (samples - 1)
    print(f"{args.record}: {samples} samples, {points} prepared points at --nsub {args.nsub}")
    print(f"{'dampings':>9} {'-j':>3} {'peak MiB':>9} {'at nsub 1':>10} {'bytes/point':>12}")
    out = os.path.join(tempfile.mkdtemp(prefix="torvek-memory-"), "t.csv")
    for dampings, jobs in (("0.05", 1), ("0.05", 4), ("0.02,0.05,0.1", 1), ("0.02,0.05,0.1", 4),
                           ("0.02,0.05,0.1", 8)):
        common = [args.torvek, "spectrum", args.record, "-m", "2,4", "-z", dampings, "--periods",
                  "0.2,0.5,1,2", "-j", str(jobs), "-q", "-o", out]
        high = peak_kib(common + ["--nsub", str(args.nsub)])
        low = peak_kib(common + ["--nsub", "1"])
        print(f"{dampings:>9} {jobs:>3} {high / 1024:9.1f} {low / 1024:10.1f} "
              f"{(high - low) * 1024 / points:12.1f}")
    # The routine search at its 400 periods, four ductilities (one job each) on four threads, at a
    # fifth of the subdivision: its groups of jobs share the record's one prepared copy.
    nsub = max(1, args.nsub // 5)
    points = samples if nsub == 1 else nsub * (samples - 1)
    print(f"routine search, -m 1,2,4,8, --nsub {nsub} ({points} prepared points)")
    for jobs in (1, 4):
        common = [args.torvek, "spectrum", args.record, "-m", "1,2,4,8", "--search", "routine",
                  "-j", str(jobs), "-q", "-o", out]
        high = peak_kib(common + ["--nsub", str(nsub)])
        low = peak_kib(common + ["--nsub", "1"])
        print(f"{'routine':>9} {jobs:>3} {high / 1024:9.1f} {low / 1024:10.1f} "
              f"{(high - low) * 1024 / points:12.1f}")


if __name__ == "__main__":
    main()
