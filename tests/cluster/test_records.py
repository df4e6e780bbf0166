"""One schema for an edge's record, read from docs/records.md's tables: the
records of swivlet-rotate --info and --edges, of write_blocks, block_info,
the cluster's lines and run() have only members the table gives that source,
each of its type and present when it says, and the same edge's members agree
from every source."""
import json
import pathlib
import re
import shutil
import subprocess

import numpy as np
import pytest

import swivlet
from conftest import OVER_LIMIT, ROTATE, run_command
from swivlet.cluster import run

DOC = pathlib.Path(__file__).resolve().parents[2] / "docs" / "records.md"
GOOD = [10, 20, 60, 45]  # on the picture
# The record of each source: a good edge, one over the limit (it fails alone),
# and for the cluster a missing picture's edge (nothing of it is read).
EDGES = [GOOD, OVER_LIMIT]


def schema():
    """{member: (type, present, sources)} from the doc's table of members."""
    text = DOC.read_text()
    table = text[text.index("## Members"):text.index("## Types")]
    members = {}
    for row in re.findall(r"^\| `(\w+)` \|(.*)\|$", table, re.M):
        kind, present, sources, _ = (cell.strip() for cell in row[1].split("|"))
        members[row[0]] = (kind, present, set(sources.split(", ")))
    return members


def _number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _whole(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _of(value, shape):
    return isinstance(value, dict) and list(value) == list(shape) and all(
        check(value[key]) for key, check in shape.items())


def _number_or_null(v):
    return v is None or _number(v)


TYPES = {
    "string": lambda v: isinstance(v, str),
    "whole number": _whole,
    "whole number or null": lambda v: v is None or _whole(v),
    "size": lambda v: _of(v, {"width": _whole, "height": _whole}),
    "point": lambda v: _of(v, {"x": _number_or_null, "y": _number_or_null}),
    "angle": lambda v: _of(v, {"value": _number_or_null,
                               "bits": lambda b: isinstance(b, str) and re.fullmatch(
                                   r"0x[0-9A-F]{8}", b)}),
}


def tool(folder, *args):
    done = subprocess.run([ROTATE, "-q", *map(str, args)], cwd=folder, capture_output=True,
                          text=True, check=False)
    return [json.loads(line) for line in done.stdout.splitlines()]


@pytest.fixture(scope="module")
def records(dataset, tmp_path_factory):
    """{source: [(record, read, failed)]}: each record with whether its picture
    was read and whether its edge failed."""
    folder = tmp_path_factory.mktemp("records")
    shutil.copy(dataset.folder / "rgb.png", folder / "rgb.png")
    (folder / "edges.txt").write_text("".join(" ".join(map(str, e)) + "\n" for e in EDGES))
    (folder / "edges").mkdir()
    found = {
        "--info": [(r, True, False) for r in tool(folder, "--picture", "rgb.png", "--info", "--",
                                                  *GOOD)],
        "--edges": [(r, True, k == 1) for k, r in enumerate(tool(
            folder, "--picture", "rgb.png", "--edges", "edges.txt", "-o", "edges/t-%d.png",
            "--info"))],
        "write_blocks": [(r, True, k == 1) for k, r in enumerate(swivlet.write_blocks(
            folder / "rgb.png", EDGES, [folder / f"w-{k}.png" for k in range(2)]))],
        "block_info": [(swivlet.block_info(130, 90, GOOD), True, False)],
    }
    manifest = [{"picture": "rgb.png", "edges": EDGES, "output": "c/c-%d.png"},
                {"picture": "missing.png", "edges": [GOOD], "output": "c/m-%d.png"}]
    (folder / "manifest.jsonl").write_text("".join(json.dumps(r) + "\n" for r in manifest))
    done = run_command(folder / "manifest.jsonl", "--workers", 1, "--quiet")
    found["cluster"] = [json.loads(line) for line in done.stdout.splitlines()]
    manifest = [dict(r, output=r["output"].replace("c/", "r/")) for r in manifest]
    found["run"] = list(run(manifest, base=folder))
    for source in ("cluster", "run"):
        found[source] = [(r, r["source"] == "rgb.png", r["index"] == 1 or r["line"] == 2)
                         for r in found[source]]
    return found


SOURCES = ["--info", "--edges", "write_blocks", "block_info", "cluster", "run"]


def test_the_doc_names_every_source_and_type():
    members = schema()
    assert "picture" in members and "source" in members
    assert set().union(*(sources for _, _, sources in members.values())) == set(SOURCES)
    assert {kind for kind, _, _ in members.values()} <= set(TYPES)
    assert {present for _, present, _ in members.values()} == {"always", "read", "failed"}


@pytest.mark.parametrize("source", SOURCES)
def test_each_sources_records_follow_the_schema(records, source):
    members = schema()
    given = records[source]
    assert given and any(failed for _, _, failed in given) == (source not in ("--info",
                                                                               "block_info"))
    order = list(members)
    for record, read, failed in given:
        foreign = [key for key in record if key not in members or source not in members[key][2]]
        assert not foreign, (record, foreign)
        wrong = [key for key in record if not TYPES[members[key][0]](record[key])]
        assert not wrong, (record, wrong)
        expected = [key for key, (_, present, sources) in members.items() if source in sources and (
            present == "always" or (present == "read" and read) or (present == "failed" and failed))]
        assert sorted(record, key=order.index) == expected, record
        assert list(record) == expected, "members out of the table's order"


def _as_float32(value):
    if isinstance(value, dict):
        return {k: _as_float32(v) for k, v in value.items()}
    if _number(value):
        return np.float32(value).tobytes()
    return value


def test_one_edge_has_the_same_members_from_every_source(records):
    # The members that say what the block is; the others name what each input gave.
    named = {"source", "line", "index", "output", "error"}
    good = {source: next(r for r, _, failed in records[source] if not failed)
            for source in SOURCES}
    for key, (_, _, sources) in schema().items():
        if key in named:
            continue
        values = {source: _as_float32(good[source][key]) for source in sources}
        assert all(v == values["--info"] for v in values.values()), (key, values)
