"""Boxes in the module: straighten and straighten_many with box_format=,
margin=, warp= and angle_convention= against swivlet-rotate's own files and
--info; the rect conventions against their definitions (OpenCV's by
cv2.boxPoints); return_geometry's matrix and mask against what the blocks
show; to_picture and to_block both ways; and the faults."""
import json
import math

import numpy as np
import pytest

import swivlet
from conftest import read_ppm, run_tool

# (name, box_format, numbers, options), on the 83 x 61 picture_png picture.
BOXES = [
    ("edge depth", "edge-depth", (40, 10, 12, 16, 9), {}),
    ("edge depth with margin", "edge-depth", (5, 30, -4, 2, 6.5), {"margin": 3}),
    ("quad", "quad", (3, 4, 40, 8, 45, 30, 6, 25), {}),
    ("quad affine", "quad", (3, 4, 40, 8, 45, 30, 6, 25), {"warp": "affine"}),
    ("quad off the corner", "quad", (-6, -5, 20.5, -3, 18, 12.25, -8, 9), {"margin": 2}),
    ("rect opencv", "rect", (26, 18, 30, 12, -20), {}),
    ("rect ccw degrees", "rect", (26, 18, 30, 12, 110), {"angle_convention": "ccw-degrees"}),
    ("rect cw radians", "rect", (70, 50, 22, 9, 0.7),
     {"angle_convention": "cw-radians", "margin": 1}),
]
IDS = [name for name, *_ in BOXES]


def tool_args(box_format, numbers, options):
    args = {"edge-depth": ["--depth", str(numbers[4])], "quad": ["--quad"],
            "rect": ["--rect"]}[box_format]
    for key, value in options.items():
        args += ["--" + key.replace("_", "-"), str(value)]
    shown = numbers[:4] if box_format == "edge-depth" else numbers
    return args + ["--", *map(repr, shown)]


@pytest.mark.parametrize("name,box_format,numbers,options", BOXES, ids=IDS)
@pytest.mark.parametrize("interpolation", ["nearest", "bicubic"])
def test_box_is_the_tools(picture_png, tmp_path, name, box_format, numbers, options,
                          interpolation):
    picture, path = picture_png
    out = tmp_path / "box.ppm"
    done = run_tool("--picture", path, "--interpolation", interpolation, "-o", out,
                    *tool_args(box_format, numbers, options))
    assert done.returncode == 0, done.stderr
    block = swivlet.straighten(picture, numbers, box_format=box_format,
                               interpolation=interpolation, **options)
    np.testing.assert_array_equal(block, read_ppm(out))
    many = swivlet.straighten_many(picture, [numbers, numbers], box_format=box_format,
                                   interpolation=interpolation, threads=2, **options)
    for each in many:
        np.testing.assert_array_equal(each, block)


@pytest.mark.parametrize("name,box_format,numbers,options", BOXES, ids=IDS)
def test_block_info_is_the_tools_info(picture_png, name, box_format, numbers, options):
    _, path = picture_png
    done = run_tool("--picture", path, "--info", *tool_args(box_format, numbers, options))
    assert done.returncode == 0, done.stderr
    line = json.loads(done.stdout)
    info = swivlet.block_info(83, 61, numbers, box_format=box_format, **options)
    assert [list(p) for p in info["box"]["corners"]] == line["box"]["corners"]
    assert list(info["box"]["size"]) == line["box"]["size"]
    assert info["box"]["matrix"] == line["box"]["matrix"]
    assert info["inside"] == line["inside"]


def test_quad_may_be_four_pairs():
    picture = np.random.default_rng(3).integers(0, 256, (40, 50, 3), np.uint8)
    quad = [3, 4, 40, 8, 45, 30, 6, 25]
    flat = swivlet.straighten(picture, quad, box_format="quad")
    np.testing.assert_array_equal(
        swivlet.straighten(picture, np.reshape(quad, (4, 2)), box_format="quad"), flat)
    for each in swivlet.straighten_many(picture, np.reshape(quad * 2, (2, 4, 2)),
                                        box_format="quad"):
        np.testing.assert_array_equal(each, flat)


def test_opencv_rects_have_cv2_box_points_corners():
    cv2 = pytest.importorskip("cv2")
    rng = np.random.default_rng(11)
    for cx, cy, w, h, angle in zip(rng.uniform(0, 80, 20), rng.uniform(0, 60, 20),
                                   rng.uniform(1, 40, 20), rng.uniform(1, 40, 20),
                                   rng.uniform(-180, 180, 20)):
        corners = swivlet.block_info(83, 61, (cx, cy, w, h, angle), box_format="rect")
        points = cv2.boxPoints(((cx, cy), (w, h), angle))
        # boxPoints starts at the bottom-left corner as the rect stands upright.
        np.testing.assert_allclose(corners["box"]["corners"], np.roll(points, -1, axis=0),
                                   atol=1e-3)


