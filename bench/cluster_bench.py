#!/usr/bin/python3
"""swivlet.cluster.run on a local cluster of two workers against the best a user
can do by hand today: swivlet-rotate --edges once per picture, one after another.
40 generated 6000 x 4000 JPEGs with 100 edges each (N from 30 to 150), PNG blocks
(--format for others).
Not a test: it checks nothing and prints

  cluster startup_s=..            starting the local cluster of two workers
  cluster empty_task_ms=..        the scheduler's cost per task, on 1,000 empty tasks
  cluster pictures=40 edges=4000 ours_s=.. batches_s=.. ratio=..
  cluster per_picture_s=.. picture_mb=.. written_mb=..   one worker's time a picture,
                                  a picture's file and its blocks' files
  cluster cpu_per_picture ours_s=.. batches_s=..   processor time a picture (user and
                                  system) of the workers (the scheduler and client, in
                                  this process, aside) and of the tool's runs: what
                                  each side spends, which holds better than wall time
                                  on a machine shared with other work

ours_s is run() on the cluster already started; each time is the median of
alternated rounds (--rounds). Run with Debian's Python and the module as built:
  PYTHONPATH=build/python /usr/bin/python3 bench/cluster_bench.py
(python3-opencv makes the pictures, as for bench/batch_bench.py.)
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

from batch_bench import make_edges, make_picture

DISTINCT = 4  # pictures made; the others are copies under their own names, with their own edges


def make_dataset(folder, pictures, edges_each, extension):
    rng = np.random.default_rng(18)
    records = []
    for k in range(pictures):
        path = os.path.join(folder, f"picture{k:02d}.jpg")
        if k < DISTINCT:
            make_picture(path, rng)
        else:
            shutil.copy(os.path.join(folder, f"picture{k % DISTINCT:02d}.jpg"), path)
        edges = make_edges(os.path.join(folder, f"edges{k:02d}.txt"), rng, edges_each)
        records.append({"picture": path, "edges": [[int(v) for v in e] for e in edges],
                        "output": os.path.join(folder, "ours", f"{k:02d}", f"block-%03d.{extension}")})
    return records


def children_cpu():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def own_cpu():
    used = resource.getrusage(resource.RUSAGE_SELF)
    return used.ru_utime + used.ru_stime


def workers_cpu(client):
    return sum(client.run(own_cpu).values())


def batches(rotate, folder, records):
    for k, record in enumerate(records):
        out = os.path.join(folder, "batches", f"{k:02d}")
        os.makedirs(out, exist_ok=True)
        subprocess.run([rotate, "-q", "--picture", record["picture"],
                        "--edges", os.path.join(folder, f"edges{k:02d}.txt"),
                        "-o", os.path.join(out, os.path.basename(record["output"]))], check=True)


def ours(client, records):
    from swivlet.cluster import run
    failed = sum("error" in r for r in run(records, client))
    assert failed == 0, f"{failed} edges failed"


def empty(_):
    return None


def empty_task_ms(client, count=1000):
    client.gather(client.map(empty, range(50), pure=False))  # warm
    start = time.perf_counter()
    client.gather(client.map(empty, range(count), pure=False))
    return (time.perf_counter() - start) / count * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rotate", default="build/swivlet-rotate")
    parser.add_argument("--pictures", type=int, default=40)
    parser.add_argument("--edges", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--format", choices=["png", "ppm", "jpg"], default="png",
                        help="the blocks' files")
    args = parser.parse_args()

    from swivlet.cluster.local import LocalCluster
    with tempfile.TemporaryDirectory(prefix="cluster-bench-") as folder:
        records = make_dataset(folder, args.pictures, args.edges, args.format)
        start = time.perf_counter()
        cluster = LocalCluster(2)
        print(f"cluster startup_s={time.perf_counter() - start:.2f}", flush=True)
        try:
            client = cluster.client
            print(f"cluster empty_task_ms={empty_task_ms(client):.3f}", flush=True)
            ours_times, batch_times, ours_cpu, batch_cpu = [], [], [], []
            for _ in range(args.rounds):
                start, cpu = time.perf_counter(), children_cpu()
                batches(args.rotate, folder, records)
                batch_times.append(time.perf_counter() - start)
                batch_cpu.append(children_cpu() - cpu)
                start, cpu = time.perf_counter(), workers_cpu(client)
                ours(client, records)
                ours_times.append(time.perf_counter() - start)
                ours_cpu.append(workers_cpu(client) - cpu)
            read = statistics.mean(os.path.getsize(r["picture"]) for r in records)
            written = sum(os.path.getsize(os.path.join(top, name))
                          for top, _, names in os.walk(os.path.join(folder, "ours"))
                          for name in names) / len(records)
        finally:
            cluster.close()
    ours_s, batches_s = statistics.median(ours_times), statistics.median(batch_times)
    edges = sum(len(r["edges"]) for r in records)
    print(f"cluster pictures={len(records)} edges={edges} ours_s={ours_s:.2f} "
          f"batches_s={batches_s:.2f} ratio={ours_s / batches_s:.3f} format={args.format}")
    print(f"cluster per_picture_s={ours_s / len(records) * 2:.3f} "
          f"picture_mb={read / 1e6:.2f} written_mb={written / 1e6:.2f}")
    print(f"cluster cpu_per_picture ours_s={statistics.median(ours_cpu) / len(records):.3f} "
          f"batches_s={statistics.median(batch_cpu) / len(records):.3f}")


if __name__ == "__main__":
    sys.exit(main())
