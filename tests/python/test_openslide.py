"""Slides read through OpenSlide by the module and the tool: a libvips pyramid
of JPEG tiles, read with backend="openslide", gives the blocks and boxes cut
from a PNG of OpenSlide's own read_region of the level, bit for bit for every
interpolation and thread count, at every level, a level whose downsample is
not whole too; a file OpenSlide rejects is one line with its reason, and a
picture it does not read is refused in the same way; libtiff's warnings are
not printed."""
import json
import subprocess

import numpy as np
import openslide
import pytest
from PIL import Image

import swivlet
from conftest import read_ppm, run_tool

EDGES = [(100, 300, 180, 340), (500, 120, 470, 260), (900, 700, 1010, 640), (3, 4, 60, 90),
         (-50, -40, 20, 30), (127, 127, 129, 255)]
RECTS = [(300.5, 200, 150, 90, 33.0), (1000, 10, 60, 40, -20.0)]


@pytest.fixture(scope="module")
def slide(tmp_path_factory):
    """A 1024 x 768 four-level pyramid (128 x 128 JPEG tiles) and a PNG of
    OpenSlide's read of level 0, as OpenSlide-Python gives it (RGBA)."""
    folder = tmp_path_factory.mktemp("slide")
    gy, gx = np.mgrid[0:768, 0:1024]
    picture = np.stack([(gx * 3 + gy) & 255, (gy * 5 ^ gx) & 255, ((gx * gy) >> 6) & 255], -1)
    Image.fromarray(picture.astype(np.uint8)).save(folder / "p.png")
    subprocess.run(["vips", "tiffsave", str(folder / "p.png"), str(folder / "pyramid.tif"),
                    "--tile", "--pyramid", "--tile-width", "128", "--tile-height", "128",
                    "--compression", "jpeg", "--Q", "90"], check=True)
    with openslide.OpenSlide(str(folder / "pyramid.tif")) as s:
        assert s.level_count == 4
        s.read_region((0, 0), 0, s.level_dimensions[0]).save(folder / "level0.png")
    return folder


@pytest.mark.parametrize("interpolation", ["nearest", "bilinear", "bicubic"])
@pytest.mark.parametrize("threads", [1, 4])
def test_blocks_and_boxes_are_those_of_openslides_read_region(slide, interpolation, threads):
    for boxes, kwargs in ((EDGES, {}), (RECTS, {"box_format": "rect"})):
        got = swivlet.read_blocks(slide / "pyramid.tif", boxes, backend="openslide",
                                  threads=threads, interpolation=interpolation, **kwargs)
        want = swivlet.read_blocks(slide / "level0.png", boxes, interpolation=interpolation,
                                   **kwargs)
        for k, (g, w) in enumerate(zip(got, want)):
            np.testing.assert_array_equal(g, w, err_msg=f"box {k} {kwargs}")


