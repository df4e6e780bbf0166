"""Runs checked pictures on a Dask cluster: tasks go out a few at a time, results
come back in manifest order, one dict an edge.

At most a few tasks per worker thread are out at once (sent, or done and waiting
for an earlier one), so the scheduler never holds more than a window of a long
manifest, and a slow task at the head holds back only that window.
"""
import os
import time
from collections import deque

from .blocks_task import make_blocks
from .cutting import cut
from .manifest import OutputNames, check_record

TASKS_PER_THREAD = 3
MIN_WINDOW = 4


def run(records, client=None, *, base=None, progress=None):
    """run(records, client=None, *, base=None, progress=None) -> iterator of dicts

    The blocks of many pictures' edges, made on a Dask cluster and written to
    their files; one result dict per edge, in the records' order.

    records: manifest objects, {"picture": PATH, "edges": [[x1, y1, x2, y2], ...],
      "output": PATTERN}; the pattern has one %d or %0Nd field, numbered by the
      edge's place in its picture's list, and its extension chooses the format.
      A record may also carry per-picture options named as swivlet.write_blocks's
      keyword arguments (manifest.RECORD_OPTIONS), such as "quality".
      Relative names are taken from `base` (default: the current folder). A list
      (anything that can be iterated twice) is checked whole before any work is
      sent; a one-shot iterator is checked as it is read. A malformed record
      raises ManifestError naming its line (its 1-based place).
    client: a distributed.Client; None starts a local cluster on 127.0.0.1 with
      one worker process per processor, speaking TLS with a certificate of its
      own and serving no dashboard, stopped when the iterator ends (in a
      script, call run under `if __name__ == "__main__":`, since Dask's worker
      processes start by importing the script).
    progress: called with the number of edges done each time a task finishes.

    Each dict is an edge's record as docs/records.md describes it: "source"
    (the record's "picture" as written), "line", "index" and "output" as
    written, the members of swivlet-rotate --info once the picture is read, and
    "error" with the tool's message when the edge failed; a picture that cannot
    be read fails its own edges only.
    """
    base = os.path.abspath(os.getcwd() if base is None else base)
    if iter(records) is not records:
        names = OutputNames()
        for line, record in enumerate(records, start=1):
            names.add(check_record(record, line, base))
        pictures = (check_record(r, line, base) for line, r in enumerate(records, start=1))
    else:
        pictures = _checked(records, base)
    return run_pictures(pictures, client, progress=progress)


def _checked(records, base):
    names = OutputNames()
    for line, record in enumerate(records, start=1):
        picture = check_record(record, line, base)
        names.add(picture)
        yield picture


def run_pictures(pictures, client=None, *, progress=None):
    """run() over manifest.Picture objects already checked."""
    own = None
    if client is None:
        from .local import LocalCluster
        own = LocalCluster()
        client = own.client
    try:
        yield from _Flow(client, progress).results(cut(pictures))
    finally:
        if own is not None:
            own.close()


class _Flow:
    def __init__(self, client, progress):
        self._client = client
        self._progress = progress
        self._window = MIN_WINDOW
        self._window_read = 0.0
        self._done_edges = 0

    def results(self, tasks):
        from distributed import as_completed

        tasks = iter(tasks)
        queue = deque()  # (Task, Future), in manifest order
        outcomes = {}    # Future key -> its result or exception, once done
        completed = as_completed()
        try:
            self._top_up(tasks, queue, completed)
            for future in completed:
                outcomes[future.key] = _outcome(future)
                future.release()
                self._report(future.key, queue)
                while queue and queue[0][1].key in outcomes:
                    task, head = queue.popleft()
                    yield from _records(task, outcomes.pop(head.key))
                self._top_up(tasks, queue, completed)
        finally:
            if queue:
                self._client.cancel([future for _, future in queue])

    def _top_up(self, tasks, queue, completed):
        while len(queue) < self._window_now():
            task = next(tasks, None)
            if task is None:
                return
            future = self._client.submit(make_blocks, task.payload, pure=False)
            queue.append((task, future))
            completed.add(future)

    def _window_now(self):
        # Workers may join or leave: asked again at most once a second.
        now = time.monotonic()
        if now - self._window_read > 1.0:
            threads = sum(self._client.nthreads().values())
            self._window = max(MIN_WINDOW, TASKS_PER_THREAD * threads)
            self._window_read = now
        return self._window

    def _report(self, key, queue):
        if self._progress is None:
            return
        # The window is short: a look through it costs less than keeping an index.
        task = next(task for task, future in queue if future.key == key)
        self._done_edges += task.edges()
        self._progress(self._done_edges)


def _outcome(future):
    if future.status == "finished":
        return future.result()
    if future.status == "error":
        return future.exception()
    return RuntimeError(f"the task was {future.status}")


def _lost_message(error):
    if type(error).__name__ == "KilledWorker":
        return "lost: every worker that ran it died, and Dask stopped trying"
    return f"lost: {type(error).__name__}: {error}"


def _records(task, outcome):
    failed = isinstance(outcome, BaseException)
    for part, (picture, first, end) in enumerate(task.parts):
        for k in range(first, end):
            out = {"source": picture.picture, "line": picture.line, "index": k,
                   "output": picture.shown_output(k)}
            if failed:
                out["error"] = _lost_message(outcome)
                yield out
                continue
            info, error = outcome[part][k - first]
            if info is not None:
                out.update(info)
            if error is not None:
                what, message = error
                shown = {"picture": picture.picture, "output": out["output"]}.get(what)
                out["error"] = f"{shown}: {message}" if shown else message
            yield out
