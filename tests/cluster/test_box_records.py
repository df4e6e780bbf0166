"""Records of boxes: {"picture", "boxes", "box_format", "output"}, checked whole
before any work (a malformed box names its index and the record's line), made
by the workers' own task function into the very files swivlet-rotate writes,
each result the tool's --info fields for the box, its numbers written as the
tool writes them; a box that cannot be cut fails alone."""
import json
import subprocess

import numpy as np
import pytest
from PIL import Image

from conftest import ROTATE
from swivlet.cluster import ManifestError
from swivlet.cluster.blocks_task import make_blocks
from swivlet.cluster.manifest import check_record
from swivlet.cluster.result_line import result_line

QUADS = [[3, 4, 40, 8, 45, 30, 6, 25], [[10, 10], [30, 10], [30, 20], [10, 20]],
         [0, 0, 0, 10, 10, 10, 10, 0]]  # the last counter-clockwise


def run_tool(*args):
    return subprocess.run([ROTATE, "-q", *map(str, args)], capture_output=True, text=True,
                          check=False)


@pytest.fixture
def picture(tmp_path):
    rng = np.random.default_rng(4)
    Image.fromarray(rng.integers(0, 256, (48, 64, 3), np.uint8)).save(tmp_path / "p.png")
    return tmp_path


@pytest.mark.parametrize("change, words", [
    ({"box_format": "coco"}, '"box_format" must be "edge-depth", "quad" or "rect"'),
    ({"boxes": [[1, 2, 3]]}, "box 0: a quad box is a list of 8 numbers"),
    ({"boxes": [[1, 2, 3, 4, 5, 6, 7, True]]}, "box 0: true is not a finite number"),
    ({"edges": [[1, 2, 3, 4]]}, 'a record has "edges" or "boxes", not both'),
    ({"box_format": None}, '"box_format" must be'),
    ({"out_height": 0}, '"out_height" takes a whole number of pixels from 1 to 100000000'),
    ({"out_size": [0, 5]}, '"out_size" takes [width, height], two whole numbers of pixels'),
    ({"out_size": [20000, 20000]}, '"out_size" takes [width, height]'),
    ({"scale": float("nan")}, '"scale" takes a number above 0 and at most 1e+08, not NaN'),
    ({"scale": -1}, '"scale" takes a number above 0'),
    ({"out_size": [4, 4], "out_height": 4}, '"out_size" and "out_height" are two sizes'),
    ({"out_max_width": 9}, '"out_max_width" caps the width of an "out_height" box'),
    ({"antialias": "on"}, '"antialias" takes "auto" or "off", or null, not "on"'),
    ({"corners": "cv2"}, '"corners" takes "opencv" or null'),
])
def test_malformed_box_records_are_usage_errors(tmp_path, change, words):
    record = {"picture": "p.png", "boxes": QUADS, "box_format": "quad", "output": "b-%d.png",
              **change}
    with pytest.raises(ManifestError) as caught:
        check_record(record, 4, str(tmp_path))
    assert caught.value.line == 4 and words in str(caught.value)


def test_a_boxes_record_without_its_format_is_refused(tmp_path):
    with pytest.raises(ManifestError, match='missing "box_format"'):
        check_record({"picture": "p.png", "boxes": QUADS, "output": "b-%d.png"}, 2,
                     str(tmp_path))


def test_workers_write_the_tools_box_files_and_info(picture):
    record = {"picture": "p.png", "boxes": QUADS, "box_format": "quad", "output": "out/b-%d.png",
              "margin": 2, "interpolation": "bilinear"}
    checked = check_record(record, 1, str(picture))
    jobs = [(box, checked.output(k)) for k, box in enumerate(checked.edges)]
    (results,) = make_blocks([(checked.path, jobs, checked.options)])
    for k in (0, 1):
        info, error = results[k]
        assert error is None
        tool = picture / f"tool-{k}.png"
        numbers = [v for v in np.ravel(QUADS[k])]
        done = run_tool("--picture", picture / "p.png", "--margin", 2, "--interpolation",
                        "bilinear", "--info", "-o", tool, "--quad", "--", *numbers)
        assert done.returncode == 0, done.stderr
        assert (picture / "out" / f"b-{k}.png").read_bytes() == tool.read_bytes()
        line = json.loads(done.stdout)
        assert info["box"]["size"] == tuple(line["box"]["size"])
        assert info["inside"] == line["inside"]
        # The box's numbers as the tool writes them, character for character.
        shown = result_line({"box": info["box"]})
        assert shown == "{" + done.stdout[done.stdout.index('"box"'):done.stdout.index(
            ', "inside"')] + "}"
    info, error = results[2]
    assert info["box"] is None
    assert error == ("edge", "its corners are out of order (clockwise from the top-left)")
    assert not (picture / "out" / "b-2.png").exists()


def test_sized_box_records_give_the_tools_files(picture):
    record = {"picture": "p.png", "boxes": QUADS[:2], "box_format": "quad",
              "output": "sized/b-%d.png", "out_height": 6, "out_max_width": 14,
              "corners": "opencv", "interpolation": "bilinear"}
    checked = check_record(record, 1, str(picture))
    jobs = [(box, checked.output(k)) for k, box in enumerate(checked.edges)]
    (results,) = make_blocks([(checked.path, jobs, checked.options)])
    for k in (0, 1):
        info, error = results[k]
        assert error is None
        tool = picture / f"sized-{k}.png"
        done = run_tool("--picture", picture / "p.png", "--height", 6, "--max-width", 14,
                        "--corners", "opencv", "--interpolation", "bilinear", "--info", "-o",
                        tool, "--quad", "--", *np.ravel(QUADS[k]))
        assert done.returncode == 0, done.stderr
        assert (picture / "sized" / f"b-{k}.png").read_bytes() == tool.read_bytes()
        assert info["box"]["size"] == tuple(json.loads(done.stdout)["box"]["size"])
    # The edge block takes no box size in a record.
    with pytest.raises(ManifestError, match='unknown key "out_height"'):
        check_record({"picture": "p.png", "edges": [[1, 2, 30, 4]], "output": "e-%d.png",
                      "out_height": 6}, 3, str(picture))
