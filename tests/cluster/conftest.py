"""What the cluster tests share: a generated manifest of pictures in mixed formats
with a few hundred edges, some failing; swivlet-rotate's own files and --info
lines for each picture, as the reference; and the command run as scripts run it.
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import time

import numpy as np
import pytest
from PIL import Image

ROTATE = os.path.abspath(os.environ.get("SWIVLET_ROTATE", "build/swivlet-rotate"))
OVER_LIMIT = [0, 0, 20000, 0]  # a 40001 x 40001 block
DEADLINE = 60  # seconds for any one wait


def wait_for(what, check):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        found = check()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError(f"no {what} within {DEADLINE} s")


def run_command(*args, stdin=None, env=None, timeout=240):
    """python3 -m swivlet.cluster with the arguments; its completed process."""
    return subprocess.run([sys.executable, "-m", "swivlet.cluster", *map(str, args)],
                          input=stdin, capture_output=True, text=True, timeout=timeout,
                          env=env, check=False)


def _smooth_picture(rng, height, width, channels):
    """Noise over a ramp: JPEGs of it are not all noise, PNGs not all flat."""
    ramp = np.linspace(0, 160, width)[None, :, None] + np.linspace(0, 60, height)[:, None, None]
    noise = rng.integers(0, 40, (height, width, channels))
    return (ramp + noise).clip(0, 255).astype(np.uint8)


def _save_pictures(folder, rng):
    """name -> (width, height) of pictures in the formats the tool reads."""
    made = {}

    def save(name, image, **options):
        image.save(folder / name, **options)
        made[name] = image.size

    save("rgb.png", Image.fromarray(_smooth_picture(rng, 90, 130, 3)))
    save("grey.png", Image.fromarray(_smooth_picture(rng, 70, 110, 1)[:, :, 0]))
    save("rgba.png", Image.fromarray(_smooth_picture(rng, 80, 64, 4)))
    save("palette.png", Image.fromarray(_smooth_picture(rng, 100, 75, 3)).convert("P"))
    deep = (_smooth_picture(rng, 60, 90, 1)[:, :, 0].astype(np.uint16) * 257)
    save("deep.png", Image.fromarray(deep))
    save("base.jpg", Image.fromarray(_smooth_picture(rng, 120, 160, 3)), quality=90)
    save("progressive.jpg", Image.fromarray(_smooth_picture(rng, 96, 144, 3)), quality=80,
         progressive=True)
    save("grey.jpg", Image.fromarray(_smooth_picture(rng, 64, 100, 1)[:, :, 0]), quality=85)
    save("wide.jpg", Image.fromarray(_smooth_picture(rng, 40, 400, 3)), quality=95)
    return made


def _edges(rng, width, height, count):
    """Presses on, near and off the picture, whole numbers as the tool takes them."""
    edges = []
    for _ in range(count):
        x1, y1 = int(rng.integers(-20, width + 20)), int(rng.integers(-20, height + 20))
        x2, y2 = x1 + int(rng.integers(-25, 26)), y1 + int(rng.integers(-25, 26))
        edges.append([x1, y1, x2, y2])
    return edges


@pytest.fixture(scope="session")
def dataset(tmp_path_factory):
    """A manifest of ten pictures (and a missing and a damaged one): its folder,
    its records, and per record the tool's outputs and --info lines."""
    folder = tmp_path_factory.mktemp("dataset")
    rng = np.random.default_rng(18)
    sizes = _save_pictures(folder, rng)
    (folder / "damaged.jpg").write_bytes((folder / "base.jpg").read_bytes()[:400])
    (folder / "not-a-picture.png").write_text("text\n")
    records = []
    for k, (name, (width, height)) in enumerate(sorted(sizes.items())):
        edges = _edges(rng, width, height, 30)
        edges[5] = OVER_LIMIT
        edges[7] = [edges[7][0], edges[7][1], edges[7][0], edges[7][1]]  # coinciding presses
        edges[9] = [100000, 3, 100000, 13]  # the tool writes its x as 1e+05
        extension = ["png", "ppm", "jpg"][k % 3]
        records.append({"picture": name, "edges": edges,
                        "output": f"out/{name.replace('.', '_')}/block-%03d.{extension}"})
    records[1]["output"] = "out/100%%/grey-%d.png"  # a percent sign, and no padding
    records.append({"picture": "missing.jpg", "edges": [[1, 2, 3, 4]], "output": "out/m-%d.png"})
    records.append({"picture": "damaged.jpg", "edges": [[1, 2, 30, 4], [5, 5, 5, 40]],
                    "output": "out/d-%02d.png"})
    records.append({"picture": "sub/../not-a-picture.png", "edges": [[1, 2, 3, 4]],
                    "output": "out/n-%d.png"})
    records.append({"picture": "base.jpg", "edges": [], "output": "out/none-%d.png"})
    (folder / "manifest.jsonl").write_text("".join(json.dumps(r) + "\n" for r in records))
    reference = [_tool_run(folder, record, f"ref{k}") for k, record in enumerate(records)]
    return Dataset(folder, records, reference)


