"""Threads change no block: straighten_many on any number of threads equals
straighten edge by edge, and Python threads calling at once (the GIL released
around the painting) get what one thread gets."""
import os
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


def calls_with_threads(folder):
    """Each function that takes threads=, as call(threads) on small work."""
    from PIL import Image
    path = folder / "small.png"
    Image.fromarray(PICTURE[:40, :50, :3]).save(path)
    block = swivlet.straighten(PICTURE[..., :3], EDGES[0])
    return {
        "straighten_many": lambda t: swivlet.straighten_many(PICTURE, EDGES[:3], threads=t),
        "read_blocks": lambda t: swivlet.read_blocks(path, EDGES[:3], threads=t),
        "write_blocks": lambda t: swivlet.write_blocks(
            path, EDGES[:3], [folder / f"w{k}.png" for k in range(3)], threads=t),
        "save": lambda t: swivlet.save(block, folder / "saved.jpg", threads=t),
    }


@pytest.mark.parametrize("threads,kind,message", [
    (0, ValueError, "threads must be from 1 to 2147483647, not 0"),
    (-1, ValueError, "threads must be from 1 to 2147483647, not -1"),
    (2**31, ValueError, "threads must be from 1 to 2147483647, not 2147483648"),
    (2**64, ValueError, "threads must be from 1 to 2147483647, not 18446744073709551616"),
    (2.0, TypeError, "threads must be a whole number, not float"),
    ("2", TypeError, "threads must be a whole number, not str"),
])
def test_threads_out_of_range_or_not_whole_are_refused_by_every_function(tmp_path, threads, kind,
                                                                          message):
    for name, call in calls_with_threads(tmp_path).items():
        with pytest.raises(kind, match=f"^{message}$"):
            call(threads)
    assert not list(tmp_path.glob("w*.png")) and not (tmp_path / "saved.jpg").exists()


# Asked for far more threads than there is work, each function makes its
# blocks on as many as it has work for: the address space left to the call is
# a fraction of what even one slot per thread asked for would take.
HUGE_THREAD_COUNTS = r"""
import pathlib, resource, sys
import numpy as np
import swivlet
sys.path.insert(0, sys.argv[2])
from test_threads import calls_with_threads
folder = pathlib.Path(sys.argv[1])
calls = calls_with_threads(folder)
expected = {name: call(1) for name, call in calls.items()}
expected["save"] = (folder / "saved.jpg").read_bytes()
mapped = int(next(l.split()[1] for l in open("/proc/self/status") if l.startswith("VmSize:")))
room = mapped * 1024 + (512 << 20)
resource.setrlimit(resource.RLIMIT_AS, (room, room))
for threads in (2**31 - 1, 30_000_000, 64):
    for name, call in calls.items():
        got = call(threads)
        if name == "save":
            assert (folder / "saved.jpg").read_bytes() == expected["save"], (name, threads)
        elif name == "write_blocks":
            assert got == expected[name], (name, threads)
        else:
            assert all((a == b).all() for a, b in zip(got, expected[name])), (name, threads)
"""


def test_threads_past_the_work_are_capped_at_it(tmp_path):
    done = subprocess.run([sys.executable, "-c", HUGE_THREAD_COUNTS, str(tmp_path),
                           os.path.dirname(__file__)], capture_output=True, text=True,
                          env={**os.environ, "OPENBLAS_NUM_THREADS": "1"})
    assert done.returncode == 0, done.stderr


# read_blocks on a FIFO that no one has opened to write: its open() waits for
# a writer. This thread sees the reader thread wait there (the kernel names
# where a thread sleeps) and goes on running Python, which a GIL held across
# the open would stop for good; then it writes the FIFO and the read ends.
FIFO_READ = r"""
import os, sys, threading
import numpy as np
import swivlet
fifo, picture = sys.argv[1], sys.argv[2]
got = []
reader = threading.Thread(target=lambda: got.append(swivlet.read_blocks(fifo, [[2, 2, 9, 5]])))
reader.start()
where = f"/proc/self/task/{reader.native_id}/wchan"
while open(where).read() != "wait_for_partner":
    assert reader.is_alive(), "read_blocks ended before it waited for a writer"
    os.sched_yield()
print("ran while read_blocks waited", flush=True)
with open(fifo, "wb") as writer:
    writer.write(open(picture, "rb").read())
reader.join()
assert np.array_equal(got[0][0], swivlet.read_blocks(picture, [[2, 2, 9, 5]])[0])
"""


def test_a_file_slow_to_open_stops_no_other_python_thread(tmp_path):
    from PIL import Image
    picture = tmp_path / "picture.png"
    Image.fromarray(random_picture(20, 30, channels=3, seed=8)).save(picture)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    # The run is ordered by its handshakes alone; the limit only ends a run in
    # which every Python thread has stopped, which would otherwise never end.
    try:
        done = subprocess.run([sys.executable, "-c", FIFO_READ, str(fifo), str(picture)],
                              capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        pytest.fail("every Python thread stopped while read_blocks waited on a FIFO")
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ran while read_blocks waited\n"
