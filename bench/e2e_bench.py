#!/usr/bin/python3
"""swivlet-rotate end to end against `vips affine`, whole commands timed.

Makes its own pictures from a fixed seed (photographic-like: smooth shading at
several scales, hard-edged shapes and grain; JPEG quality 90, 4:2:0; the HEIC,
WebP and JPEG XL jobs' pictures made from it by heif-enc, cwebp and cjxl at
their default lossy settings), then runs
each job paired and alternated with libvips's nearest-neighbour affine on a red
background, and prints one line per job:

  e2e job=<name> ours_s=<median> vips_s=<median> ratio=<ours/vips> ours_mb=<peak> vips_mb=<peak>
      ours_cpu_s=<median> vips_cpu_s=<median>

(the processor time, user and system, of each command: on a shared machine
the wall time follows the other work, the processor time much less),

and, for the PPM job, the floor: `djpeg -dct float` decoding the whole picture
into a PPM file in the same folder, timed in the same rotation of runs. With --stages, the median time of each of swivlet-rotate's
stages (SWIVLET_ROTATE_TIMES) follows each job.

Needs Debian's python3-numpy, python3-pil, libvips-tools and
libjpeg-turbo-progs; for the HEIC, WebP and JPEG XL jobs, libheif-examples,
webp and libjxl-tools (vips reads those formats through the same libraries). Not a test: it judges nothing.
"""
import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SEED = 20261215

# name, picture, presses X1 Y1 X2 Y2, output extension, picture format
JOBS = [
    ("n100_png", "6000x4000", (2000, 2000, 2080, 2060), "png", "jpg"),
    ("n2000_png", "4096x4096", (3900, 1000, 2300, 2200), "png", "jpg"),
    ("n2000_ppm", "4096x4096", (3900, 1000, 2300, 2200), "ppm", "jpg"),
    # N = 4000 from a 16-megapixel picture: a 64-megapixel PNG, part of it
    # beyond the picture.
    ("large_from_16mp_png", "4096x4096", (3900, 1000, 700, 3400), "png", "jpg"),
    # A phone's 12-megapixel HEIC, a WebP and a JPEG XL, one small block each:
    # these formats are decoded whole.
    ("heic12mp_n100_png", "4032x3024", (2000, 1500, 2080, 1560), "png", "heic"),
    ("webp16mp_n100_png", "4096x4096", (2000, 2000, 2080, 2060), "png", "webp"),
    ("jxl12mp_n100_png", "4032x3024", (2000, 1500, 2080, 1560), "png", "jxl"),
]

# How each other format is made from the JPEG, through a PNG of its pixels.
ENCODERS = {
    "heic": lambda png, out: ["heif-enc", "-q", "90", png, "-o", out],
    "webp": lambda png, out: ["cwebp", "-quiet", "-q", "90", png, "-o", out],
    "jxl": lambda png, out: ["cjxl", "-q", "90", png, out],
}


