"""swivlet.torch's datasets give read_blocks's patches and geometry, whether a
picture is kept decoded or read again for each patch; they pickle as their
paths; the cache keeps its bounds; bad sources fail with the module's
messages naming the item; decoding lets other Python threads run; and the
package imports without PyTorch, swivlet.torch only with it."""
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest
import torch
from PIL import Image

import swivlet
from swivlet.torch import PictureCache, RandomRotatedPatches, RotatedPatches
from swivlet.torch.pictures import Picture
from conftest import pyramid_tiff, random_picture

# Boxes of each format, some leaving the picture.
BOXES = {
    "edge": [(10, 40, 30, 35), (70, 5, 90, 30), (2, 2, 3, 80)],
    "rect": [(40, 30, 20, 12, 33.5), (75, 55, 30, 30, -170), (5, 5, 9, 7, 0)],
    "quad": [(10, 10, 40, 15, 35, 40, 8, 30), (60, 0, 100, 20, 80, 70, 50, 50)],
}


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    """A PNG with alpha, a JPEG turned by its Exif orientation, and a tiled
    TIFF (read by region): the three ways a picture is read."""
    folder = tmp_path_factory.mktemp("pictures")
    rgba = random_picture(61, 83, channels=4, seed=2)
    Image.fromarray(rgba).save(folder / "alpha.png")
    exif = Image.Exif()
    exif[0x0112] = 6
    Image.fromarray(random_picture(50, 70, seed=3)).save(folder / "turned.jpg", exif=exif)
    Image.fromarray(random_picture(64, 90, seed=4)).save(folder / "tiled.png")
    subprocess.run(["vips", "tiffsave", str(folder / "tiled.png"), str(folder / "tiled.tif"),
                    "--tile", "--tile-width", "16", "--tile-height", "16"], check=True)
    return [folder / "alpha.png", folder / "turned.jpg", folder / "tiled.tif"]


def assert_items_are_read_blocks(items, path, boxes, **keywords):
    blocks, geometry = swivlet.read_blocks(path, boxes, return_geometry=True, **keywords)
    assert len(items) == len(blocks)
    for (patch, got), block, want in zip(items, blocks, geometry):
        assert patch.dtype == torch.uint8
        np.testing.assert_array_equal(patch.permute(1, 2, 0).numpy(), block)
        np.testing.assert_array_equal(got["matrix"].numpy(), want["matrix"])
        np.testing.assert_array_equal(got["mask"].numpy(), want["mask"])
        assert got["source"] == os.fspath(path)


@pytest.mark.parametrize("kept", [True, False], ids=["decoded-whole", "read-each-time"])
@pytest.mark.parametrize("interpolation", ["nearest", "bilinear", "bicubic"])
@pytest.mark.parametrize("fill", [None, 7, "#102030", "transparent"])
def test_patches_are_read_blocks_s(pictures, kept, interpolation, fill):
    for path in pictures:
        for box_format, boxes in BOXES.items():
            keywords = dict(interpolation=interpolation, fill=fill, box_format=box_format)
            dataset = RotatedPatches(path, boxes, max_bytes=(1 << 30) if kept else 0, **keywords)
            # Twice over: kept, every box is cut from the decoded picture too.
            items = [dataset[k] for _ in range(2) for k in range(len(dataset))]
            assert_items_are_read_blocks(items, path, boxes * 2, **keywords)
            assert (dataset.cache.nbytes > 0) == kept


def test_one_source_per_box_and_float_patches(pictures):
    boxes = [BOXES["rect"][k % 3] for k in range(6)]
    sources = [pictures[k % 3] for k in range(6)]
    dataset = RotatedPatches(sources, boxes, box_format="rect", orientation="ignore",
                             dtype=torch.float32)
    assert len(dataset.pictures) == 3
    for k, (patch, geometry) in enumerate(dataset):
        [block] = swivlet.read_blocks(sources[k], [boxes[k]], box_format="rect",
                                      orientation="ignore")
        assert patch.dtype == torch.float32 and geometry["source"] == os.fspath(sources[k])
        torch.testing.assert_close(patch, torch.from_numpy(block).permute(2, 0, 1) / 255.0,
                                   rtol=0, atol=0)
    with pytest.raises(IndexError):
        dataset[6]