@pytest.mark.parametrize("convention,angle,axis", [
    ("ccw-degrees", 30, (math.cos(math.pi / 6), -math.sin(math.pi / 6))),
    ("cw-radians", math.pi / 6, (math.cos(math.pi / 6), math.sin(math.pi / 6))),
    ("opencv", 30, (math.cos(math.pi / 6), math.sin(math.pi / 6))),
])
def test_rect_conventions_put_w_along_their_axis(convention, angle, axis):
    info = swivlet.block_info(83, 61, (40, 30, 20, 8, angle), box_format="rect",
                              angle_convention=convention)
    p = np.array(info["box"]["corners"])
    np.testing.assert_allclose(p[1] - p[0], 20 * np.array(axis), atol=1e-12)
    np.testing.assert_allclose(p.mean(axis=0), (40, 30), atol=1e-12)


def id_picture(height, width):
    """Each pixel's value its index y * width + x, as float32."""
    return np.arange(height * width, dtype=np.float32).reshape(height, width)


def near_border(points):
    return np.any(np.abs(points - np.round(points)) < 1e-3, axis=-1)


CASES = [(f, n, o) for _, f, n, o in BOXES] + [("edge", (40, 10, 12, 16), {}),
                                               ("edge", (10, 50, 70, 5), {})]


@pytest.mark.parametrize("box_format,numbers,options", CASES)
def test_geometry_maps_each_pixel_centre_onto_the_pixel_it_shows(box_format, numbers, options):
    height, width = 61, 83
    picture = id_picture(height, width)
    block, geometry = swivlet.straighten(picture, numbers, box_format=box_format, fill=-1,
                                         return_geometry=True, **options)
    assert geometry["matrix"].shape == (3, 3) and geometry["matrix"].dtype == np.float64
    mask = geometry["mask"]
    assert mask.dtype == np.bool_ and mask.shape == block.shape
    np.testing.assert_array_equal(mask, block >= 0)
    ys, xs = np.mgrid[0:block.shape[0], 0:block.shape[1]]
    centres = np.stack([xs + 0.5, ys + 0.5], axis=-1)
    mapped = swivlet.to_picture(centres, geometry)
    clear = mask & ~near_border(mapped)
    assert clear.sum() > mask.sum() // 2
    shown = np.floor(mapped[clear]).astype(int)
    np.testing.assert_array_equal(block[clear], shown[:, 1] * width + shown[:, 0])
    np.testing.assert_allclose(swivlet.to_block(mapped, geometry), centres, atol=1e-6)


@pytest.mark.parametrize("box_format,numbers,options", CASES)
def test_info_and_geometry_give_the_same_map(box_format, numbers, options):
    picture = id_picture(61, 83)
    _, geometry = swivlet.straighten(picture, numbers, box_format=box_format, fill=-1,
                                     return_geometry=True, **options)
    info = swivlet.block_info(83, 61, numbers, box_format=box_format, **options)
    points = np.random.default_rng(5).uniform(0, 20, (10, 2))
    np.testing.assert_allclose(swivlet.to_picture(points, info),
                               swivlet.to_picture(points, geometry), atol=1e-9)


def test_box_corners_land_on_the_outputs_corners_margins_included():
    quad = np.array([[3, 4], [40, 8], [45, 30], [6, 25]], float)
    for margin in (0, 4):
        info = swivlet.block_info(83, 61, quad, box_format="quad", margin=margin)
        w, h = info["box"]["size"]
        corners = [[margin, margin], [w - margin, margin], [w - margin, h - margin],
                   [margin, h - margin]]
        np.testing.assert_allclose(swivlet.to_picture(corners, info), quad, atol=1e-9)
        np.testing.assert_allclose(swivlet.to_block(quad, info), corners, atol=1e-9)


def test_transparent_fill_and_other_dtypes():
    rng = np.random.default_rng(9)
    picture = rng.integers(0, 256, (40, 50, 3), np.uint8)
    quad = (-5, 3, 30, 0, 33, 20, -2, 24)
    block, geometry = swivlet.straighten(picture, quad, box_format="quad", fill="transparent",
                                         return_geometry=True)
    assert block.shape[2] == 4
    np.testing.assert_array_equal(block[..., 3] == 255, geometry["mask"])
    wide = swivlet.straighten(picture.astype(np.uint16) * 257, quad, box_format="quad",
                              fill=0)
    narrow = swivlet.straighten(picture, quad, box_format="quad", fill=0)
    np.testing.assert_array_equal(wide, narrow.astype(np.uint16) * 257)


