#!/usr/bin/python3
"""Whole-process thread scaling of one torvek command.

Runs COMMAND (the torvek binary and its arguments) on k = 1, 2, 4, 8 cores (or those given with
-k): each run pinned to the first k CPUs of the allowed set (taskset) and told `-j k`, or, with
--default-jobs, left to pick its thread count from the cores it may use. The k's are run in turn,
round after round, so that the machine's drift moves them all alike. Prints, for each k, the median
wall time and CPU time (user + system, from the kernel's accounting of the finished process), the
speed-up over k = 1 (median wall at 1 over median wall at k) and that speed-up over k, and the peak
resident memory.

  bench/thread_scaling.py -- build/release/cli/torvek spectrum data/records/elcentro1940_ns_dt002.txt \
      -m 1,2,4,8 -q -o /tmp/scaling.csv
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    err = p.stderr.read()
    p.stderr.close()
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"{' '.join(argv)}: exit {p.returncode}\n{err.decode(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-k", default="1,2,4,8", help="core counts (default 1,2,4,8)")
    ap.add_argument("-n", type=int, default=7, help="rounds (default 7)")
    ap.add_argument("--warmup", type=int, default=1, help="rounds not counted (default 1)")
    ap.add_argument("--default-jobs", action="store_true",
                    help="pin only, without -j: the program picks its thread count from its cores")
    ap.add_argument("--no-pin", action="store_true",
                    help="only -j k, no taskset: on a loaded machine the scheduler may then move the "
                         "threads to whichever cores are free")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        ap.error("no command")
    ks = [int(k) for k in args.k.split(",")]
    cpus = sorted(os.sched_getaffinity(0))
    if args.no_pin and args.default_jobs:
        ap.error("--default-jobs needs the pinning")
    if max(ks) > len(cpus):
        ap.error(f"{max(ks)} cores asked for, {len(cpus)} allowed")
    figures = {k: [] for k in ks}
    for round_ in range(args.warmup + args.n):
        for k in ks:
            pinned = [] if args.no_pin else ["taskset", "-c", ",".join(str(c) for c in cpus[:k])]
            jobs = [] if args.default_jobs else ["-j", str(k)]
            argv = pinned + command[:2] + jobs + command[2:]
            result = run_once(argv)
            if round_ >= args.warmup:
                figures[k].append(result)
    load = os.getloadavg()
    print(f"{' '.join(command)}")
    print(f"{args.n} rounds after {args.warmup} warm-up; load average {load[0]:.1f} {load[1]:.1f} "
          f"{load[2]:.1f} on {os.cpu_count()} CPUs")
    print(f"{'k':>3} {'wall s':>8} {'min':>7} {'max':>7} {'cpu s':>7} {'speed-up':>9} {'/ k':>6} {'peak MB':>8}")
    base = statistics.median(w for w, _, _ in figures[ks[0]]) * ks[0]
    for k in ks:
        walls = [w for w, _, _ in figures[k]]
        wall = statistics.median(walls)
        cpu = statistics.median(c for _, c, _ in figures[k])
        peak = max(m for _, _, m in figures[k]) / 1024
        speedup = base / wall
        print(f"{k:>3} {wall:8.3f} {min(walls):7.3f} {max(walls):7.3f} {cpu:7.3f} {speedup:9.2f} "
              f"{speedup / k:6.2f} {peak:8.1f}")


if __name__ == "__main__":
    main()