@pytest.fixture(scope="module")
def pyramid(tmp_path_factory):
    """A Slide of 200 x 150, 100 x 75, 50 x 37 ... pixels, 250 microns a pixel
    (4 a millimetre) at full resolution."""
    path = pyramid_tiff(random_picture(150, 200, seed=8),
                        tmp_path_factory.mktemp("pyramid") / "p.tif", "--xres", 4, "--yres", 4)
    slide = swivlet.Slide(path)
    assert [level.size for level in slide.levels][:3] == [(200, 150), (100, 75), (50, 37)]
    assert slide.mpp == (250.0, 250.0)
    return slide


def counted_reads(monkeypatch):
    """The boxes of each read_blocks call made from now on."""
    calls = []
    read_blocks = swivlet.read_blocks

    def counted(source, boxes, **keywords):
        calls.append(len(boxes))
        return read_blocks(source, boxes, **keywords)

    monkeypatch.setattr(swivlet, "read_blocks", counted)
    return calls


def test_a_slide_s_levels_are_read_blocks_s_a_batch_in_one_read(pyramid, monkeypatch):
    """A Slide's patches at a level or a resolution are read by read_blocks
    each time, the boxes of a DataLoader's batch in one read."""
    boxes = [(60, 50, 40, 30, 20), (190, 140, 30, 30, -75), (5, 5, 20, 10, 0),
             (100, 75, 16, 16, 45), (150, 20, 24, 40, 190)]
    for keywords in ({"level": 1}, {"mpp": 500.0}, {"mpp": 700.0}, {}):
        dataset = RotatedPatches(pyramid, boxes, box_format="rect", **keywords)
        loader = torch.utils.data.DataLoader(dataset, batch_size=3, collate_fn=list)
        reads = counted_reads(monkeypatch)
        items = [item for _ in range(2) for batch in loader for item in batch]
        # Without a level the picture is decoded whole from its third cut on.
        assert reads == ([3, 2] if keywords == {} else [3, 2, 3, 2]), keywords
        monkeypatch.undo()
        assert_items_are_read_blocks(items, pyramid.path, boxes * 2, box_format="rect",
                                     **keywords)
        assert (dataset.cache.nbytes > 0) == (keywords == {})
    assert items[0][0].shape == (3, 30, 40)


# The level keywords, and the side of a patch's pixel in level 0's pixels on
# the pyramid, and whether the level is read as it stands.
LEVEL_CASES = [
    ({"level": 1}, 2.0, True),
    ({"level": 2}, (200 / 50 + 150 / 37) / 2, True),  # the mean of across and down
    ({"mpp": 500.0}, 2.0, True),  # level 1's resolution
    ({"mpp": 700.0}, 2.8, False),  # between levels 1 and 2: level 1 resampled
]


@pytest.mark.parametrize("keywords,pixel,as_it_stands", LEVEL_CASES)
def test_random_patches_of_a_level_are_out_size_at_its_resolution(pyramid, keywords, pixel,
                                                                   as_it_stands):
    """Centres and boxes in level 0's pixels, each patch out_size at the level
    or resolution asked: read_blocks's patch of its box at out_size, and at a
    scale of 1 on a level read as it stands, the level's own samples."""
    cut = dict(box_format="rect", angle_convention="ccw-degrees", interpolation="bilinear")
    for source, scale in ((pyramid, (1, 1.5)), (pyramid.path, 1)):
        dataset = RandomRotatedPatches(source, out_size=(12, 16), scale=scale, seed=3,
                                       within=(40, 30, 160, 120), interpolation="bilinear",
                                       **keywords)
        items = [dataset.item(i) for i in range(10)]
        boxes = [tuple(geometry["box"].tolist()) for _, geometry in items]
        assert_items_are_read_blocks(items, pyramid.path, boxes, out_size=(16, 12), **cut,
                                     **keywords)
        for (patch, _), (cx, cy, width, height, _) in zip(items, boxes):
            assert patch.shape == (3, 12, 16)
            assert 40 <= cx <= 160 and 30 <= cy <= 120
            assert width / 16 == pytest.approx(height / 12)
            assert pixel * 0.999999 <= width / 16 <= pixel * (1.5 if scale != 1 else 1.000001)
        if scale == 1 and as_it_stands:
            assert_items_are_read_blocks(items, pyramid.path, boxes, **cut, **keywords)