class Dataset:
    def __init__(self, folder, records, reference):
        self.folder = folder
        self.records = records
        self.reference = reference  # per record: (files, lines)

    def edge_count(self):
        return sum(len(r["edges"]) for r in self.records)


def tool_outputs(folder, records):
    """{output name: bytes} that swivlet-rotate writes for the records' edges."""
    files = {}
    for k, record in enumerate(records):
        files.update(_tool_run(folder, record, f"ref{k}")[0])
    return files


def _tool_run(folder, record, name):
    """swivlet-rotate --edges over one record's picture, in a folder of its own:
    {output name: bytes} and its --info line or picture error per edge."""
    work = folder / name
    work.mkdir()
    (work / "edges.txt").write_text("".join(" ".join(map(str, e)) + "\n" for e in record["edges"]))
    pattern = record["output"]
    (work / os.path.dirname(pattern).replace("%%", "%")).mkdir(parents=True, exist_ok=True)
    done = subprocess.run([ROTATE, "-q", "--picture", os.path.join("..", record["picture"]),
                           "--edges", "edges.txt", "-o", pattern, "--info"],
                          cwd=work, capture_output=True, text=True, check=False)
    lines = [tokens(text) for text in done.stdout.splitlines()]
    if not lines and record["edges"]:
        # The picture failed: the tool says so once; each edge carries it.
        message = done.stderr.strip().splitlines()[-1].removeprefix("swivlet-rotate: ")
        lines = [{"error": message.replace(os.path.join("..", record["picture"]),
                                           record["picture"], 1)}] * len(record["edges"])
    files = {str(p.relative_to(work)): p.read_bytes() for p in sorted(work.rglob("*"))
             if p.is_file() and p.name != "edges.txt"}
    return files, lines


class Number(str):
    """A JSON number as its text."""


def tokens(line):
    """A JSON line with each number kept as the text that wrote it (a Number)."""
    return json.loads(line, parse_int=Number, parse_float=Number)


INFO_KEYS = ("interpolation", "fill", "orientation", "picture", "page", "first", "second",
             "centre", "N", "angle", "inside")


def same_info(ours, tools):
    """Whether a result of run() carries the tool's --info line: the same output
    and error, and the same fields with the same numbers (as the tool's float32s),
    for an edge made or one that failed alone."""
    if ours.get("error") != tools.get("error"):
        return False
    if "output" in tools and ours["output"] != tools["output"]:
        return False
    if [k for k in INFO_KEYS if k in ours] != [k for k in INFO_KEYS if k in tools]:
        return False
    return all(_as_float32(ours[k]) == _as_float32(tools[k]) for k in INFO_KEYS if k in tools)


def same_text(ours, tools):
    """Whether a line the command printed (read by tokens) has every field of the
    tool's line, written as the tool writes it; the tool's "line" is the edge's
    line in its edge list, ours the record's in the manifest."""
    return all(k in ours and ours[k] == v for k, v in tools.items() if k != "line")


def _as_float32(value):
    if isinstance(value, dict):
        return {k: _as_float32(v) for k, v in value.items()}
    if isinstance(value, Number):
        value = float(value)
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return np.float32(value).tobytes()
    return value


def output_files(folder):
    """{name under folder: bytes} of every file there, temporaries included."""
    folder = pathlib.Path(folder)
    if not folder.exists():
        return {}
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file()}


@pytest.fixture
def workplace(dataset, tmp_path):
    """Four pictures whose big blocks make one task each, their manifest, and the
    tool's files for it."""
    names = ["rgb.png", "base.jpg", "grey.png", "progressive.jpg"]
    records = []
    for k, name in enumerate(names):
        shutil.copy(dataset.folder / name, tmp_path / name)
        edges = [[10 + j, 10, 10 + j + 150, 10 + 140] for j in range(30)]
        extension = ["png", "ppm", "jpg", "png"][k]
        records.append({"picture": name, "edges": edges, "output": f"out/{k}/b-%02d.{extension}"})
    (tmp_path / "manifest.jsonl").write_text("".join(json.dumps(r) + "\n" for r in records))
    return tmp_path, records, tool_outputs(tmp_path, records)
