"""TIFF pictures through the module's file functions: a tiled TIFF (from a
path or bytes) gives the blocks of its pixels, page= picks a multi-page
file's page, and write_blocks writes what the tool writes."""
import subprocess

import numpy as np
import pytest
from PIL import Image

import swivlet
from conftest import random_picture, read_ppm, run_tool

EDGES = [(10, 50, 40, 45), (40, 10, 42, 55), (70, 5, 100, 40), (-500, -400, -470, -420),
         (0, 60, 82, 0)]


@pytest.fixture(scope="module")
def tiled(tmp_path_factory):
    """A 61 x 83 random picture as a tiled (16 x 16, Deflate) TIFF made by vips."""
    picture = random_picture(61, 83, seed=5)
    folder = tmp_path_factory.mktemp("tiff")
    Image.fromarray(picture).save(folder / "p.png")
    subprocess.run(["vips", "tiffsave", str(folder / "p.png"), str(folder / "p.tif"), "--tile",
                    "--tile-width", "16", "--tile-height", "16", "--compression", "deflate"],
                   check=True)
    return picture, folder / "p.tif"


def test_tiled_tiff_blocks_are_those_of_its_pixels(tiled):
    picture, path = tiled
    for source in (path, swivlet.PictureBytes(path.read_bytes())):
        blocks = swivlet.read_blocks(source, EDGES, threads=2)
        for edge, block in zip(EDGES, blocks):
            np.testing.assert_array_equal(block, swivlet.straighten(picture, edge))


def test_page_picks_the_page(tmp_path):
    pages = [random_picture(30 + 10 * k, 50, seed=k) for k in range(3)]
    path = tmp_path / "pages.tif"
    Image.fromarray(pages[0]).save(path, save_all=True,
                                   append_images=[Image.fromarray(p) for p in pages[1:]],
                                   compression="tiff_lzw")
    for k, picture in enumerate(pages):
        for edge, block in zip(EDGES, swivlet.read_blocks(path, EDGES, page=k)):
            np.testing.assert_array_equal(block, swivlet.straighten(picture, edge))
    with pytest.raises(ValueError, match="no page 3"):
        swivlet.read_blocks(path, EDGES, page=3)
    png = tmp_path / "p.png"
    Image.fromarray(pages[0]).save(png)
    with pytest.raises(ValueError, match="only TIFF has pages"):
        swivlet.write_blocks(png, EDGES[:1], [tmp_path / "b.png"], page=1)


def test_write_blocks_writes_the_tools_files(tiled, tmp_path):
    _, path = tiled
    outputs = [tmp_path / f"py{k}.ppm" for k in range(len(EDGES))]
    results = swivlet.write_blocks(path, EDGES, outputs, threads=2)
    assert (results.width, results.height) == (83, 61)
    for k, edge in enumerate(EDGES):
        assert "error" not in results[k]
        out = tmp_path / f"tool{k}.ppm"
        done = run_tool("--picture", path, "-o", out, "--", *edge)
        assert done.returncode == 0, done.stderr
        np.testing.assert_array_equal(read_ppm(outputs[k]), read_ppm(out))


def test_an_edge_on_a_damaged_tile_raises_naming_it_or_is_skipped(tiled, tmp_path):
    picture, path = tiled
    # The top-left tile's compressed bytes spoilt: only blocks reading it fail.
    with Image.open(path) as tiff:
        offset, count = tiff.tag_v2[324][0], tiff.tag_v2[325][0]
    data = bytearray(path.read_bytes())
    data[offset:offset + count] = b"\xff" * count
    damaged = tmp_path / "damaged.tif"
    damaged.write_bytes(data)
    edges = [EDGES[1], (2, 2, 6, 4), EDGES[2], (0, 0, 3, 3)]
    listing = tmp_path / "edges.txt"
    listing.write_text("".join(" ".join(map(str, e)) + "\n" for e in edges))
    done = run_tool("--picture", damaged, "--edges", listing, "-o", tmp_path / "tool%d.ppm")
    tool_failure = f"swivlet-rotate: {listing}:2: "
    [cause] = [line[len(tool_failure):] for line in done.stderr.splitlines()
               if line.startswith(tool_failure)]
    assert cause.startswith(f"{damaged}: ")
    with pytest.raises(ValueError) as raised:
        swivlet.read_blocks(damaged, edges, threads=2)
    assert str(raised.value) == f"edge 1: {cause}"
    blocks = swivlet.read_blocks(damaged, edges, threads=2, on_error="skip")
    assert blocks[1] is None and blocks[3] is None
    for k in (0, 2):
        np.testing.assert_array_equal(blocks[k], swivlet.straighten(picture, edges[k]))
