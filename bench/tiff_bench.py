#!/usr/bin/python3
"""swivlet-rotate on a 100,000 x 100,000 tiled TIFF (256 x 256 tiles, Deflate,
8-bit RGB) against vips on the same file in the same run. The picture is one
grey tile stored once for most of its area, with texture in every tile a block
reads, so it stays small on disk. Not a test: it checks nothing and prints

  tiff job=one_block ours_s=.. vips_s=.. ratio=.. ours_peak_mb=.. vips_peak_mb=..
  tiff job=batch edges=1000 ours_s=.. vips_runs_s=.. vips_regions_s=.. ratio_runs=.. ratio_regions=.. ours_peak_mb=.. vips_timed=..

one_block: one N = 100 block from the middle, written as PNG (median of a few
rounds each; peak memory is the process's maximum resident size). batch: 1,000
edges spread over the picture through --edges, against one `vips affine` run
per edge and against one `vips extract_area` run per edge that only reads the
block's region. --vips-every K times the vips runs of every K-th edge only and
counts each for K (vips_timed says how many ran): a vips run costs about a
second here, a thousand of each would take over half an hour. Needs vips
(Debian: libvips-tools).
"""
import argparse
import math
import os
import shutil
import statistics
import struct
import subprocess
import tempfile
import time
import zlib

import numpy as np

SIDE = 100_000
TILE = 256
N = 100


def edges(count):
    """Horizontal edges of length N (blocks of 201 x 201) spread on a grid."""
    per_row = math.ceil(math.sqrt(count))
    step = (SIDE - 4 * N) // per_row
    out = []
    for k in range(count):
        x = 2 * N + (k % per_row) * step + (k * 37) % 97
        row = 2 * N + (k // per_row) * step + (k * 53) % 89
        out.append((x, SIDE - row, x + N, SIDE - row))  # presses: y counted up
    return out


def read_rect(edge):
    """A generous rectangle (columns, rows from the top) around the block."""
    x1, y1, x2, y2 = edge
    r = math.ceil(N * 1.5) + 2
    cx, row = (x1 + x2) / 2, SIDE - y1 - N / 2
    return (max(0, int(cx - r)), max(0, int(row - r)), min(SIDE - 1, int(cx + r)),
            min(SIDE - 1, int(row + r)))


def texture(tx, ty):
    """A tile of smooth colour with some fine detail: Deflate keeps it small."""
    gy, gx = np.mgrid[ty * TILE:(ty + 1) * TILE, tx * TILE:(tx + 1) * TILE].astype(np.int64)
    tile = np.stack([(gx * 3 + gy) & 0xFF, (gy * 5 ^ gx) & 0xFF, ((gx * gy) >> 6) & 0xFF], -1)
    return tile.astype(np.uint8).tobytes()


def write_tiff(path, textured):
    across = SIDE // TILE + (SIDE % TILE != 0)
    count = across * across
    grey = zlib.compress(bytes([128]) * (3 * TILE * TILE), 6)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 0))
        grey_at = f.tell()
        f.write(grey)
        offsets = [grey_at] * count
        counts = [len(grey)] * count
        for tx, ty in sorted(textured):
            data = zlib.compress(texture(tx, ty), 6)
            offsets[ty * across + tx] = f.tell()
            counts[ty * across + tx] = len(data)
            f.write(data)
        if f.tell() % 2:
            f.write(b"\0")
        bits_at = f.tell()
        f.write(struct.pack("<3H", 8, 8, 8))
        offsets_at = f.tell()
        f.write(struct.pack(f"<{count}I", *offsets))
        counts_at = f.tell()
        f.write(struct.pack(f"<{count}I", *counts))
        entries = [(256, 4, 1, SIDE), (257, 4, 1, SIDE), (258, 3, 3, bits_at), (259, 3, 1, 8),
                   (262, 3, 1, 2), (277, 3, 1, 3), (284, 3, 1, 1), (322, 4, 1, TILE),
                   (323, 4, 1, TILE), (324, 4, count, offsets_at), (325, 4, count, counts_at)]
        directory = f.tell()
        f.write(struct.pack("<H", len(entries)))
        for tag, kind, n, value in entries:
            packed = struct.pack("<HI", value, 0)[:4] if kind == 3 and n == 1 else struct.pack(
                "<I", value)
            f.write(struct.pack("<HHI", tag, kind, n) + packed)
        f.write(struct.pack("<I", 0))
        f.seek(4)
        f.write(struct.pack("<I", directory))


