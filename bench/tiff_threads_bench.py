#!/usr/bin/python3
"""swivlet.read_blocks on a JPEG-tiled TIFF at several thread counts: how far
the tile decoding of one batch spreads over threads. Not a test: it checks
nothing and prints, for each count,

  tiff_threads threads=T blocks=600 seconds=.. blocks_per_s=.. speedup=..

(median of --rounds runs; speedup against threads=1). The picture is made with
vips (Debian: libvips-tools): 8,192 x 8,192 of noise-like texture, 256 x 256
JPEG tiles at quality 90. Each block is a turned N = 128 edge at a random place,
so it touches 4 to 9 tiles, and blocks share tiles as a real batch's do.
Run it as
  PYTHONPATH=build/python /usr/bin/python3 bench/tiff_threads_bench.py
"""
import argparse
import os
import random
import statistics
import subprocess
import tempfile
import time

import numpy as np

import swivlet

SIDE = 8192
TILE = 256
N = 128


def make_tiff(folder):
    path = os.path.join(folder, "tiled.tif")
    rng = np.random.default_rng(7)
    small = rng.integers(0, 256, (SIDE // 8, SIDE // 8, 3), dtype=np.uint8)
    # A smooth picture with fine detail: blown-up noise plus a fine pattern.
    gy, gx = np.mgrid[0:SIDE, 0:SIDE]
    big = np.repeat(np.repeat(small, 8, 0), 8, 1)
    big = (big.astype(np.int32) + ((gx * 7 + gy * 3) & 31)[..., None]).clip(0, 255).astype(np.uint8)
    ppm = os.path.join(folder, "big.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (SIDE, SIDE))
        f.write(big.tobytes())
    subprocess.run(["vips", "tiffsave", ppm, path, "--tile", "--tile-width", str(TILE),
                    "--tile-height", str(TILE), "--compression", "jpeg", "--Q", "90"],
                   check=True)
    os.remove(ppm)
    return path


def edges(count):
    rng = random.Random(11)
    out = []
    for _ in range(count):
        x = rng.randrange(2 * N, SIDE - 2 * N)
        y = rng.randrange(2 * N, SIDE - 2 * N)
        a = rng.uniform(0, 6.283)
        out.append((x, y, x + round(N * np.cos(a)), y + round(N * np.sin(a))))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--blocks", type=int, default=600)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--threads", default="1,4,15")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        path = make_tiff(folder)
        work = edges(args.blocks)
        swivlet.read_blocks(path, work[:10], threads=1)  # the file in the page cache
        base = None
        for threads in [int(t) for t in args.threads.split(",")]:
            times = []
            for _ in range(args.rounds):
                start = time.perf_counter()
                swivlet.read_blocks(path, work, threads=threads)
                times.append(time.perf_counter() - start)
            seconds = statistics.median(times)
            base = base or seconds
            print(f"tiff_threads threads={threads} blocks={args.blocks} seconds={seconds:.3f} "
                  f"blocks_per_s={args.blocks / seconds:.0f} speedup={base / seconds:.2f}",
                  flush=True)


if __name__ == "__main__":
    main()
