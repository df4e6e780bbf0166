"""Malformed manifests and arguments: exit 2 with a message naming the line, before
any work (no cluster, no output folder), from the command and from run()."""
import copy
import json
import pickle
import subprocess
import sys

import pytest

from conftest import run_command
from swivlet.cluster import ManifestError, run

GOOD = {"picture": "a.png", "edges": [[1, 2, 3, 4]], "output": "out/a-%d.png"}


def record(**changes):
    r = dict(GOOD, **changes)
    return json.dumps({k: v for k, v in r.items() if v is not None})


# (why, manifest text after one good line, line named, words of the message)
CASES = [
    ("not JSON", "{picture: a.png}", 2, "not JSON"),
    ("not an object", "[1, 2, 3, 4]", 2, "a record is a JSON object"),
    ("missing edges", record(edges=None), 2, 'missing "edges"'),
    ("unknown key", record(output="b-%d.png")[:-1] + ', "fil": 0}', 2, 'unknown key "fil"'),
    ("picture not a string", record(picture=7), 2, '"picture" must be a non-empty string'),
    ("edges not a list", record(edges="1 2 3 4"), 2, '"edges" must be a list'),
    ("three numbers", record(edges=[[1, 2, 3, 4], [1, 2, 3]]), 2, "edge 1: an edge is a list"),
    ("press as text", record(edges=[[1, "2", 3, 4]]), 2, 'edge 0: "2" is not a finite number'),
    ("press true", record(edges=[[1, 2, True, 4]]), 2, "edge 0: true is not a finite number"),
    ("press NaN", '{"picture": "b.png", "edges": [[NaN, 2, 3, 4]], "output": "b-%d.png"}', 2,
     "NaN is not a finite number"),
    ("press infinite", '{"picture": "b.png", "edges": [[1, 2, 1e999, 4]], "output": "b-%d.png"}',
     2, "Infinity is not a finite number"),
    ("bad field", record(output="b-%q.png"), 2, "'b-%q.png': '%q' is not a number field"),
    ("wide field", record(output="b-%021d.png"), 2, "is not a number field"),
    ("two fields", record(output="b-%d-%d.png"), 2, "more than one number field"),
    ("no field", record(output="b.png"), 2, "a name pattern with a number field"),
    ("no format", record(output="b-%d.gif"), 2, "must end in .png, .ppm, .jpg, .jpeg or .webp"),
    ("same name", "\n" + record(output="out/a-%02d.png"), 3,
     "edge 0 writes 'out/a-00.png', as an edge of line 1 does"),
    ("same file", record(output="out/x/../a-%02d.png"), 2, "as an edge of line 1 does"),
    ("option of a wrong type", record(output="b-%d.png")[:-1] + ', "quality": "high"}', 2,
     '"quality" takes a whole number from 1 to 100, not "high"'),
]


@pytest.mark.parametrize("why, text, line, words", CASES, ids=[c[0] for c in CASES])
def test_manifest_faults_are_usage_errors_naming_the_line(tmp_path, why, text, line, words):
    (tmp_path / "a.png").write_bytes(b"")
    manifest = tmp_path / "manifest.jsonl"
    manifest.write_text(record(output="out/a-%02d.png") + "\n" + text + "\n")
    done = run_command(manifest, "--workers", 1)
    assert done.returncode == 2
    assert done.stdout == ""
    assert f"{manifest}:{line}: " in done.stderr and words in done.stderr, done.stderr
    assert not (tmp_path / "out").exists()


def test_run_checks_a_list_whole_before_any_work(tmp_path):
    records = [GOOD, dict(GOOD, edges=[[1, 2, 3, "4"]])]
    with pytest.raises(ManifestError) as caught:
        run(records, base=tmp_path)  # no cluster is started for it
    assert caught.value.line == 2 and "is not a finite number" in str(caught.value)


def test_a_manifest_error_pickles_and_copies_as_it_was():
    error = ManifestError(7, "missing \"edges\"")
    for again in (pickle.loads(pickle.dumps(error)), copy.copy(error), copy.deepcopy(error)):
        assert type(again) is ManifestError
        assert (again.line, again.message, str(again)) == (7, 'missing "edges"', '7: missing "edges"')


@pytest.mark.parametrize("on_stdin", [False, True], ids=["file", "standard input"])
def test_a_line_that_is_not_utf8_is_a_usage_error_naming_it(tmp_path, on_stdin):
    text = (record() + "\n" + record(picture="cafe.png", output="b-%d.png") + "\n").encode()
    text = text.replace(b"cafe", b"caf\xe9")  # the name's é in Latin-1
    manifest = tmp_path / "manifest.jsonl"
    manifest.write_bytes(text)
    done = subprocess.run([sys.executable, "-m", "swivlet.cluster", "-" if on_stdin else manifest],
                          input=text if on_stdin else None, capture_output=True, check=False)
    name = "standard input" if on_stdin else str(manifest)
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.decode() == f"swivlet.cluster: {name}:2: not UTF-8 text: byte 0xe9 " \
                                   f"at column 17\n"


def test_standard_input_is_named_in_messages():
    done = run_command("-", "--quiet", stdin=record() + "\nnot json\n")
    assert done.returncode == 2
    assert "standard input:2: not JSON" in done.stderr


@pytest.mark.parametrize("args, words", [
    (["--workers", "0"], "--workers K (1 or more)"),
    (["--workers", "2", "--scheduler", "tcp://127.0.0.1:9"], "not --scheduler"),
    (["--dashboard", "--scheduler", "tcp://127.0.0.1:9"], "--dashboard is for the local cluster"),
    (["--workers", "two"], "invalid int value"),
    (["--unknown"], "unrecognized arguments"),
])
def test_bad_arguments_are_usage_errors(tmp_path, args, words):
    manifest = tmp_path / "manifest.jsonl"
    manifest.write_text(record() + "\n")
    done = run_command(manifest, *args)
    assert done.returncode == 2 and words in done.stderr


def test_a_missing_manifest_is_a_usage_error(tmp_path):
    done = run_command(tmp_path / "none.jsonl")
    assert done.returncode == 2
    assert "none.jsonl: cannot read: No such file or directory" in done.stderr


def test_a_percent_sign_in_the_manifests_folder_is_part_of_the_names():
    from swivlet.cluster.manifest import check_record
    picture = check_record(GOOD, 1, "/data/100%")
    assert picture.output(3) == "/data/100%/out/a-3.png"
    assert picture.shown_output(3) == "out/a-3.png"
