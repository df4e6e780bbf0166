"""A record's per-picture options: a key named as one of write_blocks's keyword
arguments goes to it as given; a key that is neither a field nor such an
option, an option this write_blocks does not take, or a value it would refuse,
is a usage error naming the line. Run in this process, on the workers' own
task function."""
import subprocess

import pytest

import swivlet
from conftest import ROTATE
from swivlet.cluster import ManifestError
from swivlet.cluster.blocks_task import make_blocks
from swivlet.cluster.manifest import RECORD_OPTIONS, check_record

EDGES = [[10, 10, 40, 30], [60, 20, 35, 50]]


def run_tool(*args):
    return subprocess.run([ROTATE, "-q", *map(str, args)], capture_output=True, text=True,
                          check=False)


def record(**options):
    return {"picture": "base.jpg", "edges": EDGES, "output": "out/b-%d.jpg", **options}


@pytest.mark.parametrize("options, words", [
    ({"fil": 0}, 'unknown key "fil"'),
    ({"threads": 4}, 'unknown key "threads"'),  # the cluster's to choose, not a record's
    ({"quality": 50, "colour": "red"}, 'unknown key "colour"'),
])
def test_keys_that_are_no_option_are_usage_errors(tmp_path, options, words):
    with pytest.raises(ManifestError) as caught:
        check_record(record(**options), 7, str(tmp_path))
    assert caught.value.line == 7 and words in str(caught.value)


def test_an_option_this_write_blocks_does_not_take_is_refused_and_one_it_takes_goes_to_it(
        tmp_path, monkeypatch):
    # "page" stands for any option: refused while write_blocks has no such
    # argument, passed on once it has.
    assert "page" in RECORD_OPTIONS

    def without_page(source, edges, outputs, *, threads=None, quality=90):
        raise AssertionError("never called")

    monkeypatch.setattr(swivlet, "write_blocks", without_page)
    with pytest.raises(ManifestError) as caught:
        check_record(record(page=2), 3, str(tmp_path))
    assert 'option "page" is not taken' in str(caught.value)

    seen = []

    def stand_in(source, edges, outputs, *, threads=None, quality=90, page=0):
        seen.append((source, list(edges), list(outputs), threads, quality, page))
        return swivlet.WrittenBlocks([{"output": o, "inside": 1} for o in outputs], 50, 50)

    monkeypatch.setattr(swivlet, "write_blocks", stand_in)
    picture = check_record(record(page=2, quality=70), 3, str(tmp_path))
    assert picture.options == {"page": 2, "quality": 70}
    make_blocks([(picture.path, [(e, picture.output(k)) for k, e in enumerate(picture.edges)],
                  picture.options)])
    assert seen == [(str(tmp_path / "base.jpg"), [tuple(e) for e in EDGES],
                     [str(tmp_path / "out" / f"b-{k}.jpg") for k in range(2)], 1, 70, 2)]


def test_quality_reaches_the_files_as_the_tools_quality_does(dataset, tmp_path):
    picture = check_record(record(quality=35), 1, str(dataset.folder))
    picture.output_pattern = str(tmp_path / "ours-%d.jpg")
    [[(info, error)]] = make_blocks([(picture.path, [(EDGES[0], picture.output(0))],
                                      picture.options)])
    assert error is None and info["inside"] > 0
    done = run_tool("--picture", dataset.folder / "base.jpg", "-o", tmp_path / "tool.jpg",
                    "--quality", 35, "--", *EDGES[0])
    assert done.returncode == 0, done.stderr
    ours = (tmp_path / "ours-0.jpg").read_bytes()
    assert ours == (tmp_path / "tool.jpg").read_bytes()
    default = tmp_path / "default.jpg"
    assert run_tool("--picture", dataset.folder / "base.jpg", "-o", default, "--",
                    *EDGES[0]).returncode == 0
    assert ours != default.read_bytes()  # the quality made a difference


