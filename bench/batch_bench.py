#!/usr/bin/python3
"""One batch run of swivlet-rotate against 1,000 single runs and against the
obvious OpenCV script, on 1,000 edges (N from 30 to 150) over a generated
6000 x 4000 JPEG, every block written as a PNG file. The three are timed in
the same run, on the same files, the batch and OpenCV alternately over a few
rounds (median kept). Not a test: it checks nothing and prints

  batch edges=1000 ours_s=.. singles_s=.. opencv_s=.. ratio_singles=.. ratio_opencv=..

bench/batch_bench.sh installs what it needs, builds and runs it.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

WIDTH, HEIGHT = 6000, 4000

# The obvious script: decode once, then per patch an affine warp with nearest
# samples and a red border, and a PNG with OpenCV's default settings. The
# matrix maps block pixel (N + j, N - i) to the picture at
# centre + j (c, s) + i (-s, c) with y up, as swivlet-rotate's blocks do.
OPENCV_SCRIPT = r'''
import math, sys
import cv2
import numpy as np
picture, edges, out = sys.argv[1:4]
img = cv2.imread(picture)
height = img.shape[0]
with open(edges) as f:
    lines = [list(map(int, l.split())) for l in f if l.strip()]
for k, (x1, y1, x2, y2) in enumerate(lines):
    fx, fy, sx, sy = x1, height - y1, x2, height - y2
    dx, dy = fx - sx, fy - sy
    n = int(math.hypot(dx, dy))
    angle = math.atan2(dy, dx)
    c, s = math.cos(angle), math.sin(angle)
    cx, cy = sx + dx / 2 + dy / 2, sy + dy / 2 - dx / 2  # the square's centre, y up
    # block (u, v) -> picture column, row (row = height - y); less a half
    # pixel, since nearest rounds where swivlet-rotate truncates
    m = np.array([[c, s, cx - n * c - n * s - 0.5],
                  [-s, c, height - cy + n * s - n * c - 0.5]])
    block = cv2.warpAffine(img, m, (2 * n + 1, 2 * n + 1),
                           flags=cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP,
                           borderMode=cv2.BORDER_CONSTANT, borderValue=(0, 0, 255))
    cv2.imwrite(out % k, block)
'''


def make_picture(path, rng):
    # Smooth colour fields with some fine noise: a photograph's kind of JPEG,
    # neither flat nor pure noise.
    small = rng.integers(0, 256, size=(HEIGHT // 50, WIDTH // 50, 3), dtype=np.uint8)
    img = cv2.resize(small, (WIDTH, HEIGHT), interpolation=cv2.INTER_CUBIC)
    img = cv2.add(img, rng.integers(0, 24, size=img.shape, dtype=np.uint8))
    cv2.imwrite(path, img, [cv2.IMWRITE_JPEG_QUALITY, 90])


def make_edges(path, rng, count):
    lines = []
    while len(lines) < count:
        length = rng.uniform(30, 151)
        theta = rng.uniform(0, 2 * math.pi)
        x1, y1 = int(rng.integers(0, WIDTH)), int(rng.integers(0, HEIGHT))
        x2 = int(round(x1 + length * math.cos(theta)))
        y2 = int(round(y1 + length * math.sin(theta)))
        if 30 <= int(math.hypot(x2 - x1, y2 - y1)) <= 150:
            lines.append(f"{x1} {y1} {x2} {y2}\n")
    with open(path, "w") as f:
        f.writelines(lines)
    return [l.split() for l in lines]


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--rotate", default=os.path.join(here, "..", "build", "swivlet-rotate"))
    parser.add_argument("--edges", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    rotate = os.path.abspath(args.rotate)

    rng = np.random.default_rng(20261215)
    work = tempfile.mkdtemp(prefix="swivlet-batch-bench-")
    try:
        picture = os.path.join(work, "picture.jpg")
        edges = os.path.join(work, "edges.txt")
        make_picture(picture, rng)
        presses = make_edges(edges, rng, args.edges)
        out = os.path.join(work, "out")

        ours, opencv = [], []
        for _ in range(args.rounds):
            fresh(out)
            ours.append(timed([rotate, "--quiet", "--picture", picture, "--edges", edges,
                               "-o", os.path.join(out, "block-%04d.png")]))
            fresh(out)
            opencv.append(timed([sys.executable, "-c", OPENCV_SCRIPT, picture, edges,
                                 os.path.join(out, "block-%04d.png")]))
        fresh(out)
        start = time.perf_counter()
        for k, p in enumerate(presses):
            subprocess.run([rotate, "--picture", picture, *p, "-o",
                            os.path.join(out, f"block-{k:04d}.png")], check=True)
        singles = time.perf_counter() - start

        ours_s, opencv_s = statistics.median(ours), statistics.median(opencv)
        print(f"batch edges={args.edges} ours_s={ours_s:.3f} singles_s={singles:.3f} "
              f"opencv_s={opencv_s:.3f} ratio_singles={ours_s / singles:.4f} "
              f"ratio_opencv={ours_s / opencv_s:.3f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
