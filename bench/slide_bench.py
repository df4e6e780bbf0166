#!/usr/bin/python3
"""swivlet's pyramid reads against OpenSlide-Python plus OpenCV, in one run, on
a 100,000 x 80,000 three-level SVS-style slide (levels 1, 4 and 16 times
smaller, 256 x 256 JPEG tiles, "MPP = 0.25" and "AppMag = 20" in its Aperio
description). The file is written by hand: its tiles point at a few dozen
distinct JPEG tiles of textured colour, so it stays small on disk while every
tile read is a real decode. Not a test: it checks nothing and prints

  slide job=rotated_level0 patches=.. ours_per_s=.. anchor_per_s=.. ratio=.. floor_per_s=.. of_floor=..
  slide job=aligned_grid patches=.. ours_per_s=.. anchor_per_s=..
  slide job=half_mpp patches=.. ours_per_s=.. anchor_per_s=.. ratio=..
  slide job=threads threads=.. ours_per_s=.. of_linear=..

rotated_level0: rotated 256 x 256 rect patches at random angles inside a
20,000 x 20,000 region, read_blocks(box_format="rect", level=0, threads=1,
interpolation="bilinear"); the anchor is read_region of each patch's bounding
box, then cv2.warpAffine (INTER_LINEAR). The floor is the tiles each patch
touches, summed, times the time one tile takes to decode once (libjpeg-turbo
through Pillow, median over the distinct tiles). aligned_grid: every
tile-aligned 256 x 256 patch of a 10,000 x 10,000 region in order
(read_region of each for the anchor). half_mpp: the rotated patches, twice as
large, at twice level 0's pixel size (mpp=0.5: level 0 scaled by 0.5 and
antialiased); the anchor is read_region at level 0, cv2.resize INTER_AREA,
then warpAffine. threads: rotated_level0's patches at 1, 2, 4 ... up to the
processors there are, and the share of linear speed-up each reaches.
ratio is our time over the anchor's. Needs python3-openslide, python3-opencv
and the built module on PYTHONPATH.
"""
import argparse
import io
import math
import os
import statistics
import struct
import tempfile
import time

import cv2
import numpy as np
import openslide
from PIL import Image

import swivlet

WIDTH, HEIGHT = 100_000, 80_000
DOWNSAMPLES = (1, 4, 16)
TILE = 256
DISTINCT = 48
REGION = 20_000
GRID = 10_000
CHUNK = 500


