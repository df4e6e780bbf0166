#!/usr/bin/python3
"""Makes the pictures of docs/boxes.md: for each box format, the carried
picture with the box's outline and its corners p0 .. p3 marked, beside the
output swivlet cuts from it; and a zone plate shrunk eight times, one sample
a pixel beside the antialiased mean. Run with Debian's Python and the module as built:

  PYTHONPATH=build/python /usr/bin/python3 docs/boxes/pictures.py
"""
import os

import numpy as np
from PIL import Image, ImageDraw

import swivlet

HERE = os.path.dirname(os.path.abspath(__file__))
CARRIED = os.path.join(HERE, "..", "..", "Swivlet0", "assets", "carried_picture.jpg")
SCALE = 2  # both halves drawn twice their size, so that the corners read

# (file, caption, box_format, numbers, options, corners in the format's own
# order with their labels)
FORMATS = [
    ("edge-depth.png", "edge-depth 150 60 50 90 40: from the second press (p0) to the first (p1)",
     "edge-depth", (150, 60, 50, 90, 40), {}, None),
    ("quad.png", "quad 30 40 150 30 160 110 40 120: clockwise from the top-left",
     "quad", (30, 40, 150, 30, 160, 110, 40, 120), {}, None),
    ("rect-opencv.png", "rect 100 140 120 50 30, opencv: w along (cos 30, sin 30), y down",
     "rect", (100, 140, 120, 50, 30), {"angle_convention": "opencv"}, None),
    ("rect-ccw-degrees.png", "rect 100 140 120 50 30, ccw-degrees: 30 degrees counter-clockwise",
     "rect", (100, 140, 120, 50, 30), {"angle_convention": "ccw-degrees"}, None),
    ("rect-cw-radians.png", "rect 100 140 120 50 0.5236, cw-radians: xywhr",
     "rect", (100, 140, 120, 50, 0.5236), {"angle_convention": "cw-radians"}, None),
    ("dota.png", "dota: 40 160 150 170 145 230 35 220 plane 0",
     "quad", (40, 160, 150, 170, 145, 230, 35, 220), {}, None),
    ("yolo-obb.png", "yolo-obb: 0 0.2 0.55 0.75 0.6 0.73 0.83 0.18 0.79 (x / 199, y / 278)",
     "quad", (0.2 * 199, 0.55 * 278, 0.75 * 199, 0.6 * 278, 0.73 * 199, 0.83 * 278,
              0.18 * 199, 0.79 * 278), {}, None),
]
COLOURS = [(255, 255, 0), (0, 255, 255), (255, 0, 255), (0, 255, 0)]


def picture_of(picture, box_format, numbers, options):
    info = swivlet.block_info(picture.shape[1], picture.shape[0], numbers, box_format=box_format,
                              **options)
    block = swivlet.straighten(picture, numbers, box_format=box_format, **options)
    corners = np.array(info["box"]["corners"])
    left = Image.fromarray(picture).resize((picture.shape[1] * SCALE, picture.shape[0] * SCALE),
                                           Image.NEAREST)
    draw = ImageDraw.Draw(left)
    points = [tuple(p * SCALE) for p in corners]
    draw.line(points + [points[0]], fill=(255, 255, 255), width=2)
    draw.line([points[0], points[1]], fill=(255, 255, 0), width=4)  # the output's top
    for k, p in enumerate(points):
        draw.ellipse([p[0] - 5, p[1] - 5, p[0] + 5, p[1] + 5], fill=COLOURS[k])
        draw.text((p[0] + 7, p[1] - 7), f"p{k}", fill=COLOURS[k])
    right = Image.fromarray(block).resize((block.shape[1] * SCALE, block.shape[0] * SCALE),
                                          Image.NEAREST)
    rdraw = ImageDraw.Draw(right)
    w, h = right.size
    rdraw.line([(0, 0), (w - 1, 0)], fill=(255, 255, 0), width=4)
    for k, p in enumerate([(0, 0), (w - 1, 0), (w - 1, h - 1), (0, h - 1)]):
        rdraw.ellipse([p[0] - 5, p[1] - 5, p[0] + 5, p[1] + 5], fill=COLOURS[k])
    out = Image.new("RGB", (left.width + right.width + 30, max(left.height, right.height)),
                    (40, 40, 40))
    out.paste(left, (0, 0))
    out.paste(right, (left.width + 30, 0))
    return out


def zone_plate(side):
    """Rings whose frequency grows from the centre to half a cycle a pixel at
    the edge: whatever a shrink aliases shows as false rings."""
    y, x = np.mgrid[0:side, 0:side] + 0.5 - side / 2
    value = 0.5 + 0.5 * np.cos(np.pi * (x * x + y * y) / side)
    return np.repeat((value * 255).round().astype(np.uint8)[..., None], 3, axis=2)


def aliasing_picture():
    """The zone plate turned 20 degrees and shrunk to 128 x 128: antialias
    "off" on the left, "auto" (6 x 6 samples a pixel) on the right."""
    plate = zone_plate(1024)
    box = (512, 512, 700, 700, 20)
    halves = [swivlet.straighten(plate, box, box_format="rect", out_size=(128, 128),
                                 interpolation="bilinear", antialias=a) for a in ("off", "auto")]
    out = Image.new("RGB", (2 * 256 + 30, 256), (40, 40, 40))
    for k, half in enumerate(halves):
        out.paste(Image.fromarray(half).resize((256, 256), Image.NEAREST), (k * (256 + 30), 0))
    return out


def main():
    picture = np.asarray(Image.open(CARRIED).convert("RGB"))
    for name, _, box_format, numbers, options, _ in FORMATS:
        picture_of(picture, box_format, numbers, options).save(os.path.join(HERE, name))
    aliasing_picture().save(os.path.join(HERE, "aliasing.png"))


if __name__ == "__main__":
    main()
