"""The smooth rules and the transparent fill of the module: uint8 RGB blocks
bit for bit the tool's, every dtype and channel count against a plain
float64 reference of the rules (sample positions by the stored-single
formula, taps clamped to the picture), transparency's shapes and values, and
threads changing nothing."""
import numpy as np
import pytest

import swivlet
from conftest import random_picture, read_ppm, run_tool

RULES = ["bilinear", "bicubic"]
# Coinciding presses report their domain error, as the tool's do.
pytestmark = pytest.mark.filterwarnings("ignore:atan2. DOMAIN error:RuntimeWarning")

# On the 61 x 83 picture of the picture_png fixture, and the small ones below.
EDGES = [
    ("axis aligned", (60, 30, 5, 30)),
    ("forty-five degrees", (10, 50, 40, 20)),
    ("across the left border", (4, 2, -3, 12)),
    ("across the bottom right corner", (86, 58, 78, 66)),
    ("across top and bottom", (20, -3, 22, 64)),
    ("coinciding", (20, 20, 20, 20)),
    ("off the picture", (-500, -400, -470, -420)),
]
IDS = [name for name, _ in EDGES]


def keys(d):
    """Keys' cubic kernel, a = -0.5, as the textbook writes it."""
    t = np.abs(d)
    return np.where(t <= 1, 1.5 * t**3 - 2.5 * t**2 + 1,
                    np.where(t < 2, -0.5 * t**3 + 2.5 * t**2 - 4 * t + 2, 0.0))


def sample_positions(width, height, edge):
    """Each block sample's stored column and row (float32) and whether it is
    on the picture, by the formula the tool states: singles stored from
    double expressions."""
    info = swivlet.block_info(width, height, edge)
    n = info["N"]
    angle = np.frombuffer(int(info["angle"]["bits"], 16).to_bytes(4, "little"), np.float32)[0]
    pi = np.float32(np.pi)
    deg_to_rad = np.float32((1.0 / 180.0) * np.float64(pi))
    radians = np.float64(angle) * np.float64(deg_to_rad)
    c, s = np.float64(np.float32(np.cos(radians))), np.float64(np.float32(np.sin(radians)))
    cx, cy = np.float64(np.float32(info["centre"]["x"])), np.float64(np.float32(info["centre"]["y"]))
    rows, columns = np.mgrid[0:2 * n + 1, 0:2 * n + 1]
    i, j = (n - rows).astype(np.float64), (columns - n).astype(np.float64)
    sx = (j * c - i * s + cx).astype(np.float32)
    up = (j * s + i * c + cy).astype(np.float32)
    sy = (height - up.astype(np.float64)).astype(np.float32)
    inside = (sx >= 0) & (sx < width) & (sy >= 0) & (sy < height)
    return sx, sy, inside


def reference(picture, edge, rule):
    """The rule's float64 value of every channel of every sample, and which
    samples are on the picture."""
    height, width = picture.shape[:2]
    pixels = picture.reshape(height, width, -1).astype(np.float64)
    sx, sy, inside = sample_positions(width, height, edge)
    # NaN positions (coinciding presses) are outside; any tap will do for them.
    u, v = np.nan_to_num(sx.astype(np.float64) - 0.5), np.nan_to_num(sy.astype(np.float64) - 0.5)
    x0, y0 = np.floor(u).astype(np.int64), np.floor(v).astype(np.int64)
    reach = range(-1, 3) if rule == "bicubic" else range(0, 2)
    weight = keys if rule == "bicubic" else (lambda d: np.maximum(0.0, 1 - np.abs(d)))
    total = np.zeros(sx.shape + (pixels.shape[2],))
    for dy in reach:
        for dx in reach:
            x, y = x0 + dx, y0 + dy
            w = weight(u - x) * weight(v - y)
            total += w[..., None] * pixels[np.clip(y, 0, height - 1), np.clip(x, 0, width - 1)]
    return total, inside


def stored(values, dtype):
    if dtype == np.float32:
        return values.astype(np.float32)
    top = np.iinfo(dtype).max
    return np.clip(np.floor(values + 0.5), 0, top)


@pytest.mark.parametrize("rule", RULES)
@pytest.mark.parametrize("name,edge", EDGES, ids=IDS)
def test_uint8_rgb_block_is_the_tools(picture_png, tmp_path, name, edge, rule):
    picture, path = picture_png
    out = tmp_path / "block.ppm"
    done = run_tool("--picture", path, "-o", out, "--interpolation", rule, "--fill", "20A040",
                    "--", *edge)
    assert done.returncode == 0, done.stderr
    block = swivlet.straighten(picture, edge, interpolation=rule, fill=(0x20, 0xA0, 0x40))
    np.testing.assert_array_equal(block, read_ppm(out))
    np.testing.assert_array_equal(swivlet.read_blocks(path, [edge], interpolation=rule)[0],
                                  swivlet.straighten(picture, edge, interpolation=rule))


