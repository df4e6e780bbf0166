"""Box sizes in the module: out_size=, out_height= (with out_max_width=),
out_width=, scale=, antialias= and corners= against swivlet-rotate's own
files on boxes and on the edge block; antialiased bilinear boxes against
torchvision's roi_align; corners="opencv" against cv2.warpPerspective as
PaddleOCR crops; pad_to= batches; and the faults."""
import json

import cv2
import numpy as np
import pytest
import torch
import torchvision

import swivlet
from conftest import random_picture, read_ppm, run_tool

QUAD = (5, 8, 70, 3, 74, 40, 9, 47)
RECT = (40, 30, 50, 14, 25)

# (name, box_format, numbers, keywords, the tool's options)
SIZES = [
    ("exact", "quad", QUAD, {"out_size": (24, 10)}, ["--size", "24x10"]),
    ("stretched", "quad", QUAD, {"out_size": (150, 9)}, ["--size", "150x9"]),
    ("height", "rect", RECT, {"out_height": 5}, ["--height", "5"]),
    ("height capped", "quad", QUAD, {"out_height": 12, "out_max_width": 15},
     ["--height", "12", "--max-width", "15"]),
    ("width with margin", "rect", RECT, {"out_width": 12, "margin": 2},
     ["--width", "12", "--margin", "2"]),
    ("scale", "quad", QUAD, {"scale": 0.3}, ["--scale", "0.3"]),
    ("scale not antialiased", "quad", QUAD, {"scale": 0.3, "antialias": "off"},
     ["--scale", "0.3", "--antialias", "off"]),
    ("own size antialiased", "rect", RECT, {"antialias": "auto"}, ["--antialias", "auto"]),
    ("opencv corners", "quad", QUAD, {"corners": "opencv", "out_height": 9},
     ["--corners", "opencv", "--height", "9"]),
]
IDS = [name for name, *_ in SIZES]


def box_args(box_format, numbers):
    return ["--quad" if box_format == "quad" else "--rect", "--", *map(repr, numbers)]


@pytest.mark.parametrize("name,box_format,numbers,keywords,options", SIZES, ids=IDS)
@pytest.mark.parametrize("interpolation", ["nearest", "bilinear"])
def test_sized_box_is_the_tools(picture_png, tmp_path, name, box_format, numbers, keywords,
                                options, interpolation):
    picture, path = picture_png
    out = tmp_path / "box.ppm"
    done = run_tool("--picture", path, "--interpolation", interpolation, "-o", out, *options,
                    *box_args(box_format, numbers))
    assert done.returncode == 0, done.stderr
    want = read_ppm(out)
    block = swivlet.straighten(picture, numbers, box_format=box_format,
                               interpolation=interpolation, **keywords)
    np.testing.assert_array_equal(block, want)
    many = swivlet.straighten_many(picture, [numbers, numbers], box_format=box_format,
                                   interpolation=interpolation, threads=2, **keywords)
    for each in many:
        np.testing.assert_array_equal(each, want)
    # The file's blocks come from the other painter, to the same bits.
    [read] = swivlet.read_blocks(path, [numbers], box_format=box_format,
                                 interpolation=interpolation, **keywords)
    np.testing.assert_array_equal(read, want)
    info = swivlet.block_info(picture.shape[1], picture.shape[0], numbers,
                              box_format=box_format, **keywords)
    assert info["box"]["size"] == (want.shape[1], want.shape[0])


@pytest.mark.parametrize("scale", [0.4, 1.6])
def test_scaled_edge_block_is_the_tools(picture_png, tmp_path, scale):
    picture, path = picture_png
    out = tmp_path / "edge.ppm"
    done = run_tool("--picture", path, "--interpolation", "bilinear", "--scale", scale, "-o",
                    out, "--", 40, 30, 12, 44)
    assert done.returncode == 0, done.stderr
    block = swivlet.straighten(picture, (40, 30, 12, 44), interpolation="bilinear", scale=scale)
    np.testing.assert_array_equal(block, read_ppm(out))
    [read] = swivlet.read_blocks(path, [(40, 30, 12, 44)], interpolation="bilinear", scale=scale)
    np.testing.assert_array_equal(read, block)
    written = tmp_path / "written.ppm"
    [result] = swivlet.write_blocks(path, [(40, 30, 12, 44)], [written], interpolation="bilinear",
                                    scale=scale)
    assert written.read_bytes() == out.read_bytes()
    info = run_tool("--picture", path, "--interpolation", "bilinear", "--scale", scale, "--info",
                    "--", 40, 30, 12, 44)
    line = json.loads(info.stdout)
    told = swivlet.block_info(picture.shape[1], picture.shape[0], (40, 30, 12, 44),
                              interpolation="bilinear", scale=scale)
    for key in ("inside", "scale", "size", "samples", "N"):
        assert (key in told) == (key in line), key
        if key in line:
            assert told[key] == (tuple(line[key]) if isinstance(line[key], list) else line[key])
            assert result[key] == told[key], key
    side = 2 * 31 + 1
    assert block.shape[:2] == (round(scale * side), round(scale * side))


