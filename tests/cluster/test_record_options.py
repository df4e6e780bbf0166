"""A record's per-picture options: a key named as one of write_blocks's keyword
arguments goes to it as given; a key that is neither a field nor such an
option, or an option this write_blocks does not take, is a usage error naming
the line. Run in this process, on the workers' own task function."""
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
