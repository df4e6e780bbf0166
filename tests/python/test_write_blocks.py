"""write_blocks against swivlet-rotate --edges: the same files byte for byte, the
same --info fields, and the same failures, an edge at a time."""
import json
import pathlib

import numpy as np
import pytest

import swivlet
from conftest import run_tool
from test_files import picture_file  # noqa: F401 (a fixture: a JPEG and a PNG picture)

EDGES = [(10, 50, 40, 45), (40, 10, 42, 55), (70, 5, 100, 40), (60, 30, 5, 30),
         (-500, -400, -470, -420), (0, 60, 82, 0), (20, 20, 20, 20), (0, 0, 20000, 0)]
OVER_LIMIT = 7
UNWRITABLE = 3  # its output lies in a folder that is not there


def names(folder, extension):
    out = [folder / f"block{k}.{extension}" for k in range(len(EDGES))]
    out[UNWRITABLE] = folder / "missing" / f"block{UNWRITABLE}.{extension}"
    return out


def tool_batch(picture, folder, extension, options):
    """swivlet-rotate --edges --info over EDGES, every block in `folder` (the tool
    names them all by one pattern, so its unwritable edge is written there)."""
    folder.mkdir()
    listing = folder / "edges.txt"
    listing.write_text("".join(" ".join(map(str, e)) + "\n" for e in EDGES))
    done = run_tool("--picture", picture, "--edges", listing, "--info", *options,
                    "-o", folder / f"block%d.{extension}")
    return done


@pytest.mark.parametrize("extension,options", [("png", []), ("ppm", []), ("jpg", []),
                                               ("jpeg", ["--quality", "40"])])
@pytest.mark.parametrize("threads", [1, 2])
def test_the_files_and_fields_are_the_tools_batch(picture_file, tmp_path, extension, options,
                                                  threads):
    done = tool_batch(picture_file, tmp_path / "tool", extension, options)
    assert done.returncode == 1  # the edge over the limit
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    quality = int(options[1]) if options else 90
    ours = tmp_path / "ours"
    ours.mkdir()
    outputs = names(ours, extension)
    with pytest.warns(RuntimeWarning, match="atan2: DOMAIN error"):
        results = swivlet.write_blocks(picture_file, EDGES, outputs, threads=threads,
                                       quality=quality)
    assert (results.width, results.height) == (83, 61)
    assert len(results) == len(EDGES)
    for k, (result, line) in enumerate(zip(results, lines)):
        assert result["output"] == str(outputs[k])
        for key in ("first", "second", "centre", "N", "angle", "inside"):
            assert _float32(result[key]) == _float32(line[key]), (k, key)
        tool_file = tmp_path / "tool" / f"block{k}.{extension}"
        if k == OVER_LIMIT:
            assert result["error"] == line["error"] == \
                "block of 40001 x 40001 samples is over the limit of 100 megasamples"
            assert not outputs[k].exists() and not tool_file.exists()
        elif k == UNWRITABLE:
            assert result["error"] == f"{outputs[k]}: cannot write: No such file or directory"
            assert not outputs[k].parent.exists()
        else:
            assert "error" not in result
            assert outputs[k].read_bytes() == tool_file.read_bytes(), k
    # Nothing but the blocks: no temporary left beside them.
    assert sorted(p.name for p in ours.iterdir()) == \
        sorted(p.name for p in outputs if p.exists())


def test_the_unwritable_output_fails_as_the_tool_says(picture_file, tmp_path):
    listing = tmp_path / "edges.txt"
    listing.write_text("10 50 40 45\n")
    done = run_tool("--picture", picture_file, "--edges", listing, "-o",
                    tmp_path / "missing" / "b%d.png")
    assert done.returncode == 1
    [result] = swivlet.write_blocks(picture_file, [EDGES[0]], [tmp_path / "missing" / "b0.png"])
    assert done.stderr.strip().endswith(": " + result["error"])


@pytest.mark.parametrize("source", ["bytes", "pathlike"])
def test_a_source_in_bytes_or_a_path_object_writes_the_same(picture_file, tmp_path, source):
    given = (swivlet.PictureBytes(picture_file.read_bytes()) if source == "bytes"
             else pathlib.Path(picture_file))
    first = swivlet.write_blocks(str(picture_file), EDGES[:3], [tmp_path / f"a{k}.png"
                                                                 for k in range(3)])
    second = swivlet.write_blocks(given, EDGES[:3], [tmp_path / f"b{k}.png" for k in range(3)])
    assert [dict(r, output=None) for r in first] == [dict(r, output=None) for r in second]
    for k in range(3):
        assert (tmp_path / f"a{k}.png").read_bytes() == (tmp_path / f"b{k}.png").read_bytes()


