"""max_megapixels= on the file functions: the limit on the pixels a read
decodes, moved as swivlet-rotate --max-megapixels moves it, the same refusal
in the same words."""
import numpy as np
import pytest
from PIL import Image

import swivlet
from conftest import random_picture, run_tool

H, W = 61, 83
TOP = [(10, 5, 40, 8)]                    # reads some rows near the top
DOWN = [(10, 5, 40, 8), (30, 58, 60, 58)]  # one block reads the bottom rows


@pytest.fixture(scope="module", params=["png", "jpg"])
def picture_file(request, tmp_path_factory):
    path = tmp_path_factory.mktemp("limit") / f"picture.{request.param}"
    Image.fromarray(random_picture(H, W, seed=5)).save(path, quality=90)
    return path


def tool_fault(picture, edges, megapixels, tmp_path):
    """swivlet-rotate's message for the batch under the limit, or None."""
    listing = tmp_path / "edges.txt"
    listing.write_text("".join(" ".join(map(str, e)) + "\n" for e in edges))
    done = run_tool("--picture", picture, "--edges", listing, "--info",
                    "--max-megapixels", f"{megapixels:.6f}")
    if done.returncode == 0:
        return None
    assert done.stderr.startswith(f"swivlet-rotate: {picture}: "), done.stderr
    return done.stderr.strip().split(": ", 2)[2]


@pytest.mark.parametrize("edges", [TOP, DOWN], ids=["top", "down"])
@pytest.mark.parametrize("megapixels", [0.000083, 0.003, W * H / 1e6 - 1e-6, W * H / 1e6])
def test_the_limit_moves_as_the_tools_option(picture_file, tmp_path, edges, megapixels):
    fault = tool_fault(picture_file, edges, megapixels, tmp_path)
    for call in (lambda: swivlet.read_blocks(picture_file, edges, max_megapixels=megapixels),
                 lambda: swivlet.write_blocks(picture_file, edges,
                                              [tmp_path / f"b{k}.png" for k in range(len(edges))],
                                              max_megapixels=megapixels)):
        if fault is None:
            call()
        else:
            with pytest.raises(ValueError) as caught:
                call()
            assert str(caught.value) == f"{picture_file}: {fault}"
            assert "over the limit of" in fault


def test_rows_near_the_top_pass_a_limit_the_whole_picture_is_over(picture_file, tmp_path):
    whole = W * H / 1e6 - 1e-6
    assert tool_fault(picture_file, DOWN, whole, tmp_path) is not None
    blocks = swivlet.read_blocks(picture_file, TOP, max_megapixels=whole)
    np.testing.assert_array_equal(blocks[0], swivlet.read_blocks(picture_file, TOP)[0])


@pytest.mark.parametrize("value", [0, -1, 0.0000004, float("nan"), float("inf"), 2e9])
def test_a_limit_the_tool_refuses_raises(picture_file, value):
    with pytest.raises(ValueError, match="^max_megapixels must be above 0 and at most 1000000000"):
        swivlet.read_blocks(picture_file, TOP, max_megapixels=value)