# (option, value, taken); a value refused names the option and what it takes.
VALUES = [
    ("quality", 1, True), ("quality", 100, True), ("quality", "high", False),
    ("quality", 0, False), ("quality", 101, False), ("quality", 80.0, False),
    ("quality", True, False),  # JSON's true is no number
    ("interpolation", "bicubic", True), ("interpolation", "Nearest", False),
    ("interpolation", None, False),
    ("fill", "#00ff00", True), ("fill", "00FF00", True), ("fill", "transparent", True),
    ("fill", "red", False), ("fill", "#00ff0", False), ("fill", 255, False),
    ("orientation", "ignore", True), ("orientation", "turn", False),
    ("page", 0, True), ("page", 2.0, False), ("page", -1, False), ("page", 2**31, False),
    ("max_megapixels", None, True), ("max_megapixels", 1, True), ("max_megapixels", 0.5, True),
    ("max_megapixels", 0, False), ("max_megapixels", 4e-7, False), ("max_megapixels", 2e9, False),
    ("max_megapixels", "5", False),
    ("level", 0, True), ("level", None, True), ("level", -1, False), ("level", 1.0, False),
    ("mpp", None, True), ("mpp", 0, False), ("mpp", "0.5", False), ("mpp", float("inf"), False),
    ("magnification", None, True), ("magnification", -20, False),
    ("magnification", True, False),
]


@pytest.mark.parametrize("option, value, taken", VALUES,
                         ids=[f"{o}={v!r}" for o, v, _ in VALUES])
def test_option_values_are_checked_before_any_work(dataset, tmp_path, option, value, taken):
    given = record(**{option: value}, output="out/b-%d.png")
    if not taken:
        with pytest.raises(ManifestError) as caught:
            check_record(given, 4, str(dataset.folder))
        assert caught.value.line == 4 and str(caught.value).startswith(f'4: "{option}" takes ')
        return
    # A value taken makes its blocks on a worker: the check lets nothing through
    # that write_blocks would refuse.
    picture = check_record(given, 4, str(dataset.folder))
    picture.output_pattern = str(tmp_path / "b-%d.png")
    [results] = make_blocks([(picture.path, [(e, picture.output(k)) for k, e in
                                             enumerate(picture.edges)], picture.options)])
    assert [error for _, error in results] == [None, None]


def test_a_transparent_fill_needs_png_outputs(tmp_path):
    check_record(record(fill="transparent", output="out/b-%d.PNG"), 1, str(tmp_path))
    with pytest.raises(ManifestError, match="transparent .* needs PNG output"):
        check_record(record(fill="transparent"), 1, str(tmp_path))


def test_a_picture_whose_options_fail_on_the_worker_fails_its_own_edges_only(dataset, tmp_path):
    # Past the check (another client's records, say): the task's other pictures are made.
    jobs = [(EDGES[0], str(tmp_path / "a-0.png"))]
    [[(_, refused)], [(info, made)]] = make_blocks([
        (str(dataset.folder / "base.jpg"), jobs, {"quality": "high"}),
        (str(dataset.folder / "rgb.png"), [(EDGES[0], str(tmp_path / "b-0.png"))], {})])
    assert refused[0] == "picture" and made is None and info["inside"] > 0


def test_a_record_reads_a_pyramids_level_by_its_resolution_as_the_tool_does(dataset, tmp_path):
    # base.jpg as a libvips pyramid at 2 pixels a millimetre: level 1 is 1000 um a pixel.
    slide = tmp_path / "slide.tif"
    subprocess.run(["vips", "tiffsave", str(dataset.folder / "base.jpg"), str(slide), "--tile",
                    "--pyramid", "--tile-width", "32", "--tile-height", "32", "--xres", "2",
                    "--yres", "2"], check=True)
    for key, value in [("mpp", 1000), ("level", 1)]:
        picture = check_record(record(picture="slide.tif", output="ours-%d.png", **{key: value}),
                               1, str(tmp_path))
        [[(info, error)]] = make_blocks([(picture.path, [(EDGES[0], picture.output(0))],
                                          picture.options)])
        assert error is None and (info["level"], info["mpp"]) == (1, 1000)
        done = run_tool("--picture", slide, "--" + key, value, "-o", tmp_path / "tool.png", "--",
                        *EDGES[0])
        assert done.returncode == 0, done.stderr
        assert (tmp_path / "ours-0.png").read_bytes() == (tmp_path / "tool.png").read_bytes()
    with pytest.raises(ManifestError, match='"level" and "mpp" each ask for a level; give one'):
        check_record(record(picture="slide.tif", level=1, mpp=1000), 1, str(tmp_path))
