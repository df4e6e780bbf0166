"""Pyramids: a TIFF's levels (libvips' pages and SubIFDs, an Aperio-style SVS
with JPEG tiles, a thumbnail and a label) listed as OpenSlide lists them, the
blocks of a level equal to the blocks cut from a PNG of OpenSlide's
read_region of that level, the level an asked resolution reads, swivlet.Slide
across spawned processes and threads, and hostile pyramids refused in one
line."""
import concurrent.futures
import io
import json
import multiprocessing
import pickle
import struct
import subprocess

import numpy as np
import openslide
import pytest
import tifffile
from PIL import Image

import swivlet
from conftest import read_ppm, run_tool

WIDTH, HEIGHT = 1300, 1000
EDGES = [(100, 200, 300, 260), (900, 40, 700, 10), (1250, 900, 1290, 700), (-40, 980, 30, 990)]
# A rect box (CX CY W H ANGLE) in level 0's pixels.
RECTS = [(600.0, 500.0, 320.0, 180.0, 30.0), (1200.0, 60.0, 90.0, 400.0, -75.0)]


def source_picture():
    """Smooth colour with fine detail, so that levels differ and nearest
    sampling shows every pixel's place."""
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    return np.stack([(x * 7 + y * 3) % 256, (x * x // 37 + y) % 256, (x ^ y) % 256],
                    -1).astype(np.uint8)


def jpeg_bytes(tile):
    out = io.BytesIO()
    Image.fromarray(np.ascontiguousarray(tile)).save(out, "JPEG", quality=90, subsampling=2)
    return out.getvalue()


def write_svs(path, levels, description_tail="|AppMag = 20|MPP = 0.25"):
    """An Aperio-style SVS: JPEG-tiled levels (tiles made by Pillow, since
    tifffile's own JPEG needs imagecodecs), a stripped thumbnail after level
    0, and a label page."""
    codecs = tifffile.TIFF.COMPRESSORS._codecs
    had = codecs.get(7)
    codecs[7] = lambda data, level=None, **_: jpeg_bytes(np.asarray(data).reshape(
        data.shape[-3:]))
    tiled = dict(tile=(256, 256), compression="jpeg", photometric="ycbcr", subsampling=(2, 2),
                 metadata=None)
    head = "Aperio Image Library Swivlet test\r\n"
    try:
        with tifffile.TiffWriter(path) as t:
            t.write(levels[0], description=head + f"{WIDTH}x{HEIGHT} (256x256) JPEG/RGB Q=90" +
                    description_tail, **tiled)
            thumb = np.asarray(Image.fromarray(levels[0]).resize((130, 100)))
            t.write(thumb, photometric="rgb", metadata=None, description=head + "130x100")
            for level in levels[1:]:
                t.write(level, description=head + "%dx%d" % level.shape[1::-1], **tiled)
            t.write(np.full((60, 80, 3), 200, np.uint8), photometric="rgb", metadata=None,
                    subfiletype=1, description=head + "\nlabel 80x60")
    finally:
        if had is None:
            del codecs[7]
        else:
            codecs[7] = had


@pytest.fixture(scope="module")
def slides(tmp_path_factory):
    folder = tmp_path_factory.mktemp("slides")
    picture = source_picture()
    Image.fromarray(picture).save(folder / "picture.png")
    common = ["--tile", "--pyramid", "--tile-width", "256", "--tile-height", "256",
              "--compression", "jpeg", "--Q", "90", "--xres", "4", "--yres", "4"]
    subprocess.run(["vips", "tiffsave", folder / "picture.png", folder / "pages.tif", *common],
                   check=True)
    subprocess.run(["vips", "tiffsave", folder / "picture.png", folder / "subifd.tif", *common,
                    "--subifd"], check=True)
    half = np.asarray(Image.fromarray(picture).resize((WIDTH // 2, HEIGHT // 2)))
    quarter = np.asarray(Image.fromarray(picture).resize((WIDTH // 4, HEIGHT // 4)))
    write_svs(folder / "slide.svs", [picture, half, quarter])
    return {"pages": folder / "pages.tif", "subifd": folder / "subifd.tif",
            "svs": folder / "slide.svs", "folder": folder}


def slide_info(path):
    done = run_tool("--slide-info", path)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_levels_are_listed_as_openslide_lists_them_with_their_resolution(slides):
    for name, mpp, power in [("pages", (250.0, 250.0), None), ("svs", (0.25, 0.25), 20.0)]:
        info = slide_info(slides[name])
        with openslide.OpenSlide(str(slides[name])) as theirs:
            assert [tuple(l["size"]) for l in info["levels"]] == list(theirs.level_dimensions)
            assert [l["downsample"] for l in info["levels"]] == pytest.approx(
                list(theirs.level_downsamples), rel=1e-12)
        assert all(tuple(l["tile"]) == (256, 256) for l in info["levels"])
        assert (info["mpp"]["x"], info["mpp"]["y"]) == pytest.approx(mpp)
        assert info["objective_power"] == power
        slide = swivlet.Slide(slides[name])
        assert [(l.size, l.tile) for l in slide.levels] == [
            (tuple(l["size"]), tuple(l["tile"])) for l in info["levels"]]
        assert slide.mpp == pytest.approx(mpp) and slide.objective_power == power
    # The SVS's thumbnail and label are no levels; SubIFDs are the pages' levels.
    assert len(slide_info(slides["svs"])["levels"]) == 3
    assert slide_info(slides["subifd"])["levels"] == slide_info(slides["pages"])["levels"]


def level_png(path, level, folder):
    """OpenSlide's read_region of the whole level, as a PNG."""
    with openslide.OpenSlide(str(path)) as theirs:
        size = theirs.level_dimensions[level]
        region = theirs.read_region((0, 0), level, size).convert("RGB")
    out = folder / f"{path.stem}-{level}.png"
    region.save(out)
    return out, theirs_downsample(path, level)


def theirs_downsample(path, level):
    with openslide.OpenSlide(str(path)) as theirs:
        return theirs.level_downsamples[level]


@pytest.mark.parametrize("name", ["pages", "svs"])
def test_blocks_of_a_level_are_those_cut_from_openslides_read_region(slides, name):
    levels = len(slide_info(slides[name])["levels"])
    for level in range(levels):
        png, downsample = level_png(slides[name], level, slides["folder"])
        divided = [[p / downsample for p in e] for e in EDGES]
        for interpolation in ("nearest", "bilinear"):
            ours = swivlet.read_blocks(slides[name], EDGES, level=level, threads=2,
                                       interpolation=interpolation)
            theirs = swivlet.read_blocks(png, divided, interpolation=interpolation)
            for k, (a, b) in enumerate(zip(ours, theirs)):
                np.testing.assert_array_equal(a, b, err_msg=f"level {level} edge {k}")
        boxes = swivlet.read_blocks(slides[name], RECTS, level=level, box_format="rect")
        cut = swivlet.read_blocks(png, [(x / downsample, y / downsample, w / downsample,
                                         h / downsample, a) for x, y, w, h, a in RECTS],
                                  box_format="rect")
        for a, b in zip(boxes, cut):
            np.testing.assert_array_equal(a, b, err_msg=f"level {level} box")


def test_the_tool_cuts_a_levels_block_as_the_module_does_and_says_which(slides, tmp_path):
    edge = EDGES[0]
    out = tmp_path / "block.ppm"
    done = run_tool("--picture", slides["svs"], "--mpp", "1", "-o", out, "--", *edge)
    assert done.returncode == 0, done.stderr
    (block,) = swivlet.read_blocks(slides["svs"], [edge], mpp=1)
    np.testing.assert_array_equal(read_ppm(out), block)
    done = run_tool("--picture", slides["svs"], "--mpp", "1", "--info", "--", *edge)
    info = json.loads(done.stdout)
    assert (info["picture"], info["level"], info["downsample"], info["mpp"]) == (
        {"width": WIDTH, "height": HEIGHT}, 2, 4, 1)
    # The edge block of a level is 2N' + 1 square, N' the divided edge's length.
    assert info["N"] == int(np.hypot(200 / 4, 60 / 4)) and block.shape[0] == 2 * info["N"] + 1
    (written,) = swivlet.write_blocks(slides["svs"], [edge], [tmp_path / "w.png"], mpp=1)
    # The same record but for the angle, a single the tool prints shortest.
    assert {k: written[k] for k in info if k != "angle"} == {
        k: v for k, v in info.items() if k != "angle"}


# Asked resolution -> (level read, its downsample, the output's mpp), on the
# SVS (0.25 um per pixel at 20x, levels 1, 2 and 4).
CHOICES = [
    (["--level", "1"], 1, 2, 0.5),
    (["--mpp", "0.25"], 0, 1, 0.25),
    (["--mpp", "0.5"], 1, 2, 0.5),
    (["--mpp", "0.504"], 1, 2, 0.5),   # 0.8 % finer than asked
    (["--mpp", "0.496"], 1, 2, 0.5),   # 0.8 % coarser: still that level, as it stands
    (["--mpp", "0.999"], 2, 4, 1.0),
    (["--magnification", "20"], 0, 1, 0.25),
    (["--magnification", "10"], 1, 2, 0.5),
    (["--magnification", "5.04"], 2, 4, 1.0),
]


def test_an_asked_resolution_reads_the_level_within_one_percent(slides):
    for asked, level, downsample, mpp in CHOICES:
        done = run_tool("--picture", slides["svs"], *asked, "--info", "--", *EDGES[0])
        assert done.returncode == 0, (asked, done.stderr)
        info = json.loads(done.stdout)
        assert (info["level"], info["downsample"], info["mpp"]) == pytest.approx(
            (level, downsample, mpp)), asked
        key = asked[0][2:]
        value = int(asked[1]) if key == "level" else float(asked[1])
        written = swivlet.write_blocks(slides["svs"], [EDGES[0]], [slides["folder"] / "c.png"],
                                       **{key: value})
        assert (written[0]["level"], written[0]["mpp"]) == pytest.approx((level, mpp))


def test_requests_a_picture_cannot_answer_are_usage_errors(slides, picture_png):
    _, png = picture_png
    cases = [
        (slides["svs"], ["--level", "3"], "no level 3 (the slide has levels 0 to 2)"),
        (png, ["--mpp", "0.5"], "the slide does not say its microns per pixel"),
        (slides["pages"], ["--magnification", "10"],
         "the slide does not say its scanner's objective power"),
        (slides["svs"], ["--mpp", "0.25", "--level", "0"], "give one"),
    ]
    for path, asked, words in cases:
        done = run_tool("--picture", path, *asked, "--info", "--", *EDGES[0])
        assert done.returncode == 2 and words in done.stderr, (asked, done.stderr)
        assert done.stderr.count("\n") == 1
        key = asked[0][2:]
        with pytest.raises(ValueError, match="give one" if len(asked) > 2 else None) as raised:
            swivlet.read_blocks(path, [EDGES[0]], **({"mpp": 0.25, "level": 0} if len(asked) > 2
                                                     else {key: float(asked[1])
                                                           if key != "level" else int(asked[1])}))
        assert words in str(raised.value)


def test_between_levels_the_finer_level_is_resampled_as_its_scale_says(slides, tmp_path):
    """--mpp 0.7 (and mpp=0.7) reads level 1 (0.5 um) at --scale 0.5 / 0.7,
    antialiased: the block and box --scale cuts from a PNG of that level."""
    png, downsample = level_png(slides["svs"], 1, tmp_path)
    scale = repr(downsample / (0.7 / 0.25))
    edge, rect = EDGES[0], ["600", "500", "320", "180", "30"]
    runs = [(["--mpp", "0.7", "--", *edge], ["--scale", scale, "--", *[p // 2 for p in edge]]),
            (["--mpp", "0.7", "--rect", "--", *rect],
             ["--scale", scale, "--rect", "--", "300", "250", "160", "90", "30"])]
    modules = [swivlet.read_blocks(slides["svs"], [edge], mpp=0.7)[0],
               swivlet.read_blocks(slides["svs"], [tuple(map(float, rect))], mpp=0.7,
                                   box_format="rect")[0]]
    for (ours, theirs), module in zip(runs, modules):
        a, b = tmp_path / "a.ppm", tmp_path / "b.ppm"
        done = run_tool("--picture", slides["svs"], "-o", a, *ours)
        assert done.returncode == 0, done.stderr
        done = run_tool("--picture", png, "-o", b, *theirs)
        assert done.returncode == 0, done.stderr
        np.testing.assert_array_equal(read_ppm(a), read_ppm(b))
        np.testing.assert_array_equal(module, read_ppm(a))
        info = json.loads(run_tool("--picture", slides["svs"], "--info", *ours).stdout)
        samples = info["box"]["samples"] if "box" in info else info["samples"]
        assert (info["level"], info["mpp"], samples) == (1, 0.7, [2, 2])
    (written,) = swivlet.write_blocks(slides["svs"], [edge], [tmp_path / "w.ppm"], mpp=0.7)
    np.testing.assert_array_equal(read_ppm(tmp_path / "w.ppm"), modules[0])
    assert (written["scale"], written["samples"]) == (float(scale), (2, 2))
    # An --edges batch scales no block, so it reads no level between resolutions.
    edges = tmp_path / "edges.txt"
    edges.write_text("100 200 300 260\n")
    done = run_tool("--picture", slides["svs"], "--mpp", "0.7", "--edges", edges, "--info")
    assert done.returncode == 2 and "no level is within 1 % of it" in done.stderr


def read_in_child(slide):
    """What a spawned process reads of a pickled Slide."""
    return slide.levels, slide.read_blocks(EDGES, mpp=0.5, threads=1)


def test_a_slide_pickles_as_its_path_and_reads_again_in_spawned_processes(slides):
    slide = swivlet.Slide(slides["svs"])
    expected = read_in_child(slide)
    copy = pickle.loads(pickle.dumps(slide))
    assert copy._info is None and copy.path == str(slides["svs"])
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.map(read_in_child, [slide, copy, slide])
    for levels, blocks in results:
        assert levels == expected[0]
        for a, b in zip(blocks, expected[1]):
            np.testing.assert_array_equal(a, b)


def test_threads_reading_one_slide_get_the_blocks_one_thread_gets(slides):
    slide = swivlet.Slide(slides["pages"])
    jobs = [(level, EDGES[k:] + EDGES[:k]) for level in range(3) for k in range(4)]
    expected = [slide.read_blocks(edges, level=level, threads=1) for level, edges in jobs]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        got = list(pool.map(lambda job: slide.read_blocks(job[1], level=job[0], threads=1), jobs))
    for a_list, b_list in zip(got, expected):
        for a, b in zip(a_list, b_list):
            np.testing.assert_array_equal(a, b)


def tiled(width, height):
    return dict(data=np.zeros((height, width, 3), np.uint8), tile=(16, 16), photometric="rgb",
                metadata=None)


def subifd_file(path, count=1):
    """A 64 x 64 tiled page with `count` SubIFD levels; the offsets of page 0
    and of its SubIFD tag's value."""
    with tifffile.TiffWriter(path) as t:
        t.write(**tiled(64, 64), subifds=count)
        for k in range(count):
            t.write(**tiled(max(1, 32 >> k), max(1, 32 >> k)), subfiletype=1)
    with tifffile.TiffFile(path) as f:
        page = f.pages[0]
        return page.offset, page.tags["SubIFDs"].valueoffset


def hostile(folder):
    """Each hostile pyramid and the words of its one line."""
    made = []
    larger = folder / "larger.tif"
    with tifffile.TiffWriter(larger) as t:
        t.write(**tiled(64, 64))
        t.write(**tiled(128, 48))
    made.append((larger, "level 1 of 128 x 48 pixels is larger than level 0's 64 x 64"))

    loop = folder / "loop.tif"
    first, at = subifd_file(loop)
    data = bytearray(loop.read_bytes())
    data[at:at + 4] = struct.pack("<I", first)  # the SubIFD is page 0 itself
    loop.write_bytes(bytes(data))
    made.append((loop, "SubIFD 0 loops back to a directory already read"))

    missing = folder / "missing.tif"
    _, at = subifd_file(missing)
    data = bytearray(missing.read_bytes())
    data[at:at + 4] = struct.pack("<I", len(data) + 4096)  # past the file's end
    missing.write_bytes(bytes(data))
    made.append((missing, "SubIFD 0 cannot be read"))

    many = folder / "many.tif"
    subifd_file(many, 70)
    made.append((many, "a pyramid of 71 levels (at most 64 are read)"))

    for mpp in ("1e300", "0", "-3", "nan"):
        absurd = folder / f"absurd-{mpp}.svs"
        write_svs(absurd, [source_picture()[:300, :300]], f"|AppMag = 20|MPP = {mpp}")
        made.append((absurd, "microns per pixel is no resolution"))
    return made


def test_hostile_pyramids_are_refused_in_one_line(tmp_path):
    for path, words in hostile(tmp_path):
        done = run_tool("--slide-info", path)
        assert done.returncode == 1, (path.name, done.stdout)
        assert words in done.stderr and done.stderr.count("\n") == 1, (path.name, done.stderr)
        with pytest.raises(ValueError, match=words.replace("(", r"\(").replace(")", r"\)")):
            swivlet.Slide(path).levels
        done = run_tool("--picture", path, "--level", "0", "--info", "--", *EDGES[0])
        assert done.returncode == 1 and done.stderr.count("\n") == 1, (path.name, done.stderr)
        # The picture itself is still read without a level asked for.
        assert run_tool("--picture", path, "--info", "--", *EDGES[0]).returncode == 0