def test_random_patches_are_read_blocks_s_and_take_real_context(pictures):
    path = pictures[0]
    # Centres at least a patch's half-diagonal in from every side: no patch
    # leaves the picture, so none shows the fill.
    inside = RandomRotatedPatches([path], out_size=(12, 16), within=(10, 10, 73, 51), seed=5,
                                  interpolation="bilinear", fill=(255, 0, 255))
    anywhere = RandomRotatedPatches(path, out_size=(12, 16), seed=5, interpolation="bilinear",
                                    fill=(255, 0, 255), max_bytes=0)
    for dataset, always_inside in ((inside, True), (anywhere, False)):
        items = [dataset.item(i) for i in range(30)]
        boxes = [tuple(geometry["box"].tolist()) for _, geometry in items]
        assert_items_are_read_blocks(items, path, boxes, interpolation="bilinear",
                                     fill=(255, 0, 255), box_format="rect",
                                     angle_convention="ccw-degrees")
        for patch, geometry in items:
            assert patch.shape == (3, 12, 16)
            assert bool(geometry["mask"].all()) or not always_inside
        assert len({box for box in boxes}) == 30
    assert not all(bool(g["mask"].all()) for _, g in (anywhere.item(i) for i in range(200)))


def test_scaled_random_patches_are_read_blocks_s_at_out_size(pictures):
    dataset = RandomRotatedPatches(pictures[0], out_size=(8, 12), scale=(0.5, 3), seed=4)
    items = [dataset.item(i) for i in range(20)]
    boxes = [tuple(geometry["box"].tolist()) for _, geometry in items]
    assert_items_are_read_blocks(items, pictures[0], boxes, box_format="rect",
                                 angle_convention="ccw-degrees", out_size=(12, 8))
    assert dataset.cache.nbytes > 0
    widths = [box[2] for box in boxes]
    assert 6 <= min(widths) < 12 < max(widths) <= 36
    assert all(patch.shape == (3, 8, 12) for patch, _ in items)


def test_random_centres_lie_in_the_mask_s_cells(pictures):
    mask = np.zeros((4, 5), bool)
    mask[1, 3] = mask[3, 0] = True
    dataset = RandomRotatedPatches(pictures[:2], out_size=8, within=[mask, (0, 0, 5, 5)],
                                   seed=9)
    width, height = 83, 61
    for i in range(40):
        source, (cx, cy, w, h, angle) = dataset.box(i)
        assert (w, h) == (8, 8) and -180 <= angle <= 180
        if source == 0:
            assert mask[int(cy * 4 / height), int(cx * 5 / width)]
        else:
            assert 0 <= cx <= 5 and 0 <= cy <= 5


def test_datasets_pickle_as_their_paths_and_open_afresh(pictures):
    random = RandomRotatedPatches(pictures, out_size=10, seed=1)
    mapped = RotatedPatches(pictures[1], BOXES["edge"])
    for dataset, first in ((random, lambda d: d.item(3)), (mapped, lambda d: d[2])):
        patch, _ = first(dataset)
        for _ in range(2):
            assert torch.equal(first(dataset)[0], patch)
        assert dataset.cache.nbytes > 0
        data = pickle.dumps(dataset)
        assert len(data) < 4000
        copy = pickle.loads(data)
        assert len(copy.cache) == 0
        assert torch.equal(first(copy)[0], patch)


# Pictures of 1800, 3600, 6000 and 10800 bytes decoded. Each row cuts from them
# in its order under its bounds and names those held after each cut, the
# least recently used first: in capitals those held decoded, in small letters
# those held by their size alone (cut from less than twice, or too large for
# max_bytes).
CACHE_CASES = [
    # max_pictures, max_bytes, the order of cutting, held after each cut
    (2, 1 << 20, "AAABCA", ["a", "a", "A", "Ab", "bc", "ca"]),
    (4, 1 << 20, "ABABAB", ["a", "ab", "ba", "ab", "bA", "AB"]),
    (4, 9600, "AAABBBCCCDDDD",
     ["a", "a", "A", "Ab", "Ab", "AB", "ABc", "ABc", "BC", "BCd", "BCd", "BCd", "BCd"]),
    (3, 5400, "AAABBBA", ["a", "a", "A", "Ab", "Ab", "AB", "BA"]),
    (2, 0, "AAAB", ["a", "a", "a", "ab"]),
]