@pytest.mark.parametrize("interpolation", ["nearest", "bilinear", "bicubic"])
@pytest.mark.parametrize("fill", [None, (9, 99, 199), "transparent"])
def test_the_word_painter_paints_the_strided_painters_samples(interpolation, fill):
    # 8-bit RGB boxes go through the geometry painter, RGBA ones through the
    # strided painter: the same samples, bit for bit. Boxes far apart each
    # copy their own pixels; close ones share one copy.
    rgb = random_picture(120, 160, seed=8)
    rgba = np.dstack([rgb, np.full(rgb.shape[:2], 255, np.uint8)])
    # Long tilted boxes copy only the slanted rows they read.
    far = [QUAD, (-20, -10, 30, -5, 28, 20, -22, 15), (150, 110, 158, 111, 157, 118, 149, 117),
           (5, 30, 150, 85, 146, 95, 1, 40), (2, 60, 158, 2, 160, 14, 8, 70),
           (200, 10, 240, 10, 240, 30, 200, 30)]  # the last off the picture
    near = [QUAD, (20, 20, 60, 25, 58, 40, 18, 36)]
    fill4 = fill if fill in (None, "transparent") else (*fill, 255)
    # The largest size is painted in more than one band of rows.
    for keywords in [{"scale": 0.3}, {"out_size": (150, 9)}, {"out_size": (400, 170)},
                     {"antialias": "off"}, {}]:
        for boxes in (far, near):
            ours = swivlet.straighten_many(rgb, boxes, box_format="quad", fill=fill,
                                           interpolation=interpolation, **keywords)
            strided = swivlet.straighten_many(rgba, boxes, box_format="quad", fill=fill4,
                                              interpolation=interpolation, **keywords)
            for a, b in zip(ours, strided):
                np.testing.assert_array_equal(a, b[..., :a.shape[2]], err_msg=str(keywords))


