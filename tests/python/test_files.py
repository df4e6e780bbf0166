"""read_blocks and save against swivlet-rotate's own files: the batch engine
over a JPEG and a PNG, from a path or bytes, and the block writers."""
import os
import pathlib

import numpy as np
import pytest
from PIL import Image

import swivlet
from conftest import random_picture, read_ppm, run_tool

EDGES = [(10, 50, 40, 45), (40, 10, 42, 55), (70, 5, 100, 40), (60, 30, 5, 30),
         (-500, -400, -470, -420), (0, 60, 82, 0)]
OVER_LIMIT = (0, 0, 20000, 0)  # 40001 x 40001 samples


@pytest.fixture(scope="module", params=["png", "jpg"])
def picture_file(request, tmp_path_factory):
    # Smooth enough that a JPEG of it is not all noise.
    picture = random_picture(61, 83, seed=3)
    picture = (picture // 4 + np.linspace(0, 180, 83, dtype=np.uint8)[None, :, None])
    path = tmp_path_factory.mktemp("files") / f"picture.{request.param}"
    Image.fromarray(picture.astype(np.uint8)).save(path, quality=85)
    return path


def tool_batch(picture, edges, tmp_path):
    """The blocks swivlet-rotate --edges writes, None where an edge failed."""
    listing = tmp_path / "edges.txt"
    listing.write_text("".join(" ".join(map(str, e)) + "\n" for e in edges))
    done = run_tool("--picture", picture, "--edges", listing, "-o", tmp_path / "tool%d.ppm")
    blocks = []
    for k in range(len(edges)):
        out = tmp_path / f"tool{k}.ppm"
        blocks.append(read_ppm(out) if out.exists() else None)
    return blocks, done


def test_read_blocks_are_the_tools_batch_blocks(picture_file, tmp_path):
    expected, done = tool_batch(picture_file, EDGES, tmp_path)
    assert done.returncode == 0, done.stderr
    data = picture_file.read_bytes()
    for source in (str(picture_file), pathlib.Path(picture_file), os.fsencode(picture_file),
                   swivlet.PictureBytes(data), swivlet.PictureBytes(bytearray(data)),
                   swivlet.PictureBytes(memoryview(data))):
        blocks = swivlet.read_blocks(source, EDGES, threads=2)
        assert len(blocks) == len(EDGES)
        for block, want in zip(blocks, expected):
            assert block.dtype == np.uint8
            np.testing.assert_array_equal(block, want)


def test_read_blocks_equal_straighten_of_the_same_pixels(picture_png):
    picture, path = picture_png
    for edge, block in zip(EDGES, swivlet.read_blocks(path, EDGES, threads=1)):
        np.testing.assert_array_equal(block, swivlet.straighten(picture, edge))


def test_bgr_order_swaps_the_channels(picture_file):
    rgb = swivlet.read_blocks(picture_file, EDGES)
    bgr = swivlet.read_blocks(picture_file, EDGES, channel_order="bgr")
    for a, b in zip(rgb, bgr):
        np.testing.assert_array_equal(a[..., ::-1], b)


def test_an_edge_over_the_limit_raises_naming_it_or_is_skipped(picture_file, tmp_path):
    edges = EDGES[:2] + [OVER_LIMIT] + EDGES[2:]
    with pytest.raises(ValueError, match="edge 2: block of 40001 x 40001 samples is over the "
                                         "limit of 100 megasamples"):
        swivlet.read_blocks(picture_file, edges)
    expected, done = tool_batch(picture_file, edges, tmp_path)
    assert done.returncode == 1 and "over the limit" in done.stderr
    blocks = swivlet.read_blocks(picture_file, edges, on_error="skip")
    assert blocks[2] is None and expected[2] is None
    for block, want in zip(blocks[:2] + blocks[3:], expected[:2] + expected[3:]):
        np.testing.assert_array_equal(block, want)


@pytest.mark.parametrize("extension,options", [("png", []), ("ppm", []), ("jpg", []),
                                               ("jpeg", ["--quality", "40"])])
def test_save_writes_the_tools_file(picture_file, tmp_path, extension, options):
    edge = EDGES[0]
    tool_out = tmp_path / f"tool.{extension}"
    done = run_tool("--picture", picture_file, "-o", tool_out, *options, "--", *edge)
    assert done.returncode == 0, done.stderr
    block = swivlet.read_blocks(picture_file, [edge])[0]
    ours = tmp_path / f"ours.{extension.upper()}"
    quality = int(options[1]) if options else 90
    swivlet.save(block, ours, quality=quality)
    assert ours.read_bytes() == tool_out.read_bytes()
    # Through strides too: a block that is a view of a larger array.
    wide = np.zeros((block.shape[0], block.shape[1] * 2, 3), np.uint8)
    wide[:, ::2] = block
    swivlet.save(wide[:, ::2], str(ours), quality=quality)
    assert ours.read_bytes() == tool_out.read_bytes()


def test_save_writes_rgba_blocks_as_png_with_their_alpha(tmp_path):
    block = random_picture(70, 90, channels=4, seed=9)
    swivlet.save(block, tmp_path / "block.png")
    with Image.open(tmp_path / "block.png") as written:
        assert written.mode == "RGBA"
        np.testing.assert_array_equal(np.asarray(written), block)
    # Its colours are the RGB file's, pixel for pixel.
    swivlet.save(np.ascontiguousarray(block[..., :3]), tmp_path / "rgb.png")
    with Image.open(tmp_path / "rgb.png") as rgb:
        np.testing.assert_array_equal(np.asarray(rgb), block[..., :3])


def test_save_leaves_nothing_behind_when_it_cannot_write(tmp_path):
    block = random_picture(5, 5)
    with pytest.raises(OSError, match="cannot write"):
        swivlet.save(block, tmp_path / "missing" / "block.png")
    os.chmod(tmp_path, 0o500)
    try:
        if os.access(tmp_path, os.W_OK):
            pytest.skip("running as a user who may write anywhere")
        with pytest.raises(OSError, match="cannot write"):
            swivlet.save(block, tmp_path / "block.png")
    finally:
        os.chmod(tmp_path, 0o700)
    assert os.listdir(tmp_path) == []


def test_names_that_are_not_utf8_open_the_files_they_name(picture_png, tmp_path):
    _, path = picture_png
    folder = os.fsencode(tmp_path)
    name = folder + b"/picture-\xff.png"
    with open(name, "wb") as copy:
        copy.write(path.read_bytes())
    expected = swivlet.read_blocks(path, EDGES)
    for source in (name, os.fsdecode(name), pathlib.Path(os.fsdecode(name))):
        for block, want in zip(swivlet.read_blocks(source, EDGES), expected):
            np.testing.assert_array_equal(block, want)
    output = folder + b"/block-\xfe.png"
    [written] = swivlet.write_blocks(name, EDGES[:1], [output])
    assert "error" not in written and written["output"] == os.fsdecode(output)
    saved = folder + b"/saved-\xfd.png"
    swivlet.save(expected[0], saved)
    with open(output, "rb") as a, open(saved, "rb") as b:
        assert a.read() == b.read()
    # Faults name them as os.fsdecode does.
    missing = folder + b"/missing-\xff.png"
    with pytest.raises(FileNotFoundError) as raised:
        swivlet.read_blocks(missing, EDGES)
    assert raised.value.filename == os.fsdecode(missing)
    damaged = folder + b"/damaged-\xff.png"
    with open(damaged, "wb") as out:
        out.write(b"not a picture")
    with pytest.raises(ValueError) as raised:
        swivlet.read_blocks(damaged, EDGES)
    assert str(raised.value).startswith(os.fsdecode(damaged) + ": ")
    with pytest.raises(OSError, match="cannot write") as raised:
        swivlet.save(expected[0], folder + b"/missing-\xff/block.png")
    assert os.fsdecode(folder + b"/missing-\xff/block.png") in str(raised.value)


@pytest.mark.parametrize("interpolation", ["nearest", "bilinear"])
@pytest.mark.parametrize("order", ["rgb", "bgr"])
@pytest.mark.parametrize("fill", [None, 7, (1, 2, 3), "transparent"])
def test_read_blocks_fill_is_straightens(picture_png, fill, order, interpolation):
    picture, path = picture_png
    as_given = picture if order == "rgb" else np.ascontiguousarray(picture[..., ::-1])
    sampling = dict(fill=fill, channel_order=order, interpolation=interpolation)
    for edge, block in zip(EDGES, swivlet.read_blocks(path, EDGES, **sampling)):
        np.testing.assert_array_equal(block, swivlet.straighten(as_given, edge, **sampling))


@pytest.mark.parametrize("order,values", [("rgb", (16, 32, 48)), ("bgr", (48, 32, 16))])
def test_a_fill_colour_by_the_tools_name_is_its_values(picture_png, tmp_path, order, values):
    _, path = picture_png
    named = swivlet.read_blocks(path, EDGES, fill="#102030", channel_order=order)
    for a, b in zip(named, swivlet.read_blocks(path, EDGES, fill=values, channel_order=order)):
        np.testing.assert_array_equal(a, b)
    by_name = swivlet.write_blocks(path, EDGES[-2:], [tmp_path / "a.png", tmp_path / "b.png"],
                                   fill="102030")
    by_values = swivlet.write_blocks(path, EDGES[-2:], [tmp_path / "c.png", tmp_path / "d.png"],
                                     fill=(16, 32, 48))
    assert [r["fill"] for r in by_name + by_values] == ["#102030"] * 4
    assert (tmp_path / "a.png").read_bytes() == (tmp_path / "c.png").read_bytes()
    assert (tmp_path / "b.png").read_bytes() == (tmp_path / "d.png").read_bytes()


@pytest.mark.parametrize("fill,kind,message", [
    ((1, 2), ValueError, "fill has 2 values for a picture of 3 channels"),
    (256, ValueError, "fill value 256 does not fit"),
    ("red", ValueError, 'fill takes a colour as "#RRGGBB" or "RRGGBB", or "transparent", '
                        'not "red"'),
    (object(), TypeError, "a fill value must be a number"),
])
def test_a_fill_the_file_functions_cannot_take_is_refused(picture_png, tmp_path, fill, kind,
                                                          message):
    _, path = picture_png
    with pytest.raises(kind, match=message):
        swivlet.read_blocks(path, EDGES, fill=fill)
    with pytest.raises(kind, match=message):
        swivlet.write_blocks(path, EDGES[:1], [tmp_path / "a.png"], fill=fill)
    assert not (tmp_path / "a.png").exists()