def textured_tile(seed):
    """Smooth colour with cell-like texture, as tissue roughly looks."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:TILE, 0:TILE].astype(np.float64)
    base = rng.uniform(120, 230, 3)
    waves = sum(np.sin(x / rng.uniform(6, 30) + rng.uniform(0, 6)) *
                np.cos(y / rng.uniform(6, 30) + rng.uniform(0, 6)) for _ in range(4))
    noise = rng.normal(0, 9, (TILE, TILE, 1))
    tile = base + 18 * waves[..., None] * rng.uniform(0.5, 1, 3) + noise
    return np.clip(tile, 0, 255).astype(np.uint8)


def jpeg(tile):
    out = io.BytesIO()
    Image.fromarray(tile).save(out, "JPEG", quality=80, subsampling=2)
    return out.getvalue()


def write_slide(path):
    """A classic little-endian TIFF of three JPEG-tiled YCbCr levels whose
    tiles share DISTINCT encoded tiles; returns those tiles' bytes."""
    tiles = [jpeg(textured_tile(k)) for k in range(DISTINCT)]
    data = bytearray(b"II*\0\0\0\0\0")
    at = []
    for t in tiles:
        at.append(len(data))
        data += t
    ifd_offsets = []
    pending = []  # (offset of the 'next IFD' field)
    for level, downsample in enumerate(DOWNSAMPLES):
        w, h = WIDTH // downsample, HEIGHT // downsample
        across, down = math.ceil(w / TILE), math.ceil(h / TILE)
        count = across * down
        index = (np.arange(count, dtype=np.uint64) * 2654435761 >> np.uint64(7)) % DISTINCT
        offsets = np.array(at, np.uint32)[index.astype(np.int64)]
        sizes = np.array([len(t) for t in tiles], np.uint32)[index.astype(np.int64)]
        description = (f"Aperio Image Library swivlet bench\r\n{WIDTH}x{HEIGHT} [0,0 {w}x{h}] "
                       f"({TILE}x{TILE}) JPEG/RGB Q=80|AppMag = 20|MPP = 0.25\0").encode()
        blobs = {}
        for name, blob in (("offsets", offsets.tobytes()), ("sizes", sizes.tobytes()),
                           ("description", description), ("bits", struct.pack("<3H", 8, 8, 8))):
            if len(data) % 2:
                data += b"\0"
            blobs[name] = len(data)
            data += blob
        entries = [
            (256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, blobs["bits"]), (259, 3, 1, 7),
            (262, 3, 1, 6), (270, 2, len(description), blobs["description"]), (277, 3, 1, 3),
            (284, 3, 1, 1), (322, 3, 1, TILE), (323, 3, 1, TILE),
            (324, 4, count, blobs["offsets"]), (325, 4, count, blobs["sizes"]),
            (530, 3, 2, 2 | (2 << 16)),
        ]
        if len(data) % 2:
            data += b"\0"
        ifd_offsets.append(len(data))
        data += struct.pack("<H", len(entries))
        for tag, kind, n, value in entries:
            data += struct.pack("<HHII", tag, kind, n, value)
        pending.append(len(data))
        data += b"\0\0\0\0"
    struct.pack_into("<I", data, 4, ifd_offsets[0])
    for field, following in zip(pending, ifd_offsets[1:]):
        struct.pack_into("<I", data, field, following)
    with open(path, "wb") as f:
        f.write(data)
    return tiles


def rects(count, rng, side, region):
    """Random rotated rects (CX CY W H ANGLE) wholly inside the region's middle."""
    margin = side
    cx = rng.uniform(margin, region - margin, count) + (WIDTH - region) / 2
    cy = rng.uniform(margin, region - margin, count) + (HEIGHT - region) / 2
    angle = rng.uniform(-180, 180, count)
    return [(float(x), float(y), float(side), float(side), float(a))
            for x, y, a in zip(cx, cy, angle)]


def corners(rect):
    return cv2.boxPoints(((rect[0], rect[1]), (rect[2], rect[3]), rect[4]))


def bounding(rect, reach=1):
    p = corners(rect)
    x0, y0 = np.floor(p.min(0)).astype(int) - reach
    x1, y1 = np.ceil(p.max(0)).astype(int) + reach
    return int(x0), int(y0), int(x1), int(y1)


