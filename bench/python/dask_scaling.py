#!/usr/bin/env python3
"""torvek.dask.spectra on a LocalCluster of 1, 2, 4 ... workers: throughput per worker and
parallel efficiency on a generated suite.

The suite is synthetic and made on the fly (nothing stored): each record is white noise through a
second-order filter (a site of random period 0.2-1 s) under a random envelope, 0.01 s steps, in
g. Every worker is one process with one thread; the records enter the cluster as tasks, one task
per record and damping computes every ductility. Efficiency at n workers is the throughput at n
over n times the throughput at one.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python/dask_scaling.py \\
        --records 2000 --workers 1,2,4,8
"""

import argparse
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
    print(f"{'workers':>7} {'seconds':>8} {'spectra/s':>10} {'per worker':>11} {'efficiency':>11}")
    first = None
    reference = None
    for n in [int(w) for w in args.workers.split(",")]:
        cluster = distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                           host="127.0.0.1", dashboard_address=None)
        with cluster, distributed.Client(cluster) as client:
            client.run(lambda: __import__("torvek").__version__)  # workers up and importing
            start = time.perf_counter()
            table = torvek_dask.spectra(client, records, ductility=ductility, damping=damping,
                                        search=args.search, nsub=args.nsub)
            seconds = time.perf_counter() - start
        if reference is None:
            reference = table["strength"].view(np.uint64).copy()
        elif not np.array_equal(reference, table["strength"].view(np.uint64)):
            raise SystemExit(f"{n} workers gave a different table")
        rate = spectra / seconds
        first = first or rate
        print(f"{n:7d} {seconds:8.2f} {rate:10.1f} {rate / n:11.1f} {rate / (n * first):11.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