@pytest.mark.parametrize("call,error,match", [
    (lambda p, t: swivlet.write_blocks(p, EDGES[:2], [t / "a.png"]), ValueError,
     "outputs holds 1 paths for 2 edges"),
    (lambda p, t: swivlet.write_blocks(p, EDGES[:1], str(t / "a.png")), TypeError,
     "outputs must be a sequence of paths"),
    (lambda p, t: swivlet.write_blocks(p, EDGES[:1], [t / "a.gif"]), ValueError,
     "output 0: .*a.gif: the name must end in"),
    (lambda p, t: swivlet.write_blocks(p, EDGES[:1], ["-"]), ValueError, "output 0 must name"),
    (lambda p, t: swivlet.write_blocks(p, EDGES[:1], [t / "a.jpg"], quality=0), ValueError,
     "quality takes a whole number from 1 to 100, not 0"),
    (lambda p, t: swivlet.write_blocks(p, EDGES[:1], [t / "a.png"], threads=0), ValueError,
     "threads must be from 1 to 2147483647, not 0"),
    (lambda p, t: swivlet.write_blocks(t / "none.png", EDGES[:1], [t / "a.png"]),
     FileNotFoundError, "none.png"),
    (lambda p, t: swivlet.write_blocks(swivlet.PictureBytes(b"not a picture"), EDGES[:1],
                                       [t / "a.png"]), ValueError,
     "picture bytes: "),
])
def test_bad_arguments_raise_before_anything_is_written(picture_file, tmp_path, call, error,
                                                        match):
    with pytest.raises(error, match=match):
        call(picture_file, tmp_path)
    assert [p.name for p in tmp_path.iterdir()] == []


def test_save_with_one_thread_writes_the_same_file(picture_file, tmp_path):
    block = swivlet.read_blocks(picture_file, [EDGES[0]])[0]
    swivlet.save(block, tmp_path / "one.jpg", threads=1)
    swivlet.save(block, tmp_path / "all.jpg")
    assert (tmp_path / "one.jpg").read_bytes() == (tmp_path / "all.jpg").read_bytes()
    with pytest.raises(ValueError, match="threads must be from 1 to 2147483647, not 0"):
        swivlet.save(block, tmp_path / "no.jpg", threads=0)


def _float32(value):
    if isinstance(value, dict):
        return {k: _float32(v) for k, v in value.items()}
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return np.float32(value).tobytes()
    return value


@pytest.mark.parametrize("extension,interpolation,fill", [("png", "bicubic", "transparent"),
                                                          ("ppm", "bilinear", "#3366cc")])
def test_sampling_and_fill_write_the_tools_files(picture_file, tmp_path, extension,
                                                 interpolation, fill):
    done = tool_batch(picture_file, tmp_path / "tool", extension,
                      ["--interpolation", interpolation, "--fill", fill])
    lines = [json.loads(line) for line in done.stdout.splitlines()]
    ours = tmp_path / "ours"
    ours.mkdir()
    outputs = names(ours, extension)
    with pytest.warns(RuntimeWarning, match="atan2: DOMAIN error"):
        results = swivlet.write_blocks(picture_file, EDGES, outputs, threads=2,
                                       interpolation=interpolation, fill=fill)
    for k, (result, line) in enumerate(zip(results, lines)):
        assert (result["interpolation"], result["fill"]) == (line["interpolation"], line["fill"])
        if "error" not in result:
            tool_file = tmp_path / "tool" / f"block{k}.{extension}"
            assert outputs[k].read_bytes() == tool_file.read_bytes(), k


@pytest.mark.parametrize("options,message", [
    ({"fill": "transparent"}, "output 0: .*block0.jpg: a transparent fill needs PNG output"),
    ({"fill": "#12345"}, 'fill takes a colour .*, not "#12345"'),
    ({"interpolation": "area"}, 'interpolation must be .*, not "area"'),
])
def test_sampling_errors_are_found_before_any_work(picture_file, tmp_path, options, message):
    with pytest.raises(ValueError, match=message):
        swivlet.write_blocks(picture_file, [EDGES[0]], [tmp_path / "block0.jpg"], **options)
    assert not any(tmp_path.iterdir())
