"""A worker killed (SIGKILL) while it holds a task, on a cluster started as Dask
documents it: dask-scheduler and two dask-worker processes on 127.0.0.1. Dask gives
the task to the other worker, or, past its limit of tries, gives up on it; either
way every edge is reported once and every file under an output's name is whole.

The workers run with the task seam SWIVLET_CLUSTER_HOLD: each task, once it has
written its first block, leaves a marker naming its process and waits for a
"release" file."""
import json
import os
import signal
import subprocess
import sys
import time

import pytest

from conftest import DEADLINE, output_files, wait_for


class DaskProcesses:
    """dask-scheduler and dask-worker processes, each stopped by stop()."""

    def __init__(self, folder, env):
        self.folder, self.env, self.processes = folder, env, []

    def start(self, *command):
        log = open(self.folder / f"{command[0]}-{len(self.processes)}.log", "w")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                   cwd=self.folder)
        self.processes.append(process)
        return process

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        for process in self.processes:
            process.wait(timeout=DEADLINE)


@pytest.fixture
def start_cluster(tmp_path):
    started = []

    def start(allowed_failures):
        # The processes run in the test's folder: the package's path made absolute.
        package = [os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep)]
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(package),
                   SWIVLET_CLUSTER_HOLD=str(tmp_path / "hold"),
                   DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES=str(allowed_failures))
        (tmp_path / "hold").mkdir()
        dask = DaskProcesses(tmp_path, env)
        started.append(dask)
        scheduler_file = tmp_path / "scheduler.json"
        dask.start("dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                   "--dashboard-address", "127.0.0.1:0", "--scheduler-file", str(scheduler_file))
        wait_for("scheduler file", lambda: scheduler_file.exists() and scheduler_file.read_text())
        workers = [dask.start("dask-worker", "--scheduler-file", str(scheduler_file),
                              "--host", "127.0.0.1", "--nthreads", "1", "--no-nanny",
                              "--no-dashboard", "--dashboard-address", "127.0.0.1:0")
                   for _ in range(2)]
        address = json.loads(scheduler_file.read_text())["address"]
        from distributed import Client
        with Client(address, timeout=DEADLINE) as client:
            client.wait_for_workers(2, timeout=DEADLINE)
        return address, workers

    yield start
    for dask in started:
        dask.stop()


@pytest.mark.parametrize("allowed_failures", [3, 0], ids=["task moves", "dask gives up"])
def test_a_worker_killed_while_holding_a_task(workplace, start_cluster, allowed_failures):
    folder, records, expected = workplace
    address, workers = start_cluster(allowed_failures)
    command = subprocess.Popen(
        [sys.executable, "-m", "swivlet.cluster", str(folder / "manifest.jsonl"),
         "--scheduler", address, "--quiet"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        hold = folder / "hold"
        marker = wait_for("held task", lambda: sorted(hold.glob("held-*")))[0]
        pid = int(marker.name.split("-")[1])
        assert pid in [w.pid for w in workers]
        os.kill(pid, signal.SIGKILL)
        (hold / "release").touch()
        out, err = command.communicate(timeout=DEADLINE * 2)
    finally:
        if command.poll() is None:
            command.kill()
            command.wait()

    results = [json.loads(line) for line in out.splitlines()]
    assert [(r["line"], r["index"]) for r in results] == \
        [(line, k) for line, r in enumerate(records, start=1) for k in range(len(r["edges"]))]
    lost = [r for r in results if "error" in r]
    assert all(r["error"].startswith("lost: ") for r in lost)
    if allowed_failures:
        assert command.returncode == 0, err
        assert not lost
    else:
        assert command.returncode == 1, err
        assert lost  # at least the held task's edges
    # Every file under an output's name is the tool's, whole: those of the edges
    # done, and those a lost task wrote before its worker died.
    made = {"out/" + name: data for name, data in output_files(folder / "out").items()}
    done = {r["output"] for r in results if "error" not in r}
    assert done <= made.keys() <= expected.keys()
    assert all(made[name] == expected[name] for name in made)