def run(command):
    """Seconds and peak resident megabytes of one process, measured by
    /usr/bin/time: a child's own figure would count the memory of this
    script, which it is forked from."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%M", *command],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              check=False)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            raise SystemExit(f"{command[0]} failed: {done.stderr}")
        return elapsed, int(report.read().split()[-1]) / 1024


def vips_affine(picture, edge, out):
    """The block of the edge by vips: the inverse of swivlet-rotate's mapping of
    block pixel (u, v) to picture column c u + s v + tx, row -s u + c v + ty."""
    x1, y1, x2, y2 = edge
    fx, fy, sx, sy = x1, SIDE - y1, x2, SIDE - y2
    dx, dy = fx - sx, fy - sy
    n = int(math.hypot(dx, dy))
    angle = math.atan2(dy, dx)
    c, s = math.cos(angle), math.sin(angle)
    cx, cy = sx + dx / 2 + dy / 2, sy + dy / 2 - dx / 2
    tx, ty = cx - n * c - n * s, SIDE - cy + n * s - n * c
    # forward: (u, v) = [[c, -s], [s, c]] ((col, row) - t)
    odx, ody = -(c * tx - s * ty), -(s * tx + c * ty)
    return ["vips", "affine", "--interpolate=nearest", f"--oarea=0 0 {2 * n + 1} {2 * n + 1}",
            f"--odx={odx}", f"--ody={ody}", "--background=255 0 0", "--", picture, out,
            f"{c} {-s} {s} {c}"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rotate", default="build/swivlet-rotate")
    parser.add_argument("--edges", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--vips-every", type=int, default=1)
    args = parser.parse_args()
    if shutil.which("vips") is None:
        raise SystemExit("vips not found (Debian: libvips-tools)")

    listed = edges(args.edges)
    middle = (SIDE // 2, SIDE // 2, SIDE // 2 + N, SIDE // 2)
    textured = set()
    for edge in listed + [middle]:
        c0, r0, c1, r1 = read_rect(edge)
        for ty in range(r0 // TILE, r1 // TILE + 1):
            for tx in range(c0 // TILE, c1 // TILE + 1):
                textured.add((tx, ty))

    work = tempfile.mkdtemp(prefix="swivlet-tiff-bench-")
    try:
        picture = os.path.join(work, "big.tif")
        write_tiff(picture, textured)

        ours, vips = [], []
        for _ in range(args.rounds):
            ours.append(run([args.rotate, "-q", "--picture", picture, "-o",
                             os.path.join(work, "ours.png"), "--", *map(str, middle)]))
            vips.append(run(vips_affine(picture, middle, os.path.join(work, "vips.png"))))
        ours_s = statistics.median(t for t, _ in ours)
        vips_s = statistics.median(t for t, _ in vips)
        print(f"tiff job=one_block ours_s={ours_s:.4f} vips_s={vips_s:.4f} "
              f"ratio={ours_s / vips_s:.3f} ours_peak_mb={max(m for _, m in ours):.1f} "
              f"vips_peak_mb={max(m for _, m in vips):.1f}", flush=True)

        listing = os.path.join(work, "edges.txt")
        with open(listing, "w") as f:
            f.writelines(" ".join(map(str, e)) + "\n" for e in listed)
        os.mkdir(os.path.join(work, "ours"))
        batch_s, batch_mb = run([args.rotate, "-q", "--picture", picture, "--edges", listing,
                                 "-o", os.path.join(work, "ours", "b-%04d.png")])
        os.mkdir(os.path.join(work, "vips"))
        timed = listed[::args.vips_every]
        start = time.perf_counter()
        for k, edge in enumerate(timed):
            run(vips_affine(picture, edge, os.path.join(work, "vips", f"b-{k:04d}.png")))
        runs_s = (time.perf_counter() - start) * len(listed) / len(timed)
        start = time.perf_counter()
        for edge in timed:
            c0, r0, c1, r1 = read_rect(edge)
            run(["vips", "extract_area", picture, os.path.join(work, "region.v"), str(c0), str(r0),
                 str(c1 - c0 + 1), str(r1 - r0 + 1)])
        regions_s = (time.perf_counter() - start) * len(listed) / len(timed)
        print(f"tiff job=batch edges={len(listed)} ours_s={batch_s:.3f} vips_runs_s={runs_s:.3f} "
              f"vips_regions_s={regions_s:.3f} ratio_runs={batch_s / runs_s:.4f} "
              f"ratio_regions={batch_s / regions_s:.4f} ours_peak_mb={batch_mb:.1f} "
              f"vips_timed={len(timed)}", flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
