"""What a worker runs: the blocks of a few pictures' edges, each picture read once
and each block written straight to its file, whole or not at all, by the tool's
batch engine (swivlet.write_blocks). Only the small result of each edge goes
back, never pixels.

A task is a list of (picture path, [(edge, output path), ...], options), options
the record's keyword arguments for write_blocks; its result lists,
for each picture, one (info, error) pair an edge: info the fields of
swivlet-rotate --info or None, error None or (what failed, message) with what
failed "picture", "edge" or "output". The paths are absolute by then.
"""
import os
import time
import uuid
import warnings

import swivlet

# A test seam: with this set to a folder, each task, once it has written its first
# picture's blocks, leaves a marker there ("held-PID-...") and waits for a file named
# "release" in it, so that a test can end its worker while it holds the task.
HOLD_VARIABLE = "SWIVLET_CLUSTER_HOLD"


def make_blocks(task):
    # Coinciding presses warn "atan2: DOMAIN error" once per edge in the worker's
    # log; the result already says what came of them.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        hold = _Hold(os.environ.get(HOLD_VARIABLE))
        return [_picture_blocks(path, jobs, options, hold) for path, jobs, options in task]


def _picture_blocks(path, jobs, options, hold):
    edges = [edge for edge, _ in jobs]
    outputs = [output for _, output in jobs]
    for folder in {os.path.dirname(output) for output in outputs}:
        try:
            os.makedirs(folder, exist_ok=True)
        except OSError:
            pass  # its blocks fail as they are written, with the tool's message
    try:
        # One thread: the worker runs as many tasks at once as it has threads.
        written = swivlet.write_blocks(path, edges, outputs, threads=1, **options)
    except OSError as e:
        return [(None, ("picture", f"cannot open: {e.strerror or e}"))] * len(jobs)
    except (ValueError, TypeError) as e:  # a picture's fault is its own edges'
        return [(None, ("picture", _without_name(e, path)))] * len(jobs)
    except MemoryError:
        return [(None, ("picture", "out of memory"))] * len(jobs)
    results = []
    for (_, output), info in zip(jobs, written):
        del info["output"]  # the client names it as the manifest does
        error = info.pop("error", None)
        if error is None:
            results.append((info, None))
        elif info["inside"] is None:  # over the block limit: placed, but not counted
            results.append((info, ("edge", error)))
        else:  # the client names the file as the manifest wrote it
            results.append((info, ("output", error.removeprefix(output + ": "))))
    hold.once()
    return results


def _without_name(error, path):
    """The module's message without the absolute name it may put first: the client
    names the file as the manifest wrote it."""
    if isinstance(error, OSError) and error.strerror:
        return f"cannot write: {error.strerror}"
    message = str(error)
    return message[len(path) + 2:] if message.startswith(path + ": ") else message


class _Hold:
    def __init__(self, folder):
        self._folder = folder

    def once(self):
        if not self._folder:
            return
        folder, self._folder = self._folder, None
        marker = os.path.join(folder, f"held-{os.getpid()}-{uuid.uuid4().hex}")
        open(marker, "w").close()
        release = os.path.join(folder, "release")
        while not os.path.exists(release):
            time.sleep(0.05)
