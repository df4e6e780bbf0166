"""Threads change no block: straighten_many on any number of threads equals
straighten edge by edge, and Python threads calling at once (the GIL released
around the painting) get what one thread gets."""
import subprocess
import sys
import threading
import time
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


def python_ran_inside(function, *args, **kwargs):
    """Runs function(*args, **kwargs) on another thread: whether this thread ran
    Python while that one was inside a call into the compiled module.

    With the switch interval made endless, no thread is made to give up the
    GIL: this thread gets it only when the other lets it go, and looks where
    the other is each time. The other's profile hook marks each entry into the
    module and each return from it while it holds the GIL, so calls that hold
    it all along are never seen inside."""
    where = ["outside"]

    def mark(frame, event, arg):
        if getattr(arg, "__module__", None) == swivlet._swivlet.__name__:
            where[0] = "inside" if event == "c_call" else "outside"

    def work():
        sys.setprofile(mark)
        try:
            function(*args, **kwargs)
        finally:
            sys.setprofile(None)
            where[0] = "done"

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e6)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        while where[0] == "outside":
            time.sleep(0)  # lets the GIL go, and waits until the other does
        seen = where[0]
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    return seen == "inside"


@pytest.mark.parametrize("name", ["straighten", "straighten_many", "read_blocks"])
def test_the_gil_is_released_while_blocks_are_made(name, tmp_path):
    # Some tens of millions of samples in one call, on one thread: a held GIL
    # would keep this thread's Python out for all of it.
    picture = np.random.default_rng(2).integers(0, 256, (3000, 3000, 3), np.uint8)
    edges = [(1000 + k, 2000, 2000, 1000 + k) for k in range(4)]  # 2829 x 2829 each
    if name == "read_blocks":
        from PIL import Image
        path = tmp_path / "big.png"
        Image.fromarray(picture).save(path, compress_level=0)
        call = (swivlet.read_blocks, path, edges)
        options = {"threads": 1}
    elif name == "straighten_many":
        call = (swivlet.straighten_many, picture, edges)
        options = {"threads": 1}
    else:
        call = (swivlet.straighten, picture, (600, 2600, 2400, 800))  # 5093 x 5093
        options = {}
    assert python_ran_inside(*call, **options)


# Threads that are the first to call into the module, in a Python that has not
# imported numpy yet: the module's first look at numpy must not leave one
# thread waiting on another forever.
FIRST_CALLS_AT_ONCE = r"""
import sys, threading
import swivlet
call, picture, folder = sys.argv[1:4]
threads = 8
barrier = threading.Barrier(threads)
def work(k):
    barrier.wait()
    if call == "write_blocks":
        swivlet.write_blocks(picture, [[2, 2, 9, 5]], [f"{folder}/block-{k}.png"], threads=1)
    else:
        swivlet.read_blocks(picture, [[2, 2, 9, 5]], threads=1)
workers = [threading.Thread(target=work, args=(k,)) for k in range(threads)]
for worker in workers:
    worker.start()
for worker in workers:
    worker.join()
assert "numpy" in sys.modules
"""


@pytest.mark.parametrize("call", ["write_blocks", "read_blocks"])
def test_threads_first_to_call_in_a_fresh_python_all_finish(call, tmp_path):
    from PIL import Image
    picture = tmp_path / "picture.png"
    Image.fromarray(random_picture(20, 30, channels=3, seed=8)).save(picture)
    try:
        done = subprocess.run([sys.executable, "-c", FIRST_CALLS_AT_ONCE, call, str(picture),
                               str(tmp_path)], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        pytest.fail(f"threads calling {call} at once in a fresh Python never finished")
    assert done.returncode == 0, done.stderr
