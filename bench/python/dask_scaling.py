#!/usr/bin/env python3
"""torvek.dask.spectra on a LocalCluster of 1, 2, 4 ... workers: throughput per worker and
parallel efficiency on a generated suite, and the same work as a local batch on as many threads.

The suite is synthetic and made on the fly (nothing stored): each record is white noise through a
second-order filter (a site of random period 0.2-1 s) under a random envelope, 0.01 s steps, in
g. Every worker is one process with one thread (--threads-per-worker for more); the records enter
the cluster as tasks. Efficiency at n workers is the throughput per worker at n over that of the
first count given (one worker by default).

With --local, each worker count is followed by torvek.spectra(records, jobs=n) on n threads of
this process (the same table, checked bit for bit): "dask/local" is the ratio of the two times,
and the CPU seconds of the workers against those of the local batch say whether a difference is
work (CPU) or waiting (scheduling, transfers). --tasks picks the granularity: "auto" (what
torvek.dask.spectra does), "record" (a task per record, every damping) or "record-damping" (a task
per record and damping).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python/dask_scaling.py \\
        --records 2000 --workers 1,2,4,8 --local
"""

import argparse
import dataclasses
import os
import pathlib
import sys
import time

import numpy as np

import torvek


def synthetic_suite(count, duration, seed):
    rng = np.random.default_rng(seed)
    dt = 0.01
    time_ = np.arange(int(duration / dt)) * dt
    records = []
    for i in range(count):
        period = rng.uniform(0.2, 1.0)
        omega, zeta = 2 * np.pi / period, 0.6
        noise = rng.standard_normal(time_.size)
        # The filtered response of the site, integrated by the semi-implicit Euler step.
        x = v = 0.0
        accel = np.empty_like(noise)
        for k, w in enumerate(noise):
            a = -w - 2 * zeta * omega * v - omega * omega * x
            v += a * dt
            x += v * dt
            accel[k] = -omega * omega * x - 2 * zeta * omega * v
        envelope = (time_ / 2.0) ** 2 * np.exp(-(time_ - 2.0) / (duration / 4))
        envelope /= envelope.max()
        accel *= envelope
        accel *= rng.uniform(0.1, 0.6) / np.abs(accel).max()
        records.append(torvek.Record(time_, accel, unit="g", name=f"synthetic_{i:05d}"))
    return records


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--records", type=int, default=2000)
    parser.add_argument("--duration", type=float, default=20.0, help="seconds per record")
    parser.add_argument("--workers", default=",".join(str(2 ** i) for i in range(8)
                                                      if 2 ** i <= torvek.default_jobs()))
    parser.add_argument("--ductility", default="2,4,6,8")
    parser.add_argument("--damping", default="0.02,0.05")
    parser.add_argument("--search", default="verified", choices=torvek.SEARCHES)
    parser.add_argument("--nsub", type=int, default=torvek.DEFAULT_NSUB)
    parser.add_argument("--local", action="store_true", help="also time the local batch on as many threads")
    parser.add_argument("--tasks", default="auto", choices=("auto", "record", "record-damping"))
    parser.add_argument("--threads-per-worker", type=int, default=1,
                        help="threads of each worker process (the local batch then runs on workers x threads)")
    args = parser.parse_args()

    import distributed
    from torvek import dask as torvek_dask

    # The workers import the same torvek as this process.
    parent = str(pathlib.Path(torvek.__file__).resolve().parents[1])
    os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (parent, os.environ.get("PYTHONPATH", "")) if p)
    records = synthetic_suite(args.records, args.duration, seed=1)
    ductility = [float(x) for x in args.ductility.split(",")]
    damping = [float(x) for x in args.damping.split(",")]
    spectra = args.records * len(ductility) * len(damping)
    print(f"{args.records} synthetic records of {args.duration:g} s x {len(ductility)} ductilities x "
          f"{len(damping)} dampings = {spectra} spectra, {args.search} search, nsub {args.nsub}")
    options = dict(ductility=ductility, damping=damping, search=args.search, nsub=args.nsub)
    per_damping = {"auto": None, "record": False, "record-damping": True}[args.tasks]
    print(f"{'workers':>7} {'seconds':>8} {'spectra/s':>10} {'per worker':>11} {'efficiency':>11} "
          f"{'worker cpu':>11}" + (f" {'local s':>8} {'local cpu':>10} {'dask/local':>11}" if args.local else ""))
    first = None
    reference = None

    def same_bits(table, what):
        nonlocal reference
        strength = table["strength"].view(np.uint64)
        if reference is None:
            reference = strength.copy()
        elif not np.array_equal(reference, strength):
            raise SystemExit(f"{what} gave a different table")

    for n in [int(w) for w in args.workers.split(",")]:
        cluster = distributed.LocalCluster(n_workers=n, threads_per_worker=args.threads_per_worker, processes=True,
                                           host="127.0.0.1", dashboard_address=None)
        with cluster, distributed.Client(cluster) as client:
            client.run(lambda: __import__("torvek").__version__)  # workers up and importing
            cpu_before = client.run(time.process_time)
            start = time.perf_counter()
            if per_damping is None:
                table = torvek_dask.spectra(client, records, **options)
            else:
                # The same submission as torvek.dask.spectra, at the granularity asked for.
                engine = {k: v for k, v in options.items() if k not in ("ductility", "damping")}
                results = []
                for r, batch in torvek_dask._run_spectra(client, records, torvek_dask._spectra_task, ductility,
                                                         damping, engine, per_damping):
                    results.extend(dataclasses.replace(s, record_index=r) for s in batch)
                table = torvek.to_table(results)
            seconds = time.perf_counter() - start
            cpu_after = client.run(time.process_time)
        worker_cpu = sum(cpu_after[w] - cpu_before[w] for w in cpu_after)
        same_bits(table, f"{n} workers")
        rate = spectra / seconds
        first = first or rate / n  # throughput per worker of the first count (one worker by default)
        line = f"{n:7d} {seconds:8.2f} {rate:10.1f} {rate / n:11.1f} {rate / n / first:11.2f} {worker_cpu:11.1f}"
        if args.local:
            cpu = time.process_time()
            start = time.perf_counter()
            local = torvek.to_table(torvek.spectra(records, jobs=n * args.threads_per_worker, **options))
            local_seconds = time.perf_counter() - start
            local_cpu = time.process_time() - cpu
            same_bits(local, f"the local batch on {n * args.threads_per_worker} threads")
            line += f" {local_seconds:8.2f} {local_cpu:10.1f} {seconds / local_seconds:11.2f}"
        print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
