"""Ctrl+C or SIGTERM of the command while its local cluster's workers hold tasks:
the command ends as the signal ends it, its workers are gone, the files written
stay whole and no part of one is left."""
import json
import os
import signal
import subprocess
import sys

import pytest

from conftest import DEADLINE, output_files, wait_for


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


# Ctrl+C on a terminal reaches the command's whole process group, workers too.
@pytest.mark.parametrize("signum, group", [(signal.SIGTERM, False), (signal.SIGINT, True)],
                         ids=["SIGTERM", "Ctrl+C"])
def test_a_stopped_command_stops_its_cluster(workplace, signum, group):
    folder, records, expected = workplace
    hold = folder / "hold"
    hold.mkdir()
    command = subprocess.Popen(
        [sys.executable, "-m", "swivlet.cluster", str(folder / "manifest.jsonl"),
         "--workers", "2", "--quiet"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True,
        env=dict(os.environ, SWIVLET_CLUSTER_HOLD=str(hold)))
    try:
        markers = wait_for("two held tasks", lambda: len(list(hold.glob("held-*"))) == 2
                           and list(hold.glob("held-*")))
        workers = [int(m.name.split("-")[1]) for m in markers]
        if group:
            os.killpg(command.pid, signum)
        else:
            command.send_signal(signum)
        out, _ = command.communicate(timeout=DEADLINE)
    finally:
        if command.poll() is None:
            os.killpg(command.pid, signal.SIGKILL)
            command.wait()
    assert command.returncode == -signum
    wait_for("workers to end", lambda: all(gone(pid) for pid in workers))
    assert all("error" not in json.loads(line) for line in out.splitlines())
    made = {"out/" + name: data for name, data in output_files(folder / "out").items()}
    assert len(made) >= 2  # each held task had written its first block
    assert made.keys() <= expected.keys()
    assert all(made[name] == expected[name] for name in made)