def smooth_picture(height, width, seed):
    """Noise enlarged 12 times: OpenCV places its samples to 1/32 pixel, which
    stays within a level where neighbours differ by a few levels."""
    small = np.random.default_rng(seed).random((height // 12 + 1, width // 12 + 1, 3))
    return cv2.resize(small.astype(np.float32), (width, height), interpolation=cv2.INTER_CUBIC)


def test_antialiased_bilinear_upright_boxes_are_roi_align():
    # RoIAlign's adaptive rule: ceil(bin size) samples a bin, which ours is
    # wherever the stretch is not within 0.01 above a whole number.
    picture = np.random.default_rng(4).random((90, 120, 3)).astype(np.float32)
    boxes = [(10.0, 12.0, 90.3, 50.7, 16, 8), (30.25, 5.5, 60.75, 80.0, 7, 20),
             (2.0, 3.0, 110.0, 85.0, 224 // 8, 224 // 8), (40.0, 40.0, 52.0, 46.0, 30, 30)]
    tensor = torch.from_numpy(picture.transpose(2, 0, 1).copy())[None]
    compared = 0
    for x0, y0, x1, y1, w, h in boxes:
        ours = swivlet.straighten(picture, (x0, y0, x1, y0, x1, y1, x0, y1), box_format="quad",
                                  interpolation="bilinear", out_size=(w, h))
        theirs = torchvision.ops.roi_align(tensor, [torch.tensor([[x0, y0, x1, y1]])], (h, w),
                                           spatial_scale=1.0, sampling_ratio=-1, aligned=True)
        theirs = theirs[0].numpy().transpose(1, 2, 0)
        assert ours.shape == theirs.shape
        np.testing.assert_allclose(ours, theirs, atol=2e-5)
        compared += (x1 - x0) / w > 1.5 or (y1 - y0) / h > 1.5
    assert compared >= 3


def paddle_crop(img, quad):
    """PaddleOCR's crop of a text box, with bilinear samples."""
    quad = np.float32(quad).reshape(4, 2)
    w = int(max(np.linalg.norm(quad[0] - quad[1]), np.linalg.norm(quad[2] - quad[3])))
    h = int(max(np.linalg.norm(quad[0] - quad[3]), np.linalg.norm(quad[1] - quad[2])))
    m = cv2.getPerspectiveTransform(quad, np.float32([[0, 0], [w, 0], [w, h], [0, h]]))
    return cv2.warpPerspective(img, m, (w, h), flags=cv2.INTER_LINEAR,
                               borderMode=cv2.BORDER_REPLICATE)


def test_opencv_corners_are_paddleocr_crops():
    page = (np.clip(smooth_picture(200, 300, 7), 0, 1) * 255).round().astype(np.uint8)
    quads = [(20.3, 30.1, 180.7, 22.4, 183.2, 60.9, 22.8, 68.0),
             (60, 100, 250, 110, 247, 150, 58, 141),
             (100.5, 20.5, 140.5, 20.5, 140.5, 60.5, 100.5, 60.5)]
    for quad in quads:
        theirs = paddle_crop(page, quad)
        ours = swivlet.straighten(page, quad, box_format="quad", corners="opencv",
                                  interpolation="bilinear")
        assert ours.shape == theirs.shape, quad
        assert np.abs(ours.astype(int) - theirs.astype(int)).max() <= 1, quad
    # The pixel-area rule, the default, samples half a pixel away: not these.
    default = swivlet.straighten(page, quads[0], box_format="quad", interpolation="bilinear")
    assert default.shape != paddle_crop(page, quads[0]).shape or \
        np.abs(default.astype(int) - paddle_crop(page, quads[0]).astype(int)).max() > 1


def text_lines():
    return [(5, 8, 70, 3, 74, 20, 9, 25), (10, 30, 30, 30, 30, 40, 10, 40),
            (2, 44, 80, 44, 80, 56, 2, 56)]


@pytest.mark.parametrize("pad_to,width", [(40, 40), ("max", None), (20, 20)])
def test_pad_to_batches_blocks_padded_with_the_fill(picture_png, pad_to, width):
    picture, path = picture_png
    fill = (1, 2, 3)
    batch, widths = swivlet.straighten_many(picture, text_lines(), box_format="quad",
                                            out_height=12, pad_to=pad_to, fill=fill,
                                            interpolation="bilinear")
    own = [swivlet.straighten(picture, q, box_format="quad", out_height=12, fill=fill,
                              interpolation="bilinear").shape[1] for q in text_lines()]
    width = width or max(own)
    assert batch.shape == (3, 12, width, 3) and batch.dtype == np.uint8
    assert widths.dtype == np.int64
    assert list(widths) == [min(w, width) for w in own]
    for k, quad in enumerate(text_lines()):
        # A block wider than pad_to is squeezed to it, never cut.
        alone = swivlet.straighten(picture, quad, box_format="quad", out_height=12,
                                   out_max_width=width, fill=fill, interpolation="bilinear")
        np.testing.assert_array_equal(batch[k, :, :widths[k]], alone)
        assert (batch[k, :, widths[k]:] == fill).all()
    # A file's batch: the same blocks from the other painter.
    read, read_widths = swivlet.read_blocks(path, text_lines(), box_format="quad", out_height=12,
                                            pad_to=pad_to, fill=fill, interpolation="bilinear")
    np.testing.assert_array_equal(read, batch)
    np.testing.assert_array_equal(read_widths, widths)
    with_geometry = swivlet.straighten_many(picture, text_lines(), box_format="quad",
                                            out_height=12, pad_to=pad_to, return_geometry=True)
    assert len(with_geometry) == 3 and len(with_geometry[2]) == 3
    assert with_geometry[2][0]["mask"].shape == (12, widths[0])


BAD = [
    ({"out_height": 0}, ValueError, "out_height must be from 1 to 2147483647, not 0"),
    ({"out_width": -3}, ValueError, "out_width must be from 1 to 2147483647, not -3"),
    ({"out_size": (0, 5)}, ValueError, "out_size width must be from 1 to 2147483647, not 0"),
    ({"out_size": 5}, TypeError, "out_size must be (width, height), two whole numbers of pixels"),
    ({"out_size": (20000, 20000)}, ValueError,
     "out_size=(20000, 20000) is over the block limit of 100 megasamples"),
    ({"out_height": 100000001}, ValueError,
     "out_height=100000001 is over the block limit of 100 megasamples"),
    ({"scale": float("nan")}, ValueError, "scale must be a number above 0, not nan"),
    ({"scale": -1}, ValueError, "scale must be a number above 0, not -1"),
    ({"scale": 0.0}, ValueError, "scale must be a number above 0, not 0.0"),
    ({"out_size": (4, 4), "out_height": 4}, ValueError,
     "give one of out_size=, out_height=, out_width= and scale="),
    ({"out_max_width": 9}, ValueError,
     "out_max_width= caps an out_height= block's width; it goes with out_height="),
    ({"antialias": "on", "scale": 0.5}, ValueError,
     "antialias must be \"auto\", \"off\" or None, not 'on'"),
    ({"corners": "cv2"}, ValueError, "corners must be None or \"opencv\", not 'cv2'"),
]


@pytest.mark.parametrize("keywords,error,message", BAD, ids=[m for *_, m in BAD])
def test_bad_sizes_are_named(picture_png, keywords, error, message):
    picture, _ = picture_png
    with pytest.raises(error) as raised:
        swivlet.straighten(picture, QUAD, box_format="quad", **keywords)
    assert str(raised.value) == message


def test_size_keywords_the_edge_block_does_not_take(picture_png):
    picture, path = picture_png
    with pytest.raises(ValueError, match="are for boxes; the edge block takes scale="):
        swivlet.straighten(picture, (40, 30, 12, 44), out_height=8)
    with pytest.raises(ValueError, match="pad_to= pads blocks of one height"):
        swivlet.straighten_many(picture, text_lines(), box_format="quad", pad_to=40)

