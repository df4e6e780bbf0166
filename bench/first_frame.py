#!/usr/bin/python3
"""How soon a window first shows itself whole: from process start to the first
frame on the screen that shows the picture and both buttons as they finally
stand, for build/swivlet and for a plain Qt 6 Widgets window showing the same
picture and two buttons (bench/first_frame_minimal). Under Xvfb (no window
manager, black root), runs alternated, the screen polled as fast as X gives
images. Also counts frames captured after the window mapped that lack the
picture: 0 means the first frame shown was already whole.

Then a big photo: a 6000 x 4000 JPEG made here, opened by build/swivlet
(fitted, first shown from libjpeg's reduced decode) and by a minimal Qt 6
program that reads it whole with QImageReader and shows it scaled to fit
(first_frame_minimal --fit), alternately, under Xvfb at 1920 x 1080: the time
from start to the first frame that shows the picture fitted (a strip across
its middle within a few levels of the final frame), and each program's peak
resident memory (ru_maxrss).

usage: first_frame.py BUILD_DIR [RUNS] [--big-only]  (RUNS of each, default 20)
prints: first_frame ours_ms=.. minimal_qt_ms=.. ratio=.. (medians) and the
frames without the picture after mapping, for each program; then
first_frame_6000x4000 ours_ms=.. minimal_qt_ms=.. ratio=.. and the peaks.
"""
import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display as xdisplay

AREA = (295, 184, 304, 369)  # where both windows open, without a frame
PICTURE = (89, 1, 199, 278)
BUTTONS = ((72, 296, 65, 25), (160, 296, 65, 25))
CARRIED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Swivlet0", "assets",
                       "carried_picture.jpg")


def grab(d):
    x, y, w, h = AREA
    return d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def rect_bytes(frame, rect):
    x, y, w, h = rect
    stride = AREA[2] * 4
    return b"".join(frame[(y + r) * stride + x * 4:(y + r) * stride + (x + w) * 4]
                    for r in range(h))


def whole(frame, final):
    return all(rect_bytes(frame, r) == rect_bytes(final, r) for r in (PICTURE, *BUTTONS))


def one_run(d, command, env):
    """(ms from start to the first whole frame, frames after mapping that
    lack the picture)."""
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()
    frames = []
    mapped_at = None
    start = time.monotonic()
    app = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
    deadline = start + 10
    while time.monotonic() < deadline:
        frame = grab(d)
        now = time.monotonic()
        while d.pending_events():
            event = d.next_event()
            if event.type == X.MapNotify and mapped_at is None:
                mapped_at = now
        frames.append((now, frame))
        if mapped_at is not None and now - mapped_at > 1.0:
            break
    final = grab(d)
    app.terminate()
    app.wait(10)
    first_whole = next((t for t, f in frames if whole(f, final)), None)
    if first_whole is None or mapped_at is None:
        raise SystemExit("%s never showed a whole frame" % command[0])
    picture = rect_bytes(final, PICTURE)
    lacking = sum(1 for t, f in frames if t > mapped_at and rect_bytes(f, PICTURE) != picture
                  and t < first_whole)
    if os.environ.get("FIRST_FRAME_DEBUG"):
        first_picture = next((t for t, f in frames if rect_bytes(f, PICTURE) == picture), None)
        print("%s: mapped %.1f, picture %.1f, whole %.1f ms, %d frames, %d lacking"
              % (os.path.basename(command[0]), (mapped_at - start) * 1000,
                 (first_picture - start) * 1000, (first_whole - start) * 1000, len(frames), lacking),
              file=sys.stderr)
    # Let the screen go back to the black root before the next run.
    time.sleep(0.2)
    return (first_whole - start) * 1000, lacking


BIG = (6000, 4000)
BIG_SCREEN = (1920, 1080)
# A strip across the fitted picture's middle: both programs fit the picture
# from (89, 1) into 1823 x 1029, 1543 x 1029 for 6000 x 4000.
BIG_STRIP = (89, 500, 1536, 8)
# Mean difference per channel, in levels, within which a frame shows the
# picture: a reduced decode and the full one scaled down differ by less.
BIG_TOLERANCE = 6.0