@pytest.mark.parametrize("max_pictures,max_bytes,order,held", CACHE_CASES)
def test_the_cache_keeps_its_bounds(tmp_path, max_pictures, max_bytes, order, held):
    pictures = {}
    for name, (height, width) in zip("ABCD", [(20, 30), (30, 40), (40, 50), (60, 60)]):
        path = tmp_path / (name + ".png")
        Image.fromarray(random_picture(height, width, seed=len(pictures))).save(path)
        pictures[name] = Picture(path)
    names = {p.key(): name for name, p in pictures.items()}
    cache = PictureCache(max_pictures, max_bytes)
    for name, want in zip(order, held):
        [patch], _ = cache.cut(pictures[name], [(1, 2, 12, 9)], {"interpolation": "bilinear"})
        [block] = swivlet.read_blocks(pictures[name].path, [(1, 2, 12, 9)],
                                      interpolation="bilinear")
        np.testing.assert_array_equal(patch, block)
        got = "".join(names[key].lower() if opened.pixels is None else names[key]
                      for key, opened in cache.held())
        assert got == want
        assert len(cache) <= max_pictures and cache.nbytes <= max_bytes


def test_bad_sources_fail_with_the_module_s_messages_naming_the_item(pictures, pyramid,
                                                                   tmp_path):
    damaged = tmp_path / "damaged.png"
    damaged.write_bytes(open(pictures[0], "rb").read()[:200])
    missing = tmp_path / "missing.jpg"
    dataset = RotatedPatches([pictures[0], missing, damaged], BOXES["edge"])
    assert torch.is_tensor(dataset[0][0])
    with pytest.raises(FileNotFoundError, match=r"item 1: .*%s" % missing.name):
        dataset[1]
    with pytest.raises(ValueError) as raised:
        dataset[2]
    with pytest.raises(ValueError) as module_s:
        swivlet.read_blocks(damaged, BOXES["edge"][2:])
    assert str(raised.value) == "item 2: " + str(module_s.value)
    random = RandomRotatedPatches([missing], out_size=4)
    with pytest.raises(FileNotFoundError, match="item 7: "):
        random.item(7)
    # Items cut together, a picture's patches at once: the failure names the
    # first item from the damaged picture.
    random = RandomRotatedPatches([pictures[0], damaged], out_size=4, seed=2)
    first_damaged = next(i for i in range(3, 20) if random.box(i)[0] == 1)
    with pytest.raises(ValueError, match="item %d: %s: " % (first_damaged, damaged)):
        random.items(3, 20)
    # A Slide is read by its backend, which cannot read this pyramid.
    through = RotatedPatches(swivlet.Slide(pyramid.path, backend="openslide"), BOXES["edge"])
    with pytest.raises(ValueError) as raised:
        through[0]
    with pytest.raises(ValueError) as module_s:
        swivlet.read_blocks(pyramid.path, BOXES["edge"][:1], backend="openslide")
    assert str(raised.value) == "item 0: " + str(module_s.value).replace("edge 0: ", "")
    random = RandomRotatedPatches(pyramid, out_size=4, magnification=10)
    with pytest.raises(ValueError, match="item 2: .*magnification=10: the slide does not say "
                       "its scanner's objective power"):
        random.item(2)
    for max_bytes in (0, 1 << 30):
        too_big = RotatedPatches(pictures[0], [(1, 1, 5, 5), (0, 0, 20000, 30000)],
                                 max_bytes=max_bytes)
        with pytest.raises(ValueError) as raised:
            too_big[1]
        with pytest.raises(ValueError) as module_s:
            swivlet.straighten(np.zeros((2, 2, 3), np.uint8), (0, 0, 20000, 30000))
        assert str(raised.value) == "item 1: " + str(module_s.value)