def photographic(width, height, seed):
    """Smooth colour fields at several scales, shapes with hard edges, grain."""
    rng = np.random.default_rng(seed)
    picture = np.zeros((height, width, 3), np.float32)
    for cells, amplitude in ((4, 45.0), (16, 30.0), (64, 18.0), (256, 12.0), (1024, 8.0)):
        grid = rng.normal(0.0, 1.0, (max(2, cells * height // width), cells, 3)).astype(np.float32)
        # Colour channels move together mostly, as in real scenes.
        grid = grid[:, :, :1] * 0.85 + grid * 0.3
        for c in range(3):
            layer = Image.fromarray(grid[:, :, c], mode="F").resize((width, height), Image.BICUBIC)
            picture[:, :, c] += amplitude * np.asarray(layer)
    picture += 128.0
    shapes = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(shapes)
    for _ in range(60):
        x, y = rng.integers(0, width), rng.integers(0, height)
        r = int(rng.integers(width // 80, width // 8))
        if rng.random() < 0.5:
            draw.ellipse((x - r, y - r, x + r, y + r // 2), fill=int(rng.integers(1, 255)))
        else:
            draw.polygon([(x + int(rng.integers(-r, r)), y + int(rng.integers(-r, r))) for _ in range(5)],
                         fill=int(rng.integers(1, 255)))
    mask = np.asarray(shapes.filter(ImageFilter.GaussianBlur(1.2)), np.float32)
    tint = rng.uniform(-1.0, 1.0, 3).astype(np.float32)
    picture += (mask[:, :, None] - 64.0) * 0.5 * (0.6 + 0.4 * tint)
    picture += rng.normal(0.0, 4.0, (height, width, 1)).astype(np.float32)
    return Image.fromarray(np.clip(picture, 0, 255).astype(np.uint8), "RGB")


def ensure_picture(folder, size, kind="jpg"):
    path = os.path.join(folder, f"picture-{size}-{SEED}.{kind}")
    if os.path.exists(path):
        return path
    if kind != "jpg":
        png = path + ".png"
        Image.open(ensure_picture(folder, size)).save(png)
        subprocess.run(ENCODERS[kind](png, path + ".part"), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        os.remove(png)
    else:
        width, height = map(int, size.split("x"))
        seed = SEED + width * 7 + height
        photographic(width, height, seed).save(path + ".part", "JPEG", quality=90, subsampling=2)
    os.replace(path + ".part", path)
    return path


def block_placement(presses, height):
    """N, the centre and the angle of the block, as swivlet-rotate forms them
    (in double: close enough to place the peer's output on the same area)."""
    x1, y1, x2, y2 = presses
    fx, fy = float(x1), float(height - y1)
    sx, sy = float(x2), float(height - y2)
    dx, dy = fx - sx, fy - sy
    n = int(math.sqrt(dx * dx + dy * dy))
    angle = math.atan2(dy, dx)
    # The centre: the edge's middle, moved half an edge across it.
    mx, my = (fx + sx) / 2.0, (fy + sy) / 2.0
    cx, cy = mx + dy / 2.0, my - dx / 2.0
    return n, cx, cy, angle


def vips_command(picture, presses, size, out):
    width, height = map(int, size.split("x"))
    n, cx, cy, angle = block_placement(presses, height)
    c, s = math.cos(angle), math.sin(angle)
    # Block pixel (u, v) shows picture column x = c u + s v + tx, top-down row
    # y = -s u + c v + ty; vips wants the inverse map, picture to block.
    tx = cx - n * c - n * s
    ty = height - cy + n * s - n * c
    a, b, cc, d = c, -s, s, c
    odx = -(a * tx + b * ty)
    ody = -(cc * tx + d * ty)
    side = 2 * n + 1
    # Options first: the matrix may start with a minus sign.
    return ["vips", "affine", "--interpolate", "nearest", "--background", "255 0 0",
            "--oarea", f"0 0 {side} {side}", "--odx", repr(odx), "--ody", repr(ody), "--",
            picture, out, f"{a!r} {b!r} {cc!r} {d!r}"]


def timed(command, env=None):
    """Wall seconds, peak resident MB, processor seconds and stderr of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"failed ({process.returncode}): {' '.join(command)}\n{err.decode(errors='replace')}")
    cpu = usage.ru_utime + usage.ru_stime
    return seconds, usage.ru_maxrss / 1024.0, cpu, err.decode(errors="replace")


def stage_times(stderr):
    line = next((l for l in stderr.splitlines() if l.startswith("swivlet-rotate: times")), "")
    return {name: float(value) for name, value in re.findall(r" (\w+)=([0-9.]+)ms", line)}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rotate", default=os.path.join(here, "..", "build", "swivlet-rotate"),
                        help="the swivlet-rotate binary (default: build/swivlet-rotate)")
    parser.add_argument("--out", default="/tmp/swivlet-e2e", help="the one output folder")
    parser.add_argument("--runs", type=int, default=5, help="counted pairs per job")
    parser.add_argument("--stages", action="store_true", help="also print the median stage times")
    parser.add_argument("--jobs", default="", help="comma-separated job names (default: all)")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    env = dict(os.environ, SWIVLET_ROTATE_TIMES="1")
    wanted = set(filter(None, args.jobs.split(",")))
    for name, size, presses, ext, kind in JOBS:
        if wanted and name not in wanted:
            continue
        picture = ensure_picture(args.out, size, kind)
        ours_out = os.path.join(args.out, f"{name}-ours.{ext}")
        vips_out = os.path.join(args.out, f"{name}-vips.{ext}")
        ours = [args.rotate, "--picture", picture, *map(str, presses), "-o", ours_out]
        vips = vips_command(picture, presses, size, vips_out)
        ours_runs, vips_runs, floor_runs, stages = [], [], [], []
        commands = [("ours", ours), ("vips", vips)]
        if ext == "ppm":
            # The floor in the same rotation, so that it sees the same machine.
            floor_out = os.path.join(args.out, f"{name}-djpeg.ppm")
            commands.append(("floor", ["djpeg", "-dct", "float", "-outfile", floor_out, picture]))
        for _, command in commands:  # warm-up: page cache, libraries
            timed(command, env)
        for k in range(args.runs):
            shift = k % len(commands)
            for who, command in commands[shift:] + commands[:shift]:
                seconds, mb, cpu, err = timed(command, env if who == "ours" else None)
                runs = {"ours": ours_runs, "vips": vips_runs, "floor": floor_runs}[who]
                runs.append((seconds, mb, cpu))
                if who == "ours":
                    stages.append(stage_times(err))
        ours_s = statistics.median(s for s, _, _ in ours_runs)
        vips_s = statistics.median(s for s, _, _ in vips_runs)
        line = (f"e2e job={name} ours_s={ours_s:.3f} vips_s={vips_s:.3f} ratio={ours_s / vips_s:.2f} "
                f"ours_mb={max(m for _, m, _ in ours_runs):.0f} vips_mb={max(m for _, m, _ in vips_runs):.0f} "
                f"ours_cpu_s={statistics.median(c for _, _, c in ours_runs):.3f} "
                f"vips_cpu_s={statistics.median(c for _, _, c in vips_runs):.3f}")
        if floor_runs:
            floor_s = statistics.median(s for s, _, _ in floor_runs)
            line += f" floor_s={floor_s:.3f} floor_ratio={ours_s / floor_s:.2f}"
        print(line, flush=True)
        if args.stages and stages and stages[0]:
            names = list(stages[0])
            split = " ".join(f"{n}={statistics.median(s.get(n, 0.0) for s in stages):.1f}ms" for n in names)
            print(f"stages job={name} {split}", flush=True)


if __name__ == "__main__":
    main()
