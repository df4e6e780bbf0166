#!/usr/bin/python3
"""The Python module against OpenCV-Python as an anchor, in one run, on
1,000 edges (N from 30 to 150) spread evenly over a generated 6000 x 4000
picture. Not a test: it checks nothing and prints one line a job:

  python job=many_array ours_s=.. opencv_s=.. ratio=.. opencv_default_s=.. ratio_default=..
  python job=many_file ours_s=.. opencv_s=.. ratio=..
  python job=one_small ours_s=.. opencv_s=.. ratio=..
  python rule=R ns_per_sample=.. samples=..


many_array: straighten_many on a uint8 RGB array against a loop of
cv2.warpAffine (nearest, inverse map, constant red border, the same output
size), with cv2.setNumThreads(1) (opencv_s) and with OpenCV's default
threads (opencv_default_s). many_file: read_blocks on the JPEG file against
cv2.imread and the same loop (default threads). one_small: one N = 20 block,
seconds per call. rule=R: straighten_many by each sampling rule on one
thread, on 200 edges (N from 100 to 400) of a 2480 x 3508 page array, in
nanoseconds per block sample; rotated_block_bench gives the tool's painter's
figures to set them beside. Each time is the median of a few rounds.

Run with Debian's Python and the module as built:
  PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py
(python3-opencv, listed with the bench packages in scripts/packages.sh).
"""
import argparse
import math
import os
import statistics
import tempfile
import time

import cv2
import numpy as np

import swivlet
# The same kind of picture and edges as the tool's batch benchmark.
from batch_bench import HEIGHT, make_edges, make_picture


def warp_matrix(edge, height):
    """block (u, v) -> picture column, row, as swivlet-rotate's blocks lie;
    less a half pixel, since nearest rounds where swivlet-rotate truncates."""
    x1, y1, x2, y2 = (int(v) for v in edge)
    fx, fy, sx, sy = x1, height - y1, x2, height - y2
    dx, dy = fx - sx, fy - sy
    n = int(math.hypot(dx, dy))
    angle = math.atan2(dy, dx)
    c, s = math.cos(angle), math.sin(angle)
    cx, cy = sx + dx / 2 + dy / 2, sy + dy / 2 - dx / 2
    m = np.array([[c, s, cx - n * c - n * s - 0.5],
                  [-s, c, height - cy + n * s - n * c - 0.5]])
    return m, 2 * n + 1


def opencv_loop(img, matrices):
    return [cv2.warpAffine(img, m, (side, side), flags=cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP,
                           borderMode=cv2.BORDER_CONSTANT, borderValue=(255, 0, 0))
            for m, side in matrices]


def median_time(rounds, call):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def line(job, ours, opencv, extra=""):
    print(f"python job={job} ours_s={ours:.6f} opencv_s={opencv:.6f} ratio={ours / opencv:.3f}"
          f"{extra}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--edges", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", type=int, default=2000, help="calls timed for one_small")
    args = parser.parse_args()

    rng = np.random.default_rng(20261215)
    work = tempfile.TemporaryDirectory(prefix="swivlet-python-bench-")
    path = os.path.join(work.name, "picture.jpg")
    make_picture(path, rng)
    img = cv2.imread(path)
    edges = np.array(make_edges(os.path.join(work.name, "edges.txt"), rng, args.edges), int)
    matrices = [warp_matrix(e, HEIGHT) for e in edges]
    default_threads = cv2.getNumThreads()

    ours = median_time(args.rounds, lambda: swivlet.straighten_many(img, edges))
    cv2.setNumThreads(1)
    single = median_time(args.rounds, lambda: opencv_loop(img, matrices))
    cv2.setNumThreads(default_threads)
    threaded = median_time(args.rounds, lambda: opencv_loop(img, matrices))
    line("many_array", ours, single,
         f" opencv_default_s={threaded:.6f} ratio_default={ours / threaded:.3f}")

    ours = median_time(args.rounds, lambda: swivlet.read_blocks(path, edges))
    theirs = median_time(args.rounds, lambda: opencv_loop(cv2.imread(path), matrices))
    line("many_file", ours, theirs)

    small = (3000, 2000, 3020, 2000)  # N = 20
    m, side = warp_matrix(small, HEIGHT)
    calls = range(args.calls)

    def ours_small():
        for _ in calls:
            swivlet.straighten(img, small)

    def opencv_small():
        for _ in calls:
            cv2.warpAffine(img, m, (side, side), flags=cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP,
                           borderMode=cv2.BORDER_CONSTANT, borderValue=(255, 0, 0))

    line("one_small", median_time(args.rounds, ours_small) / args.calls,
         median_time(args.rounds, opencv_small) / args.calls)

    page = rng.integers(0, 256, size=(3508, 2480, 3), dtype=np.uint8)
    page_edges = []
    for _ in range(200):
        n = int(rng.integers(100, 401))
        angle = float(rng.uniform(-math.pi, math.pi))
        x, y = float(rng.uniform(0, 2480)), float(rng.uniform(0, 3508))
        page_edges.append((x, y, x + n * math.cos(angle), y + n * math.sin(angle)))
    page_edges = np.array(page_edges)
    for rule in ("nearest", "bilinear", "bicubic"):
        blocks = swivlet.straighten_many(page, page_edges, threads=1, interpolation=rule)
        samples = sum(b.shape[0] * b.shape[1] for b in blocks)
        seconds = median_time(args.rounds, lambda: swivlet.straighten_many(
            page, page_edges, threads=1, interpolation=rule))
        print(f"python rule={rule} ns_per_sample={seconds * 1e9 / samples:.3f} samples={samples}",
              flush=True)
    work.cleanup()


if __name__ == "__main__":
    main()