LAYOUTS = [
    ("uint8 grey (H, W)", np.uint8, None),
    ("uint16 RGB", np.uint16, 3),
    ("uint16 RGBA", np.uint16, 4),
    ("float32 (H, W, 1)", np.float32, 1),
    ("float32 RGB", np.float32, 3),
]


def picture_of(dtype, channels, seed=3):
    # Full-range steps, so that bicubic overshoots the type's range.
    levels = np.random.default_rng(seed).integers(0, 3, (29, 37, channels or 1))
    picture = (levels * 0.5 if dtype == np.float32 else levels * (np.iinfo(dtype).max // 2))
    picture = picture.astype(dtype)
    return picture[..., 0] if channels is None else picture


@pytest.mark.parametrize("rule", RULES)
@pytest.mark.parametrize("layout,dtype,channels", LAYOUTS, ids=[l[0] for l in LAYOUTS])
def test_every_layout_is_the_float64_rule(layout, dtype, channels, rule):
    picture = picture_of(dtype, channels)
    fill = 7
    highest = 0.0
    for _, edge in EDGES:
        edge = tuple(v * 37 // 83 for v in edge)  # the same kinds of edge on the smaller picture
        block = swivlet.straighten(picture, edge, interpolation=rule, fill=fill)
        values, inside = reference(picture, edge, rule)
        got = block.reshape(inside.shape + (-1,))
        assert (got[~inside] == fill).all()
        if not inside.any():
            continue
        want = stored(values[inside], dtype)
        if dtype == np.float32:
            # The sums' order may move the float64 value by an ulp of float64,
            # which rounds to float32 alike but for a near tie.
            np.testing.assert_array_max_ulp(got[inside], want, maxulp=1)
            highest = max(highest, float(got[inside].max()))
        else:
            assert np.abs(got[inside].astype(np.int64) - want).max() <= 1
    if dtype == np.float32:
        assert (highest > 1.0) == (rule == "bicubic"), "bicubic overshoots, and is not clamped"


@pytest.mark.parametrize("rule", ["nearest"] + RULES)
@pytest.mark.parametrize("channels,shape", [(None, 2), (1, 2), (3, 4), (4, 4)])
def test_transparent_fill_adds_alpha_or_zeroes_the_outside(rule, channels, shape):
    picture = picture_of(np.uint16, channels)
    edge = (4, 2, -3, 12)
    plain = swivlet.straighten(picture, edge, interpolation=rule, fill=1234)
    clear = swivlet.straighten(picture, edge, interpolation=rule, fill="transparent")
    side = plain.shape[0]
    assert clear.shape == (side, side, shape) and clear.dtype == np.uint16
    _, inside = reference(picture, edge, "bilinear")
    assert 0 < inside.sum() < inside.size
    colour = plain.reshape(side, side, -1)
    assert (clear[~inside] == 0).all()
    if channels == 4:
        np.testing.assert_array_equal(clear[inside], colour[inside])
    else:
        np.testing.assert_array_equal(clear[inside][:, :-1], colour[inside])
        assert (clear[inside][:, -1] == 65535).all()


def test_float32_transparent_alpha_is_one():
    picture = picture_of(np.float32, 3)
    block = swivlet.straighten(picture, (4, 2, -3, 12), interpolation="bicubic", fill="transparent")
    assert block.dtype == np.float32 and set(np.unique(block[..., 3])) == {0.0, 1.0}


@pytest.mark.parametrize("rule", RULES)
def test_threads_and_many_change_nothing(picture_png, rule):
    picture, _ = picture_png
    edges = [edge for _, edge in EDGES]
    one = [swivlet.straighten(picture, edge, interpolation=rule, fill="transparent")
           for edge in edges]
    for threads in (1, 3):
        many = swivlet.straighten_many(picture, edges, interpolation=rule, fill="transparent",
                                       threads=threads)
        for a, b in zip(one, many):
            np.testing.assert_array_equal(a, b)
    # A strided view reads the same pixels as its copy.
    view = picture[::-1, ::2]
    np.testing.assert_array_equal(
        swivlet.straighten(view, edges[1], interpolation=rule),
        swivlet.straighten(np.ascontiguousarray(view), edges[1], interpolation=rule))


def test_tool_transparent_png_is_the_modules_rgba_block(picture_png, tmp_path):
    from PIL import Image
    picture, path = picture_png
    edge = (86, 58, 78, 66)
    out = tmp_path / "clear.png"
    done = run_tool("--picture", path, "-o", out, "--interpolation", "bicubic", "--fill",
                    "transparent", "--", *edge)
    assert done.returncode == 0, done.stderr
    tool = np.asarray(Image.open(out))
    assert tool.shape[2] == 4
    np.testing.assert_array_equal(
        swivlet.straighten(picture, edge, interpolation="bicubic", fill="transparent"), tool)
