"""Records of WebP, HEIF and JPEG XL pictures, and WebP outputs, made on the
workers' own task function: each block the same file as swivlet-rotate's for
the same picture, edge and options (lossless WebP, or lossy with a record's
quality)."""
import subprocess

import numpy as np
import pytest
from PIL import Image

from conftest import ROTATE
from swivlet.cluster.blocks_task import make_blocks
from swivlet.cluster.manifest import check_record

EDGES = [[10, 10, 40, 30], [60, 20, 35, 50]]

ENCODERS = {
    "webp": lambda src, out: ["cwebp", "-quiet", "-q", "80", src, "-o", out],
    "heic": lambda src, out: ["heif-enc", "-q", "80", src, "-o", out],
    "jxl": lambda src, out: ["cjxl", "-d", "1", src, out],
}


@pytest.mark.parametrize("kind, output, options", [
    ("webp", "webp", {}), ("heic", "png", {}), ("jxl", "png", {}), ("jpg", "webp", {}),
    ("jpg", "webp", {"quality": 60}),
])
def test_blocks_are_the_tools_files(tmp_path, kind, output, options):
    rng = np.random.default_rng(4)
    picture = (rng.integers(0, 256, (70, 90, 3)) // 3 + np.arange(90)[None, :, None]).astype(
        np.uint8)
    Image.fromarray(picture).save(tmp_path / "src.png")
    name = f"p.{kind}"
    if kind == "jpg":
        Image.fromarray(picture).save(tmp_path / name, quality=90)
    else:
        subprocess.run(ENCODERS[kind](tmp_path / "src.png", tmp_path / name), check=True,
                       capture_output=True)
    (tmp_path / "out").mkdir()
    record = {"picture": name, "edges": EDGES, "output": f"out/b-%d.{output}", **options}
    job = check_record(record, 1, str(tmp_path))
    results = make_blocks([(job.path, [(e, job.output(k)) for k, e in enumerate(job.edges)],
                            job.options)])
    assert [error for _, error in results[0]] == [None, None]
    quality = ["--quality", str(options["quality"])] if options else []
    for k, edge in enumerate(EDGES):
        tool = tmp_path / f"tool-{k}.{output}"
        done = subprocess.run([ROTATE, "--picture", tmp_path / name, "-o", tool, *quality, "--",
                               *map(str, edge)], capture_output=True, text=True, check=False)
        assert done.returncode == 0, done.stderr
        assert (tmp_path / "out" / f"b-{k}.{output}").read_bytes() == tool.read_bytes()
