"""What the module's tests share: swivlet-rotate run as scripts run it, PPM
blocks read back, and small seeded pictures written as PNG files."""
import os
import subprocess

import numpy as np
import pytest
from PIL import Image

ROTATE = os.environ.get("SWIVLET_ROTATE", "build/swivlet-rotate")


def run_tool(*args):
    """swivlet-rotate with the arguments; its completed process (text output)."""
    return subprocess.run([ROTATE, "-q", *map(str, args)], capture_output=True, text=True,
                          check=False)


def read_ppm(path):
    """A binary PPM (P6, 8-bit) as an (H, W, 3) uint8 array."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    assert fields[0] == b"P6" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:], np.uint8).reshape(height, width, 3)


def tool_block(picture_path, edge, tmp_path, name="block.ppm"):
    """The block swivlet-rotate writes for the edge, read back."""
    out = tmp_path / name
    done = run_tool("--picture", picture_path, "-o", out, "--", *edge)
    assert done.returncode == 0, done.stderr
    return read_ppm(out), done.stderr


def random_picture(height, width, channels=3, seed=1):
    return np.random.default_rng(seed).integers(0, 256, (height, width, channels), np.uint8)


def pyramid_tiff(picture, path, *options, tile=16):
    """The picture (an array) as a libvips pyramid: a tiled TIFF at path, each
    level half the last, through a PNG beside it; options are vips
    tiffsave's (--xres and --yres in pixels a millimetre give its resolution)."""
    png = path.with_suffix(".png")
    Image.fromarray(picture).save(png)
    subprocess.run(["vips", "tiffsave", str(png), str(path), "--tile", "--pyramid",
                    "--tile-width", str(tile), "--tile-height", str(tile), *map(str, options)],
                   check=True)
    return path


@pytest.fixture(scope="module")
def picture_png(tmp_path_factory):
    """A 61 x 83 random RGB picture and its PNG file."""
    picture = random_picture(61, 83)
    path = tmp_path_factory.mktemp("picture") / "picture.png"
    Image.fromarray(picture).save(path)
    return picture, path
