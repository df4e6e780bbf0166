"""Pictures of mixed formats on a local cluster of two worker processes: every
block file and --info line equals swivlet-rotate's, failures stay with their own
edges, results come in manifest order, once each, and tasks go out a few at a time."""
import shutil

import pytest

from conftest import OVER_LIMIT, output_files, run_command, same_info, same_text, tokens
from swivlet.cluster import run
from swivlet.cluster.local import LocalCluster


@pytest.fixture(scope="module")
def client():
    cluster = LocalCluster(2)
    yield cluster.client
    cluster.close()


def expected_order(records):
    return [(line, k) for line, r in enumerate(records, start=1) for k in range(len(r["edges"]))]


def check_against_tool(dataset, results, folder, same=same_info):
    assert [(int(r["line"]), int(r["index"])) for r in results] == expected_order(dataset.records)
    tools = [line for _, lines in dataset.reference for line in lines]
    mismatched = [(ours, tool) for ours, tool in zip(results, tools) if not same(ours, tool)]
    assert not mismatched, mismatched[:3]
    for result in results:
        record = dataset.records[int(result["line"]) - 1]
        assert result["source"] == record["picture"]
    expected = {}
    for files, _ in dataset.reference:
        expected.update(files)
    ours = output_files(folder / "out")
    assert sorted(ours) == sorted(name.removeprefix("out/") for name in expected)
    different = [name for name in expected if ours[name.removeprefix("out/")] != expected[name]]
    assert not different


def test_command_writes_the_tools_files_and_lines(dataset):
    done = run_command(dataset.folder / "manifest.jsonl", "--workers", 2, "--quiet")
    assert done.returncode == 1, done.stderr  # some edges fail
    results = [tokens(line) for line in done.stdout.splitlines()]
    check_against_tool(dataset, results, dataset.folder, same=same_text)
    failed = [r for r in results if "error" in r]
    # The over-limit edge of each of nine pictures, the missing, damaged and
    # unreadable pictures' edges; nothing else.
    assert len(failed) == 9 + 1 + 2 + 1


def test_run_on_a_client_overwrites_old_files_with_the_same_bytes(dataset, client, tmp_path):
    for name in {r["picture"].split("/")[-1] for r in dataset.records}:
        if (dataset.folder / name).exists():
            shutil.copy(dataset.folder / name, tmp_path / name)
    pattern = dataset.records[0]["output"]
    for k in range(3):
        stale = tmp_path / (pattern % k)
        stale.parent.mkdir(parents=True, exist_ok=True)
        stale.write_bytes(b"an older, shorter file")
    results = list(run(dataset.records, client, base=tmp_path))
    check_against_tool(dataset, results, tmp_path)


def test_tasks_go_out_a_few_at_a_time(client, dataset):
    # Each record alone is a task (its over-limit edge is costed at the limit).
    taken = []

    def records():
        for k in range(200):
            taken.append(k)
            yield {"picture": "rgb.png", "edges": [OVER_LIMIT], "output": f"out/w{k}-%d.png"}

    results = run(records(), client, base=dataset.folder)
    first = next(results)
    assert first["line"] == 1 and "over the limit" in first["error"]
    assert len(taken) <= 12  # the window of two one-thread workers, and the next record
    assert len(list(results)) == 199


def _worker_settings():
    import os

    import dask
    return (os.environ.get("MALLOC_TRIM_THRESHOLD_"),
            dask.config.get("distributed.worker.profile.enabled"))


def test_workers_run_without_the_profiler_and_the_trim_threshold(client):
    # Both cost these tasks processor time (see local.py); a worker started
    # with Dask's defaults would have (65536, True).
    assert set(client.run(_worker_settings).values()) == {(None, False)}
