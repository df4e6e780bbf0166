#!/usr/bin/env python3
"""Draws the program's 32 x 32, 16-colour icon: a tilted square on a picture
and, at its top-left corner, the same square straightened. Writes swivlet.png
beside this script, and the same design at the other sizes desktops ask for
(swivlet-16.png to swivlet-256.png, full colour with alpha, each pixel the
average of 4 x 4 samples of the design); run it again after changing the
drawing."""
import math
import os
import struct
import zlib

SIZE = 32
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (40, 40, 40),     # 1 outline
    (120, 170, 210),  # 2 sky
    (90, 150, 80),    # 3 hill
    (230, 120, 30),   # 4 tilted square
    (250, 250, 250),  # 5 straightened block
    (200, 30, 30),    # 6 red edge
]


def inside_tilted(x, y, cx=19.5, cy=19.5, half=7.0, angle=math.radians(30)):
    dx, dy = x - cx, y - cy
    u = dx * math.cos(angle) + dy * math.sin(angle)
    v = -dx * math.sin(angle) + dy * math.cos(angle)
    return abs(u) <= half and abs(v) <= half


def pixel(x, y):
    if x < 3 or y < 3 or x > 29 or y > 29:
        return 0
    if x in (3, 29) or y in (3, 29):
        return 1
    if 3 < x < 14 and 3 < y < 14:  # the straightened block in the corner
        return 6 if y == 6 else 5
    if inside_tilted(x, y):
        return 4
    return 3 if y > 22 - (x % 9) // 3 else 2


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b""
    for row in rows:
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))
        raw += b"\x00" + packed
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0)  # 4-bit palette
    palette = b"".join(bytes(c) for c in PALETTE)
    alpha = bytes([0] + [255] * (len(PALETTE) - 1))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
            chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def design(u, v):
    """The palette index at (u, v) of the 32-unit design, pixel x spanning
    u from x to x + 1: the rules of pixel() with their edges in between."""
    if u < 3 or v < 3 or u >= 30 or v >= 30:
        return 0
    if u < 4 or v < 4 or u >= 29 or v >= 29:
        return 1
    if u < 14 and v < 14:
        return 6 if 6 <= v < 7 else 5
    if inside_tilted(u - 0.5, v - 0.5):
        return 4
    return 3 if v - 0.5 > 22 - (int(u) % 9) // 3 else 2


def render(size, samples=4):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) * SIZE / size
                    v = (y + (sy + 0.5) / samples) * SIZE / size
                    index = design(u, v)
                    if index:
                        for c in range(3):
                            total[c] += PALETTE[index][c]
                        total[3] += 255
            n = samples * samples
            covered = total[3] // 255
            row.append(tuple(total[c] // covered if covered else 0 for c in range(3))
                       + (total[3] // n,))
        rows.append(row)
    return rows


def png_rgba(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


here = os.path.dirname(os.path.abspath(__file__))
rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
with open(os.path.join(here, "swivlet.png"), "wb") as f:
    f.write(png(rows))
for size in (16, 22, 24, 48, 64, 128, 256):
    with open(os.path.join(here, "swivlet-%d.png" % size), "wb") as f:
        f.write(png_rgba(render(size)))
