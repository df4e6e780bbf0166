"""The command's progress line on a terminal's standard error, as swivlet-rotate
shows it: what it is doing, or edges done of all, the rate and the time left,
redrawn five times a second after the first second, and wiped when done."""
import os
import sys
import threading
import time


def _minutes(seconds):
    whole = int(seconds + 0.5)
    return f"{whole // 60}:{whole % 60:02d}"


class Progress:
    def __init__(self, total, quiet, stage="", name="swivlet.cluster"):
        self._total = total
        self._name = name
        self._done = 0
        self._stage = stage
        self._start = time.monotonic()
        self._shown = False
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._ticker = None
        if not quiet and sys.stderr.isatty():
            delay = float(os.environ.get("SWIVLET_PROGRESS_DELAY_MS", "1000")) / 1000
            self._ticker = threading.Thread(target=self._tick, args=(delay,), daemon=True)
            self._ticker.start()

    def stage(self, text):
        self._stage = text

    def done(self, edges):
        self._stage = ""
        self._done = edges

    def say(self, text):
        """A line of its own on standard error, the progress line redrawn after it."""
        with self._lock:
            self._clear()
            sys.stderr.write(text + "\n")
            sys.stderr.flush()

    def close(self):
        if self._ticker is None:
            return
        self._stop.set()
        self._ticker.join()
        with self._lock:
            self._clear()

    def _tick(self, delay):
        if self._stop.wait(delay):
            return
        while not self._stop.is_set():
            with self._lock:
                sys.stderr.write(f"\r{self._line()}\033[K")
                sys.stderr.flush()
                self._shown = True
            self._stop.wait(0.2)

    def _line(self):
        seconds = time.monotonic() - self._start
        if self._stage or not self._total:
            return f"{self._name}: {self._stage or 'working'}, {_minutes(seconds)}"
        rate = self._done / seconds if seconds > 0 else 0.0
        line = f"{self._name}: {self._done} of {self._total} edges, {rate:.1f}/s"
        if self._done > 0:
            line += f", {_minutes((self._total - self._done) / rate)} left"
        return line

    def _clear(self):
        if self._shown:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()
            self._shown = False