def big_jpeg(folder):
    """A photo-like 6000 x 4000 JPEG: smooth colour fields with grain, about
    as many bytes as a camera's at quality 90."""
    import numpy as np
    w, h = BIG
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    rng = np.random.default_rng(1)
    grain = rng.normal(0, 6, (h, w, 3)).astype(np.float32)
    rgb = np.stack([128 + 90 * np.sin(x / 700 + y / 1300), 128 + 80 * np.cos(y / 500),
                    128 + 70 * np.sin((x + y) / 900)], axis=2) + grain
    ppm = os.path.join(folder, "big.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(np.clip(rgb, 0, 255).astype(np.uint8).tobytes())
    path = os.path.join(folder, "big.jpg")
    with open(path, "wb") as out:
        subprocess.run(["cjpeg", "-quality", "90", ppm], stdout=out, check=True)
    os.remove(ppm)
    return path


def strip(d):
    x, y, w, h = BIG_STRIP
    return d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def difference(frame, final):
    step = 7  # bytes, so that every channel is sampled
    diffs = [abs(a - b) for a, b in zip(frame[::step], final[::step])]
    return sum(diffs) / len(diffs)


def close_to(frame, final):
    return difference(frame, final) <= BIG_TOLERANCE


def one_big_run(d, command, env):
    """(ms from start to the first frame showing the picture fitted, peak
    resident memory in MB)."""
    frames = []
    start = time.monotonic()
    app = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
    deadline = start + 10
    while time.monotonic() < deadline:
        frame = strip(d)
        # Changes only: a long list of frames here would count in the peak
        # memory of the programs this process starts next.
        if not frames or frame != frames[-1][1]:
            frames.append((time.monotonic(), frame))
        if len(frames) > 1 and time.monotonic() - start > 3.0:
            break
    final = strip(d)
    app.terminate()
    _, _, usage = os.wait4(app.pid, 0)
    app.returncode = 0
    shown = next((t for t, f in frames if f != frames[0][1] and close_to(f, final)), None)
    if os.environ.get("FIRST_FRAME_DEBUG"):
        changes = [(round((t - start) * 1000), round(difference(f, final), 1)) for t, f in frames]
        print("%s: frames (ms, difference from the last) %r" % (os.path.basename(command[0]),
                                                                 changes), file=sys.stderr)
    if shown is None:
        raise SystemExit("%s never showed the picture" % command[0])
    time.sleep(0.2)
    return (shown - start) * 1000, usage.ru_maxrss / 1024


def start_xvfb(size):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                             "%dx%dx24" % size, "-br", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb")
    env.pop("QT_SCALE_FACTOR", None)
    return xvfb, read, env


def big_photo(build, runs):
    import tempfile
    folder = tempfile.mkdtemp(prefix="first-frame-")
    # Made in a process of its own: a child forked from this one would count
    # the maker's arrays in its peak memory.
    subprocess.run([sys.executable, __file__, "--make-big", folder], check=True)
    picture = os.path.join(folder, "big.jpg")
    xvfb, read, env = start_xvfb(BIG_SCREEN)
    d = xdisplay.Display(env["DISPLAY"])
    programs = {
        "ours": [os.path.join(build, "swivlet"), picture],
        "minimal_qt": [os.path.join(build, "bench", "first_frame_minimal"), "--fit", picture],
    }
    times = {name: [] for name in programs}
    peaks = {name: [] for name in programs}
    try:
        for _ in range(runs):
            for name, command in programs.items():
                ms, peak = one_big_run(d, command, env)
                times[name].append(ms)
                peaks[name].append(peak)
    finally:
        d.close()
        xvfb.terminate()
        xvfb.wait(10)
        os.close(read)
        os.remove(picture)
        os.rmdir(folder)
    ours = statistics.median(times["ours"])
    minimal = statistics.median(times["minimal_qt"])
    print("first_frame_6000x4000 runs=%d each at %dx%d: ours_ms=%.1f minimal_qt_ms=%.1f ratio=%.2f"
          % (runs, BIG_SCREEN[0], BIG_SCREEN[1], ours, minimal, ours / minimal))
    print("peak memory: ours_MB=%.0f minimal_qt_MB=%.0f (medians of ru_maxrss)"
          % (statistics.median(peaks["ours"]), statistics.median(peaks["minimal_qt"])))


def main():
    if sys.argv[1] == "--make-big":
        big_jpeg(sys.argv[2])
        return
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 20
    # The big photo first: the carried picture's run keeps every frame, and a
    # child forked from a larger process would count it in its peak memory.
    big_photo(build, max(1, runs // 2))
    if "--big-only" not in sys.argv:
        carried(build, runs)


def carried(build, runs):
    xvfb, read, env = start_xvfb((1024, 768))
    d = xdisplay.Display(env["DISPLAY"])
    programs = {
        "ours": [os.path.join(build, "swivlet")],
        "minimal_qt": [os.path.join(build, "bench", "first_frame_minimal"), CARRIED],
    }
    times = {name: [] for name in programs}
    lacking = {name: 0 for name in programs}
    try:
        for _ in range(runs):
            for name, command in programs.items():
                ms, bad = one_run(d, command, env)
                times[name].append(ms)
                lacking[name] += bad
    finally:
        d.close()
        xvfb.terminate()
        xvfb.wait(10)
        os.close(read)
    ours = statistics.median(times["ours"])
    minimal = statistics.median(times["minimal_qt"])
    print("runs=%d each; frames after mapping without the picture: ours=%d minimal_qt=%d"
          % (runs, lacking["ours"], lacking["minimal_qt"]))
    print("first_frame ours_ms=%.1f minimal_qt_ms=%.1f ratio=%.2f" % (ours, minimal, ours / minimal))


if __name__ == "__main__":
    main()
