"""straighten and block_info against swivlet-rotate's own blocks and --info on
the same picture and presses: a table of random and edge-case edges."""
import json
import warnings

import numpy as np
import pytest

import swivlet
from conftest import run_tool, tool_block

INT_MIN, INT_MAX = -2**31, 2**31 - 1

# On the 83 x 61 picture of the picture_png fixture.
NAMED_EDGES = [
    ("inside", (10, 50, 40, 45)),
    ("steep", (40, 10, 42, 55)),
    ("horizontal", (5, 30, 60, 30)),
    ("vertical", (30, 5, 30, 50)),
    ("reversed", (60, 30, 5, 30)),
    ("diagonal", (0, 0, 82, 60)),
    ("one pixel apart", (0, 60, 1, 60)),
    ("coinciding", (20, 20, 20, 20)),
    ("half off the picture", (70, 5, 100, 40)),
    ("all off the picture", (-500, -400, -470, -420)),
    ("far presses", (2147483000, -2147483000, 2147481976, -2147482000)),
    # Distinct presses whose points round to the same singles.
    ("far presses that round together", (2147483000, -2147483000, 2147483010, -2147482990)),
    ("extreme presses", (INT_MAX, INT_MIN, INT_MAX - 20, INT_MIN + 7)),
]
RANDOM_EDGES = [(f"random {k}", tuple(int(v) for v in row)) for k, row in
                enumerate(np.random.default_rng(7).integers(-20, 100, (12, 4)))]
EDGES = NAMED_EDGES + RANDOM_EDGES


def straighten_noting_warning(picture, edge):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        block = swivlet.straighten(picture, edge)
    texts = [str(w.message) for w in caught if w.category is RuntimeWarning]
    return block, texts


@pytest.mark.parametrize("name,edge", EDGES, ids=[name for name, _ in EDGES])
def test_uint8_rgb_block_is_the_tools(picture_png, tmp_path, name, edge):
    picture, path = picture_png
    expected, stderr = tool_block(path, edge, tmp_path)
    block, texts = straighten_noting_warning(picture, edge)
    assert block.dtype == np.uint8 and block.shape == expected.shape
    np.testing.assert_array_equal(block, expected)
    # The domain error is reported exactly when the tool reports it.
    assert ("atan2: DOMAIN error" in stderr) == (texts == ["atan2: DOMAIN error"])


@pytest.mark.parametrize("name,edge", EDGES[:6], ids=[name for name, _ in EDGES[:6]])
def test_whole_presses_as_floats_or_numpy_give_the_same_block(picture_png, name, edge):
    picture, _ = picture_png
    block = swivlet.straighten(picture, edge)
    np.testing.assert_array_equal(swivlet.straighten(picture, [float(v) for v in edge]), block)
    np.testing.assert_array_equal(swivlet.straighten(picture, np.array(edge, np.int32)), block)


def test_fractional_presses_move_the_block(picture_png):
    picture, _ = picture_png
    whole = swivlet.straighten(picture, (10, 50, 40, 45))
    moved = swivlet.straighten(picture, (10.5, 50.25, 40.5, 45.25))
    assert moved.shape == whole.shape and not np.array_equal(moved, whole)


@pytest.mark.parametrize("name,edge", EDGES, ids=[name for name, _ in EDGES])
def test_block_info_is_what_info_prints(tmp_path, name, edge):
    done = run_tool("--picture", make_info_picture(tmp_path), "--info", "--interpolation",
                    "bilinear", "--fill", "00ff7f", "--", *edge)
    assert done.returncode == 0, done.stderr
    expected = json.loads(done.stdout)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        info = swivlet.block_info(83, 61, edge, interpolation="bilinear", fill="00ff7f")
    assert ("atan2: DOMAIN error" in done.stderr) == (
        [str(w.message) for w in caught] == ["atan2: DOMAIN error"])
    # The same members in the same order.
    assert list(info) == list(expected)
    for key in ("interpolation", "fill", "orientation", "picture", "page", "N", "inside"):
        assert info[key] == expected[key]
    assert info["angle"]["bits"] == expected["angle"]["bits"]
    # The tool prints each single in its shortest form: compared as singles.
    for point in ("first", "second", "centre"):
        for axis in ("x", "y"):
            assert np.float32(info[point][axis]) == np.float32(expected[point][axis])
    if expected["angle"]["value"] is None:
        assert info["angle"]["value"] is None
    else:
        assert np.float32(info["angle"]["value"]) == np.float32(expected["angle"]["value"])


def make_info_picture(tmp_path):
    from PIL import Image
    path = tmp_path / "size.png"
    Image.new("RGB", (83, 61)).save(path)
    return path


def test_default_fill_is_the_tools_red_and_bgr_puts_it_last(picture_png):
    picture, _ = picture_png
    off = (-500, -400, -470, -420)
    assert (swivlet.straighten(picture, off) == (255, 0, 0)).all()
    assert (swivlet.straighten(picture, off, channel_order="bgr") == (0, 0, 255)).all()
    rgba = np.dstack([picture, np.full(picture.shape[:2], 7, np.uint8)])
    assert (swivlet.straighten(rgba, off) == (255, 0, 0, 255)).all()


def test_version_is_the_tools():
    done = run_tool("--version")
    assert done.stdout.strip() == f"swivlet-rotate {swivlet.__version__}"