@pytest.mark.parametrize("make,message", [
    (lambda p: RotatedPatches([p, 3], [(1, 2, 3, 4)] * 2), "source 1: a source must be a path .* or a swivlet.Slide"),
    (lambda p: RotatedPatches([p, p], [(1, 2, 3, 4)] * 3), "2 sources for 3 boxes"),
    (lambda p: RotatedPatches(p, [(1, 2, 3, 4)], colour=1), "unexpected keyword colour"),
    (lambda p: RotatedPatches(p, [(1, 2, 3, 4)], dtype=torch.int16), "dtype must be"),
    (lambda p: RandomRotatedPatches(p, out_size=0), "out_size must be"),
    (lambda p: RandomRotatedPatches(p, out_size=4, box_format="quad"), "rotated rectangles"),
    (lambda p: RandomRotatedPatches(p, out_size=4, angles=(5, -5)), "angles must be"),
    (lambda p: RandomRotatedPatches(p, out_size=4, within=np.zeros((2, 2), bool)), "no True"),
    (lambda p: RandomRotatedPatches(p, out_size=4, within=(5, 5, 5, 9)), "x0 < x1"),
    (lambda p: RandomRotatedPatches(p, out_size=4, seed=-1), "seed must be"),
    (lambda p: PictureCache(0), "max_pictures must be"),
])
def test_bad_arguments_are_refused_when_the_dataset_is_made(pictures, make, message):
    with pytest.raises((TypeError, ValueError), match=message):
        make(pictures[0])


# A dataset's patches from a FIFO, opened once for each: the first two read
# the file, the third decodes the picture whole. This thread sees the reading
# thread wait for a writer at each opening, and the second time also wait on
# the pipe in the midst of the decoding, and goes on running Python, which a
# GIL held by the opening or the decoding would stop for good.
FIFO_PATCHES = r"""
import os, sys, threading
import numpy as np
import swivlet
from swivlet.torch import RotatedPatches
fifo, picture = sys.argv[1], sys.argv[2]
data = open(picture, "rb").read()
dataset = RotatedPatches(fifo, [[2, 2, 90, 50]])
got = []
written = [threading.Event(), threading.Event()]

def read():
    for each in written:
        got.append(dataset[0])
        each.wait()  # the writer's end closed, so the next opening waits anew
    got.append(dataset[0])

reader = threading.Thread(target=read)
reader.start()
where = f"/proc/self/task/{reader.native_id}/wchan"

def wait_for(*sleeps):
    while not open(where).read().endswith(sleeps):
        assert reader.is_alive(), "the patches were made before they waited on " + sleeps[0]
        os.sched_yield()

for each in written:
    wait_for("wait_for_partner")
    try:
        with open(fifo, "wb") as writer:
            writer.write(data)
    except BrokenPipeError:
        pass  # read_blocks reads no further than the patch's rows
    each.set()
print("ran while the picture was opened", flush=True)
wait_for("wait_for_partner")
with open(fifo, "wb") as writer:
    writer.write(data[:len(data) // 2])
    writer.flush()
    wait_for("pipe_read")
    assert dataset.cache.nbytes == 0
    print("ran while the picture was decoded", flush=True)
    writer.write(data[len(data) // 2:])
reader.join()
[want] = swivlet.read_blocks(picture, [[2, 2, 90, 50]])
assert dataset.cache.nbytes > 0
for patch, _ in got:
    assert np.array_equal(patch.permute(1, 2, 0).numpy(), want)
"""


def test_opening_and_decoding_a_picture_stop_no_other_python_thread(tmp_path):
    picture = tmp_path / "picture.jpg"
    Image.fromarray(random_picture(300, 400, seed=6)).save(picture, quality=95)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    # The run is ordered by its handshakes alone; the limit only ends a run in
    # which every Python thread has stopped, which would otherwise never end.
    try:
        done = subprocess.run([sys.executable, "-c", FIFO_PATCHES, str(fifo), str(picture)],
                              capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        pytest.fail("every Python thread stopped while a picture was opened or decoded")
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ran while the picture was opened\nran while the picture was decoded\n"


def test_swivlet_imports_without_torch_and_swivlet_torch_says_it_needs_it():
    hidden = "import sys; sys.modules['torch'] = None; import swivlet; "
    done = subprocess.run([sys.executable, "-c", hidden + "print('torch' in sys.modules and "
                           "sys.modules['torch'] is not None)"], capture_output=True, text=True)
    assert done.returncode == 0 and done.stdout == "False\n", done.stderr
    done = subprocess.run([sys.executable, "-c", hidden + "import swivlet.torch"],
                          capture_output=True, text=True)
    assert done.returncode != 0
    assert "ImportError: swivlet.torch needs PyTorch (Debian: python3-torch)" in done.stderr