@pytest.fixture(scope="module")
def uneven(tmp_path_factory):
    """A 1300 x 1000 pyramid, whose smallest level (162 x 125) has OpenSlide's
    downsample 8.0123..: only every 81st pixel's level-0 place divides back
    to a whole pixel. Beside it, a PNG of OpenSlide's read of each level."""
    folder = tmp_path_factory.mktemp("uneven")
    gy, gx = np.mgrid[0:1000, 0:1300]
    picture = np.stack([(gx * 7 + gy * 3) % 256, (gx * gx // 37 + gy) % 256, (gx ^ gy) % 256], -1)
    Image.fromarray(picture.astype(np.uint8)).save(folder / "p.png")
    subprocess.run(["vips", "tiffsave", str(folder / "p.png"), str(folder / "pyramid.tif"),
                    "--tile", "--pyramid", "--tile-width", "256", "--tile-height", "256",
                    "--compression", "jpeg", "--Q", "90"], check=True)
    downsamples = []
    with openslide.OpenSlide(str(folder / "pyramid.tif")) as s:
        for level, size in enumerate(s.level_dimensions):
            s.read_region((0, 0), level, size).save(folder / f"level{level}.png")
            downsamples.append(s.level_downsamples[level])
    assert downsamples[3] != 8
    return folder, downsamples


@pytest.mark.parametrize("interpolation", ["nearest", "bicubic"])
def test_every_levels_blocks_are_those_of_openslides_read_of_the_level(uneven, interpolation):
    folder, downsamples = uneven
    edges = [(100, 200, 300, 260), (900, 40, 700, 10), (1250, 900, 1290, 700),
             (-40, 980, 30, 990)]
    for level, downsample in enumerate(downsamples):
        got = swivlet.read_blocks(folder / "pyramid.tif", edges, backend="openslide",
                                  level=level, threads=3, interpolation=interpolation)
        want = swivlet.read_blocks(folder / f"level{level}.png",
                                   [[p / downsample for p in e] for e in edges],
                                   interpolation=interpolation)
        for k, (g, w) in enumerate(zip(got, want)):
            np.testing.assert_array_equal(g, w, err_msg=f"level {level} edge {k}")


def test_the_tool_writes_the_same_blocks_through_openslide(slide, tmp_path):
    (tmp_path / "edges.txt").write_text("".join("%d %d %d %d\n" % e for e in EDGES[:3]))
    for name, args in (("os", ["--picture", slide / "pyramid.tif", "--backend", "openslide"]),
                       ("png", ["--picture", slide / "level0.png"])):
        done = run_tool(*args, "--edges", tmp_path / "edges.txt", "-o", tmp_path / f"{name}%d.ppm")
        assert done.returncode == 0, done.stderr
    for k in range(3):
        np.testing.assert_array_equal(read_ppm(tmp_path / f"os{k}.ppm"),
                                      read_ppm(tmp_path / f"png{k}.ppm"))


def test_refusals_are_one_line(slide, tmp_path):
    broken = tmp_path / "broken.vms"
    broken.write_text("[Virtual Microscope Specimen]\nNoLayers=1\nNoJpegColumns=1\n"
                      "NoJpegRows=1\nImageFile=gone.jpg\nMapFile=gone.jpg\n"
                      "OptimisationFile=gone.opt\n")
    cases = [
        (broken, "auto", "OpenSlide rejects the file: Couldn't open"),
        (broken, "openslide", "OpenSlide rejects the file: Couldn't open"),
        (slide / "level0.png", "openslide", "not a slide format OpenSlide reads"),
    ]
    for path, backend, message in cases:
        with pytest.raises(ValueError, match=message):
            swivlet.read_blocks(path, EDGES[:1], backend=backend)
        done = run_tool("--picture", path, "--backend", backend, *EDGES[0], "-o",
                        tmp_path / "b.png")
        assert done.returncode == 1
        assert done.stderr.count("\n") == 1 and message in done.stderr, done.stderr
    with pytest.raises(ValueError, match="backend must be"):
        swivlet.read_blocks(slide / "pyramid.tif", EDGES[:1], backend="vips")


def test_libtiffs_warnings_while_openslide_reads_are_not_printed(tmp_path):
    """tifffile's shaped description leaves the directory's tags unsorted, which
    libtiff warns of each time OpenSlide opens it."""
    import tifffile
    path = tmp_path / "warned.svs"
    tile = np.zeros((256, 256, 3), np.uint8)
    with tifffile.TiffWriter(path) as t:
        t.write(tile, tile=(128, 128), photometric="rgb",
                description="Aperio Image Library v12.0.0\r\n256x256 |MPP = 0.25")
    for backend in ("auto", "openslide"):
        done = run_tool("--picture", path, "--backend", backend, 10, 10, 50, 30, "-o",
                        tmp_path / "b.png")
        assert done.returncode == 0 and done.stderr == "", (backend, done.stderr)


def test_a_slide_through_openslide_has_the_levels_and_resolution_of_its_own_reading(tmp_path):
    import pickle

    import tifffile
    path = tmp_path / "slide.svs"
    gy, gx = np.mgrid[0:768, 0:1024]
    picture = np.stack([(gx * 3 + gy) & 255, (gy * 5 ^ gx) & 255, ((gx * gy) >> 6) & 255], -1)
    picture = picture.astype(np.uint8)
    head = "Aperio Image Library v12.0.0\r\n"
    level = head + "1024x768 [0,0 1024x768] (128x128) RGB|AppMag = 20|MPP = 0.25"
    options = dict(compression="zlib", photometric="rgb", metadata=None)
    with tifffile.TiffWriter(path) as t:
        t.write(picture, tile=(128, 128), description=level, **options)
        t.write(picture[::8, ::8].copy(), description=head + "thumbnail", **options)
        t.write(picture[::2, ::2].copy(), tile=(128, 128), description=level, **options)
    own = swivlet.Slide(path)
    theirs = pickle.loads(pickle.dumps(swivlet.Slide(path, backend="openslide")))
    assert theirs.backend == "openslide"
    assert theirs.levels == own.levels and len(own.levels) == 2
    assert theirs.mpp == own.mpp == (0.25, 0.25)
    assert theirs.objective_power == own.objective_power == 20
    edges = [(100, 300, 180, 340), (700, 500, 600, 650)]
    for level in (0, 1):
        for a, b in zip(theirs.read_blocks(edges, level=level), own.read_blocks(edges, level=level)):
            np.testing.assert_array_equal(a, b)
    with pytest.raises(ValueError, match="backend must be"):
        swivlet.Slide(path, backend="vips")
    infos = [run_tool("--slide-info", path, *backend) for backend in ([], ["--backend", "openslide"])]
    assert all(done.returncode == 0 for done in infos), [done.stderr for done in infos]
    assert json.loads(infos[0].stdout) == json.loads(infos[1].stdout)
