"""docs/python.md's training example runs as it is written, in a folder of its
own, and prints what the page says it does."""
import os
import re
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def test_the_training_example_runs(tmp_path):
    page = open(os.path.join(ROOT, "docs", "python.md")).read()
    section = page[page.index("## Training with PyTorch"):]
    [example] = re.findall(r"```python\n(.*?)```", section, re.DOTALL)[:1]
    done = subprocess.run([sys.executable, "-c", example], capture_output=True, text=True,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert [line.split()[:3] for line in lines[:2]] == [["epoch", "0", "loss"],
                                                      ["epoch", "1", "loss"]]
    assert lines[2:] == ["(3, 60, 100) torch.Size([3, 3])"]
