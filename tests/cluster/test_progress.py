"""The progress line: on a terminal's standard error unless --quiet, never on
standard output, which holds nothing but results."""
import json
import os
import pty
import re
import subprocess
import sys

import pytest

from conftest import DEADLINE


def run_on_terminal(dataset, tmp_path, *args):
    """The command with standard error on a terminal: (stdout, what the terminal got)."""
    leader, follower = pty.openpty()
    with open(tmp_path / "stdout", "w+") as out:
        command = subprocess.Popen(
            [sys.executable, "-m", "swivlet.cluster", str(dataset.folder / "manifest.jsonl"),
             "--workers", "1", *args],
            stdout=out, stderr=follower, env=dict(os.environ, SWIVLET_PROGRESS_DELAY_MS="0"))
        os.close(follower)
        shown = b""
        try:
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:  # the terminal's last holder is gone
                    break
                if not chunk:
                    break
                shown += chunk
            command.wait(timeout=DEADLINE)
        finally:
            os.close(leader)
            if command.poll() is None:
                command.kill()
                command.wait()
        out.seek(0)
        return out.read(), shown.decode()


@pytest.mark.parametrize("quiet", [False, True], ids=["shown", "quiet"])
def test_progress_goes_to_the_terminal_only(dataset, tmp_path, quiet):
    out, shown = run_on_terminal(dataset, tmp_path, *(["--quiet"] if quiet else []))
    results = [json.loads(line) for line in out.splitlines()]
    assert len(results) == dataset.edge_count()
    if quiet:
        assert "swivlet.cluster:" not in shown
    else:
        lines = shown.split("\r")
        # The time so far is whatever the machine took to draw it.
        assert any(re.fullmatch(r"swivlet\.cluster: starting the cluster, \d+:\d\d\x1b\[K", line)
                   for line in lines), lines
        counts = [line for line in lines if " of " in line]
        assert all(re.fullmatch(rf"swivlet\.cluster: \d+ of {dataset.edge_count()} edges, "
                                r"\d+\.\d/s(, \d+:\d\d left)?\x1b\[K", line) for line in counts)
        assert lines[-1] == "\x1b[K"  # wiped at the end