@pytest.mark.parametrize("call,words", [
    (lambda p: swivlet.straighten(p, (1, 2, 3, 4), box_format="coco"), "box_format must be"),
    (lambda p: swivlet.straighten(p, (1, 2, 3, 4), margin=2),
     "margin= and warp= are for boxes"),
    (lambda p: swivlet.straighten(p, (1, 2, 3, 4, 5, 6, 7, 8), box_format="quad", warp="bent"),
     'warp must be "affine" or "perspective"'),
    (lambda p: swivlet.straighten(p, (1, 2, 3), box_format="quad"), "a box is 8 numbers"),
    (lambda p: swivlet.straighten(p, (0, 0, 0, 10, 10, 10, 10, 0), box_format="quad"),
     "its corners are out of order"),
    (lambda p: swivlet.straighten(p, (0, 0, 10, 0, 0, 10, 10, 10), box_format="quad"),
     "its sides cross"),
    (lambda p: swivlet.straighten(p, (5, 5, 0, 4, 30), box_format="rect"), "zero area"),
    (lambda p: swivlet.straighten(p, (5, 5, 4, 4, math.nan), box_format="rect"),
     "a corner is not a finite number"),
    (lambda p: swivlet.straighten(p, (1, 1, 9, 1, -2), box_format="edge-depth"), "depth"),
    (lambda p: swivlet.straighten_many(p, [(1, 1, 9, 1, 3), (0, 0, 0, 0, 3)],
                                       box_format="edge-depth"), "box 1: it has zero area"),
    (lambda p: swivlet.straighten(p, (0, 0, 100, 0, 55, 100, 45, 100), box_format="quad",
                                  margin=40), "horizon crosses the output"),
    (lambda p: swivlet.straighten(p, (0, 0, 20000, 6000, 0), box_format="rect"),
     "over the limit"),
])
def test_boxes_that_cannot_be_cut_raise_value_error(call, words):
    picture = np.zeros((10, 12, 3), np.uint8)
    with pytest.raises(ValueError, match=words.replace("(", r"\(").replace("=", "=")):
        call(picture)


@pytest.mark.parametrize("interpolation", ["nearest", "bilinear"])
def test_read_blocks_cuts_the_tools_boxes_from_a_file(picture_png, tmp_path, interpolation):
    picture, path = picture_png
    for box_format in ("edge-depth", "quad", "rect"):
        cases = [(n, o) for _, f, n, o in BOXES if f == box_format and not o]
        numbers = [n for n, _ in cases]
        blocks, geometry = swivlet.read_blocks(path, numbers, box_format=box_format,
                                               interpolation=interpolation, return_geometry=True)
        for k, box in enumerate(numbers):
            out = tmp_path / f"{box_format}-{k}.ppm"
            done = run_tool("--picture", path, "--interpolation", interpolation, "-o", out,
                            *tool_args(box_format, box, {}))
            assert done.returncode == 0, done.stderr
            np.testing.assert_array_equal(blocks[k], read_ppm(out))
            _, want = swivlet.straighten(picture, box, box_format=box_format,
                                         return_geometry=True)
            np.testing.assert_array_equal(geometry[k]["matrix"], want["matrix"])
            np.testing.assert_array_equal(geometry[k]["mask"], want["mask"])


def test_read_blocks_skips_or_raises_on_a_box_that_cannot_be_cut(picture_png):
    _, path = picture_png
    boxes = [(3, 4, 40, 8, 45, 30, 6, 25), (0, 0, 0, 10, 10, 10, 10, 0)]
    with pytest.raises(ValueError, match="box 1: its corners are out of order"):
        swivlet.read_blocks(path, boxes, box_format="quad")
    blocks = swivlet.read_blocks(path, boxes, box_format="quad", on_error="skip")
    assert blocks[1] is None and blocks[0].shape == (23, 39, 3)


def test_write_blocks_writes_the_tools_box_files(picture_png, tmp_path):
    _, path = picture_png
    boxes = [(3, 4, 40, 8, 45, 30, 6, 25), (0, 0, 0, 10, 10, 10, 10, 0),
             (-6, -5, 20.5, -3, 18, 12.25, -8, 9)]
    outputs = [tmp_path / f"w{k}.png" for k in range(3)]
    written = swivlet.write_blocks(path, boxes, outputs, box_format="quad", margin=2,
                                   interpolation="bicubic")
    assert written[1]["box"] is None and written[1]["inside"] is None
    assert written[1]["error"].startswith("its corners are out of order")
    assert not outputs[1].exists()
    for k in (0, 2):
        tool = tmp_path / f"t{k}.png"
        done = run_tool("--picture", path, "--interpolation", "bicubic", "-o", tool,
                        *tool_args("quad", boxes[k], {"margin": 2}))
        assert done.returncode == 0, done.stderr
        assert outputs[k].read_bytes() == tool.read_bytes()
        info = swivlet.block_info(83, 61, boxes[k], box_format="quad", margin=2)
        assert written[k]["box"] == info["box"] and written[k]["inside"] == info["inside"]
        assert "error" not in written[k]