def tiles_touched(rect):
    x0, y0, x1, y1 = bounding(rect)
    return (x1 // TILE - x0 // TILE + 1) * (y1 // TILE - y0 // TILE + 1)


def anchor_patch(slide, rect, out_side, shrink=1.0):
    """read_region of the bounding box, then OpenCV: resize INTER_AREA by
    `shrink` when below 1, and warpAffine onto the out_side square."""
    x0, y0, x1, y1 = bounding(rect)
    region = np.asarray(slide.read_region((x0, y0), 0, (x1 - x0 + 1, y1 - y0 + 1)))[..., :3]
    p = corners(rect) - (x0, y0)
    if shrink != 1.0:
        region = cv2.resize(region, None, fx=shrink, fy=shrink, interpolation=cv2.INTER_AREA)
        p = p * shrink
    # boxPoints' order is bottom-left, top-left, top-right, bottom-right.
    src = np.float32([p[1], p[2], p[0]])
    dst = np.float32([[0, 0], [out_side, 0], [0, out_side]])
    return cv2.warpAffine(region, cv2.getAffineTransform(src, dst), (out_side, out_side),
                          flags=cv2.INTER_LINEAR)


def read_in_chunks(slide, patches, **options):
    """Slide.read_blocks over the patches, CHUNK at a time so the blocks held
    stay a few hundred megabytes; each call opens the file anew."""
    for k in range(0, len(patches), CHUNK):
        slide.read_blocks(patches[k:k + CHUNK], box_format="rect", **options)


def timed(run):
    start = time.perf_counter()
    result = run()
    return time.perf_counter() - start, result


def tile_decode_seconds(tiles):
    times = []
    for t in tiles:
        for _ in range(5):
            start = time.perf_counter()
            Image.open(io.BytesIO(t)).convert("RGB").load()
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--patches", type=int, default=10_000,
                        help="rotated patches (default 10000)")
    parser.add_argument("--folder", help="where the slide is written (default: a temporary one)")
    args = parser.parse_args()
    cv2.setNumThreads(1)
    folder = args.folder or tempfile.mkdtemp(prefix="swivlet-slide-bench-")
    path = os.path.join(folder, "bench.svs")
    tiles = write_slide(path)
    slide = openslide.OpenSlide(path)
    assert slide.level_count == 3 and slide.properties.get("openslide.vendor") == "aperio"
    ours = swivlet.Slide(path)
    rng = np.random.default_rng(7)

    patches = rects(args.patches, rng, 256, REGION)
    ours_s, _ = timed(lambda: read_in_chunks(ours, patches, level=0, threads=1,
                                             interpolation="bilinear"))
    anchor_s, _ = timed(lambda: [anchor_patch(slide, r, 256) is None for r in patches])
    floor_s = sum(map(tiles_touched, patches)) * tile_decode_seconds(tiles)
    n = len(patches)
    print(f"slide job=rotated_level0 patches={n} ours_per_s={n / ours_s:.0f} "
          f"anchor_per_s={n / anchor_s:.0f} ratio={ours_s / anchor_s:.3f} "
          f"floor_per_s={n / floor_s:.0f} of_floor={floor_s / ours_s:.2f}", flush=True)

    x0, y0 = (WIDTH - GRID) // 2 // TILE * TILE, (HEIGHT - GRID) // 2 // TILE * TILE
    grid = [(x + TILE / 2, y + TILE / 2, float(TILE), float(TILE), 0.0)
            for y in range(y0, y0 + GRID - TILE + 1, TILE)
            for x in range(x0, x0 + GRID - TILE + 1, TILE)]
    ours_s, _ = timed(lambda: read_in_chunks(ours, grid, level=0, threads=1))
    anchor_s, _ = timed(lambda: [slide.read_region((int(r[0]) - TILE // 2, int(r[1]) - TILE // 2),
                                                   0, (TILE, TILE)) is None for r in grid])
    n = len(grid)
    print(f"slide job=aligned_grid patches={n} ours_per_s={n / ours_s:.0f} "
          f"anchor_per_s={n / anchor_s:.0f}", flush=True)

    half = rects(max(1, args.patches // 4), rng, 512, REGION)
    ours_s, _ = timed(lambda: read_in_chunks(ours, half, mpp=0.5, threads=1,
                                             interpolation="bilinear"))
    anchor_s, _ = timed(lambda: [anchor_patch(slide, r, 256, shrink=0.5) is None for r in half])
    n = len(half)
    print(f"slide job=half_mpp patches={n} ours_per_s={n / ours_s:.0f} "
          f"anchor_per_s={n / anchor_s:.0f} ratio={ours_s / anchor_s:.3f}", flush=True)

    counts, k = [], 1
    while k <= (os.cpu_count() or 1):
        counts.append(k)
        k *= 2
    base = None
    for count in counts:
        seconds, _ = timed(lambda: read_in_chunks(ours, patches, level=0, threads=count,
                                                  interpolation="bilinear"))
        rate = len(patches) / seconds
        base = base or rate
        print(f"slide job=threads threads={count} ours_per_s={rate:.0f} "
              f"of_linear={rate / (base * count):.2f}", flush=True)


if __name__ == "__main__":
    main()
