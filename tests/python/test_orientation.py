"""Pictures tagged with each of the eight Exif orientations (written here by
Pillow: JPEG APP1, PNG eXIf) give the blocks of the picture as viewers show it,
as swivlet-rotate makes them; orientation="ignore" takes the stored grid."""
import numpy as np
import pytest
from PIL import Image, ImageOps

import swivlet
from conftest import random_picture, read_ppm, run_tool

EDGES = [(3, 5, 20, 9), (18, 2, 1, 30), (0, 0, 8, 8)]


def tagged(picture, path, orientation):
    exif = Image.Exif()
    exif[0x0112] = orientation
    Image.fromarray(picture).save(path, exif=exif.tobytes(), **(
        {"quality": 95} if path.suffix == ".jpg" else {}))
    return path


def tool_blocks(path, tmp_path, *options):
    blocks = []
    for k, edge in enumerate(EDGES):
        out = tmp_path / f"tool{k}.ppm"
        done = run_tool("--picture", path, *options, "-o", out, "--", *edge)
        assert done.returncode == 0, done.stderr
        blocks.append(read_ppm(out))
    return blocks


@pytest.mark.parametrize("orientation", range(1, 9))
def test_png_blocks_are_those_of_the_picture_turned_as_viewers_turn_it(tmp_path, orientation):
    picture = random_picture(23, 37, seed=orientation)
    path = tagged(picture, tmp_path / "tagged.png", orientation)
    # Pillow's own reading of the tag turns the picture for the reference.
    turned = np.asarray(ImageOps.exif_transpose(Image.open(path)))
    Image.fromarray(turned).save(tmp_path / "turned.png")
    want = swivlet.read_blocks(tmp_path / "turned.png", EDGES)
    got = swivlet.read_blocks(path, EDGES)
    assert all(np.array_equal(g, w) for g, w in zip(got, want))
    outputs = [tmp_path / f"written{k}.png" for k in range(len(EDGES))]
    written = swivlet.write_blocks(path, EDGES, outputs)
    assert (written.width, written.height, written.orientation) == \
        (turned.shape[1], turned.shape[0], orientation)
    for out, block in zip(outputs, want):
        assert np.array_equal(np.asarray(Image.open(out)), block)


@pytest.mark.parametrize("orientation", range(1, 9))
def test_jpeg_blocks_are_the_tools_applied_or_ignored(tmp_path, orientation):
    path = tagged(random_picture(30, 41, seed=orientation), tmp_path / "tagged.jpg", orientation)
    got = swivlet.read_blocks(path, EDGES)
    assert all(np.array_equal(g, w) for g, w in zip(got, tool_blocks(path, tmp_path)))
    stored = swivlet.read_blocks(swivlet.PictureBytes(path.read_bytes()), EDGES,
                                 orientation="ignore")
    ignored = tool_blocks(path, tmp_path, "--ignore-orientation")
    assert all(np.array_equal(g, w) for g, w in zip(stored, ignored))
    written = swivlet.write_blocks(path, EDGES[:1], [tmp_path / "w.png"], orientation="ignore")
    assert (written.width, written.height, written.orientation) == (41, 30, 1)


def test_orientation_takes_apply_or_ignore_only(tmp_path):
    path = tagged(random_picture(8, 8), tmp_path / "p.png", 6)
    with pytest.raises(ValueError, match='orientation must be "apply" or "ignore", not "flip"'):
        swivlet.read_blocks(path, EDGES, orientation="flip")
    with pytest.raises(ValueError, match='orientation must be "apply" or "ignore"'):
        swivlet.write_blocks(path, EDGES, [tmp_path / "a.png"] * 3, orientation="")
