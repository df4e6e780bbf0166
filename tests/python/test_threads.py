"""Threads change no block: straighten_many on any number of threads equals
straighten edge by edge, and Python threads calling at once (the GIL released
around the painting) get what one thread gets."""
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import swivlet
from conftest import random_picture

PICTURE = random_picture(300, 400, channels=4, seed=5)
EDGES = np.random.default_rng(11).integers(-20, 180, (40, 4))


@pytest.mark.parametrize("threads", [1, 2, 3, 7, None])
@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
def test_straighten_many_is_straighten_of_each_edge(threads, dtype):
    picture = PICTURE.astype(dtype)
    blocks = swivlet.straighten_many(picture, EDGES, threads=threads)
    assert len(blocks) == len(EDGES)
    for edge, block in zip(EDGES, blocks):
        np.testing.assert_array_equal(block, swivlet.straighten(picture, edge))


def test_edges_as_a_list_of_rows_or_an_array_agree():
    as_list = swivlet.straighten_many(PICTURE, EDGES.tolist())
    as_floats = swivlet.straighten_many(PICTURE, EDGES.astype(np.float64))
    for a, b in zip(as_list, as_floats):
        np.testing.assert_array_equal(a, b)
    assert swivlet.straighten_many(PICTURE, []) == []


def test_python_threads_at_once_get_the_blocks_of_one_thread():
    expected = [swivlet.straighten(PICTURE, edge) for edge in EDGES]
    with ThreadPoolExecutor(max_workers=6) as pool:
        for _ in range(3):
            got = list(pool.map(lambda e: swivlet.straighten(PICTURE, e), EDGES))
            for a, b in zip(got, expected):
                np.testing.assert_array_equal(a, b)
        many = list(pool.map(lambda _: swivlet.straighten_many(PICTURE, EDGES, threads=2),
                             range(4)))
    for blocks in many:
        for a, b in zip(blocks, expected):
            np.testing.assert_array_equal(a, b)


def test_read_blocks_on_any_number_of_threads_agree(tmp_path):
    from PIL import Image
    path = tmp_path / "picture.png"
    Image.fromarray(PICTURE[..., :3]).save(path)
    one = swivlet.read_blocks(path, EDGES, threads=1)
    for threads in (2, 5, None):
        for a, b in zip(swivlet.read_blocks(path, EDGES, threads=threads), one):
            np.testing.assert_array_equal(a, b)
    for edge, block in zip(EDGES, one):
        np.testing.assert_array_equal(block, swivlet.straighten(PICTURE[..., :3], edge))
